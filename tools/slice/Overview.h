#pragma once

#include <string>
#include <vector>

#include "tools/slice/Components.h"
#include "tools/slice/Image.h"

namespace qv::slice {

// Frames every component in red and writes its number (from 1, in list order)
// at its top-left corner, over the pixels of `image`.
void DrawOverview(Image& image, const std::vector<Comp>& comps);

// The sheet's path without the extension of its file name, followed by
// "_analyze.png".
std::string OverviewPath(const std::string& imagePath);

} // namespace qv::slice
