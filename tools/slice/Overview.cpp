#include "tools/slice/Overview.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace qv::slice {

namespace {

// A 3 × 5 font: five row bytes per digit from the top; 4 is the left column,
// 2 the middle and 1 the right.
constexpr uint8_t kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 2, 2}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

void SetRed(Image& image, int64_t x, int64_t y) {
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return;
    uint8_t* p = &image.rgba[(static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) * 4];
    p[0] = 255;
    p[1] = 0;
    p[2] = 0;
    p[3] = 255;
}

void DrawRow(Image& image, int64_t y, int64_t x0, int64_t x1) {
    if (y < 0 || y >= image.height) return;
    for (int64_t x = std::max<int64_t>(x0, 0); x <= x1 && x < image.width; ++x) SetRed(image, x, y);
}

void DrawColumn(Image& image, int64_t x, int64_t y0, int64_t y1) {
    if (x < 0 || x >= image.width) return;
    for (int64_t y = std::max<int64_t>(y0, 0); y <= y1 && y < image.height; ++y) SetRed(image, x, y);
}

void DrawNumber(Image& image, int64_t left, int64_t top, size_t number) {
    const std::string digits = std::to_string(number);
    for (size_t k = 0; k < digits.size(); ++k) {
        const uint8_t* glyph = kDigits[digits[k] - '0'];
        for (int r = 0; r < 5; ++r) {
            for (int c = 0; c < 3; ++c) {
                if (!(glyph[r] & (4 >> c))) continue;
                const int64_t x = left + 2 + 8 * static_cast<int64_t>(k) + 2 * c;
                const int64_t y = top + 2 + 2 * r;
                SetRed(image, x, y);
                SetRed(image, x + 1, y);
                SetRed(image, x, y + 1);
                SetRed(image, x + 1, y + 1);
            }
        }
    }
}

} // namespace

void DrawOverview(Image& image, const std::vector<Comp>& comps) {
    for (size_t i = 0; i < comps.size(); ++i) {
        const Comp& c = comps[i];
        // Two pixels thick, inside the box; in boxes under 4 pixels the lines
        // overlap or step one pixel outside.
        for (int64_t y : {int64_t{c.minY}, int64_t{c.minY} + 1, int64_t{c.maxY} - 1, int64_t{c.maxY}})
            DrawRow(image, y, c.minX, c.maxX);
        for (int64_t x : {int64_t{c.minX}, int64_t{c.minX} + 1, int64_t{c.maxX} - 1, int64_t{c.maxX}})
            DrawColumn(image, x, c.minY, c.maxY);
        DrawNumber(image, c.minX, c.minY, i + 1);
    }
}

std::string OverviewPath(const std::string& imagePath) {
    // Only a "." in the file name starts an extension, never one in a folder.
    const size_t slash = imagePath.find_last_of("/\\");
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = imagePath.rfind('.');
    std::string stem = imagePath;
    if (dot != std::string::npos && dot >= nameStart) stem.resize(dot);
    return stem + "_analyze.png";
}

} // namespace qv::slice
