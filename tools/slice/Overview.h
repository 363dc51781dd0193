#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/slice/Components.h"
#include "tools/slice/Image.h"

namespace qv::slice {

// A 3 × 5 font: five row bytes per digit from the top; 4 is the left column,
// 2 the middle and 1 the right.
constexpr uint8_t kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 2, 2}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

// Frames every component in red and writes its number (from 1, in list order)
// at its top-left corner, over the pixels of `image`.
void DrawOverview(Image& image, const std::vector<Comp>& comps);

// The sheet's path without the extension of its file name, followed by
// "_analyze.png".
std::string OverviewPath(const std::string& imagePath);

} // namespace qv::slice
