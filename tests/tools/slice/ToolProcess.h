#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/TestFiles.h"
#include "tools/slice/Image.h"

namespace qv::slice::test {

struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the built tool with these arguments; standard input is empty and both
// output streams are captured whole.
ToolRun RunTool(const std::vector<std::string>& args);

using TempDir = qv::test::TempFolder;
using qv::test::ReadFile;
using qv::test::WriteFile;

// A transparent sheet with opaque rectangles of one colour painted on it.
struct Sheet {
    Image image;

    Sheet(int32_t width, int32_t height);
    Sheet& Fill(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t rgba = 0x2040C0FF);
    Sheet& Pixel(int32_t x, int32_t y, uint32_t rgba = 0x2040C0FF) { return Fill(x, y, 1, 1, rgba); }
    void Save(const std::string& path) const;
};

} // namespace qv::slice::test
