// Makes the element sheets of the slicing benchmark: a realistic sheet of
// about 300 controls with tick marks and a noisy sheet of about 100,000
// specks, each with the mask that the comparison reads (255 where alpha is
// above the tool's default threshold of 16).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <stb/stb_image_write.h>

#include "tools/slice/Image.h"

namespace {

using qv::slice::Image;

// Channels run from 0 to 255 but are kept as doubles, because the shading factors can push them
// past 255 (250 * 1.15 is 287.5). Only Paint brings them back into range.
struct Rgb {
    double r, g, b;
};

// Starts fully transparent, so pixels that nothing is painted on keep alpha 0 and stay out of the
// mask.
Image Blank(int32_t size) {
    Image image;
    image.width = size;
    image.height = size;
    image.rgba.assign(static_cast<size_t>(size) * size * 4, 0);
    return image;
}

// Paints one pixel over what is there ("over" compositing, straight alpha).
void Paint(Image& image, int x, int y, Rgb c, double alpha) {
    // Shapes may hang over the edge of the sheet, since pixels outside it are dropped here.
    // Dropping alpha 0 as well keeps `out` above zero for the division in mix.
    if (x < 0 || y < 0 || x >= image.width || y >= image.height || alpha <= 0) return;
    alpha = std::min(alpha, 1.0);
    uint8_t* p = &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
    const double below = p[3] / 255.0;
    const double out = alpha + below * (1 - alpha);
    auto mix = [&](uint8_t old, double v) {
        // The weighted colours are divided by the resulting alpha because the image stores
        // straight alpha. Painting 200 at alpha 0.5 over an opaque 100 gives 150; over an empty
        // pixel it gives 200 again, with a stored alpha of 128. The clamp comes before the cast,
        // which is undefined for a double too large for a byte.
        return static_cast<uint8_t>(std::clamp((v * alpha + old * below * (1 - alpha)) / out, 0.0, 255.0));
    };
    p[0] = mix(p[0], c.r);
    p[1] = mix(p[1], c.g);
    p[2] = mix(p[2], c.b);
    p[3] = static_cast<uint8_t>(std::lround(out * 255));
}

// A disc with an anti-aliased rim and a light from the top left.
void Disc(Image& image, double cx, double cy, double r, Rgb c) {
    for (int y = static_cast<int>(cy - r - 1); y <= cy + r + 1; ++y) {
        for (int x = static_cast<int>(cx - r - 1); x <= cx + r + 1; ++x) {
            const double d = std::hypot(x - cx, y - cy);
            // The factor is 1.15 at the centre, about 1.40 at the top left rim and about 0.90 at
            // the bottom right.
            const double light = 1.15 - 0.35 * ((x - cx) + (y - cy)) / (2 * r);
            // The alpha is the pixel's coverage: 1 from half a pixel inside the radius, 0.5 on it
            // and 0 from half a pixel outside.
            Paint(image, x, y, {c.r * light, c.g * light, c.b * light}, r - d + 0.5);
        }
    }
}

// Covers columns x to x + w - 1 and rows y to y + h - 1, darkening from 1.1 at the top towards
// 0.9. A width or height of zero or less paints nothing.
void Rect(Image& image, int x, int y, int w, int h, Rgb c, double alpha = 1) {
    for (int py = y; py < y + h; ++py) {
        const double shade = 1.1 - 0.2 * (py - y) / std::max(1, h);
        for (int px = x; px < x + w; ++px) Paint(image, px, py, {c.r * shade, c.g * shade, c.b * shade}, alpha);
    }
}

// A thick line segment, anti-aliased along its sides.
void Line(Image& image, double x0, double y0, double x1, double y1, double width, Rgb c) {
    // The two ends must differ, because the projection below divides by the squared length.
    const double len = std::hypot(x1 - x0, y1 - y0);
    const int minX = static_cast<int>(std::min(x0, x1) - width), maxX = static_cast<int>(std::max(x0, x1) + width);
    const int minY = static_cast<int>(std::min(y0, y1) - width), maxY = static_cast<int>(std::max(y0, y1) + width);
    for (int y = minY; y <= maxY; ++y) {
        for (int x = minX; x <= maxX; ++x) {
            // t is the nearest point's place along the segment. Clamping it gives round ends: from
            // (0,0) to (10,0), the pixel (12,0) yields 1.2, held at 1, so its distance is 2 and a
            // line of width 5 still covers it fully.
            const double t = std::clamp(((x - x0) * (x1 - x0) + (y - y0) * (y1 - y0)) / (len * len), 0.0, 1.0);
            const double d = std::hypot(x - (x0 + t * (x1 - x0)), y - (y0 + t * (y1 - y0)));
            Paint(image, x, y, c, width / 2 - d + 0.5);
        }
    }
}

// Draws one control in each of 300 cells. The kinds take different numbers of random draws, so
// adding or removing a draw changes every later control, and the noisy sheet too, as main passes
// the same generator on.
Image Realistic(std::mt19937& rng) {
    constexpr int kSize = 4096, kColumns = 20, kRows = 15;
    Image image = Blank(kSize);
    std::uniform_real_distribution<double> unit(0, 1);
    const double cellW = static_cast<double>(kSize) / kColumns, cellH = static_cast<double>(kSize) / kRows;
    for (int row = 0; row < kRows; ++row) {
        for (int col = 0; col < kColumns; ++col) {
            const double cx = (col + 0.5) * cellW, cy = (row + 0.5) * cellH;
            // Braces evaluate their values from left to right, which fixes the draw each channel
            // gets.
            const Rgb body{60 + 150 * unit(rng), 60 + 150 * unit(rng), 60 + 150 * unit(rng)};
            const Rgb dark{body.r * 0.3, body.g * 0.3, body.b * 0.3};
            const double kind = unit(rng);
            if (kind < 0.5) {
                // Knob, pointer and eleven ticks 8 pixels off the rim.
                const double r = 40 + 30 * unit(rng);
                Disc(image, cx, cy, r, body);
                Disc(image, cx, cy, r * 0.7, {body.r * 0.8, body.g * 0.8, body.b * 0.8});
                const double angle = 3.9 - 4.7 * unit(rng);
                // Sine is subtracted because rows grow downwards, so angles turn counter-clockwise
                // on screen.
                Line(image, cx, cy, cx + std::cos(angle) * r * 0.65, cy - std::sin(angle) * r * 0.65, 5, dark);
                for (int t = 0; t < 11; ++t) {
                    // Runs from 3.93 radians at the lower left, over the top, to -0.78 at the
                    // lower right.
                    const double a = 3.93 - t * 4.71 / 10;
                    Line(image, cx + std::cos(a) * (r + 9), cy - std::sin(a) * (r + 9), cx + std::cos(a) * (r + 17),
                         cy - std::sin(a) * (r + 17), 3, {220, 220, 220});
                }
            } else if (kind < 0.75) {
                // Fader: track, cap and a scale of nine marks beside it.
                const int h = 160 + static_cast<int>(60 * unit(rng));
                const int top = static_cast<int>(cy) - h / 2;
                Rect(image, static_cast<int>(cx) - 5, top, 10, h, dark);
                // The cap is 24 high, so an offset below h - 24 keeps it on the track.
                Rect(image, static_cast<int>(cx) - 20, top + static_cast<int>((h - 24) * unit(rng)), 40, 24, body);
                // Multiplying before dividing avoids piling up rounding: with h = 160 the last
                // mark starts at 158 and ends level with the track, where steps of 158 / 8 = 19
                // would stop at 152.
                for (int t = 0; t < 9; ++t)
                    Rect(image, static_cast<int>(cx) + 28, top + t * (h - 2) / 8, 10, 2, {220, 220, 220});
            } else {
                // Button with a face, and an indicator light above it.
                const int w = 90 + static_cast<int>(40 * unit(rng)), h = 44 + static_cast<int>(20 * unit(rng));
                const int left = static_cast<int>(cx) - w / 2, top = static_cast<int>(cy) - h / 2;
                Rect(image, left, top, w, h, body);
                // Over the opaque body, alpha 0.8 blends the colours while the pixel stays opaque.
                Rect(image, left + 4, top + 4, w - 8, h - 8, {body.r * 1.2, body.g * 1.2, body.b * 1.2}, 0.8);
                Disc(image, cx, top - 18, 6, {250, 60, 40});
            }
        }
    }
    return image;
}

Image Noisy(std::mt19937& rng) {
    constexpr int kSize = 2048, kSpecks = 100000;
    Image image = Blank(kSize);
    // Alpha starts at 200, so every painted pixel passes the mask's threshold.
    std::uniform_int_distribution<int> pos(0, kSize - 1), side(1, 2), level(0, 255), alpha(200, 255);
    for (int i = 0; i < kSpecks; ++i) {
        const int x = pos(rng), y = pos(rng), w = side(rng), h = side(rng);
        const Rgb c{static_cast<double>(level(rng)), static_cast<double>(level(rng)), static_cast<double>(level(rng))};
        Rect(image, x, y, w, h, c, alpha(rng) / 255.0);
    }
    return image;
}

bool Save(const Image& image, const std::string& folder, const char* name) {
    const std::string sheet = folder + "/" + name + ".png";
    const std::string maskPath = folder + "/" + name + "_mask.png";
    std::vector<uint8_t> mask(static_cast<size_t>(image.width) * image.height);
    // Alpha 16 gives 0 and 17 gives 255.
    for (size_t i = 0; i < mask.size(); ++i) mask[i] = image.rgba[i * 4 + 3] > 16 ? 255 : 0;
    if (!qv::slice::WritePng(sheet, image.rgba.data(), image.width, image.height) ||
        !stbi_write_png(maskPath.c_str(), image.width, image.height, 1, mask.data(), image.width)) {
        std::fprintf(stderr, "error: cannot save %s\n", sheet.c_str());
        return false;
    }
    // The paths are printed only once both files are saved.
    std::printf("%s\n%s\n", sheet.c_str(), maskPath.c_str());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qv_slice_sheets <folder>\n");
        return 2;
    }
    // The fixed seed repeats the same draws on each run, and Realistic must run before Noisy to
    // keep both sheets unchanged.
    std::mt19937 rng(4096);
    if (!Save(Realistic(rng), argv[1], "realistic")) return 1;
    if (!Save(Noisy(rng), argv[1], "noisy")) return 1;
    return 0;
}
