#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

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

// A fresh folder under the system's temporary folder, removed with its content.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// A transparent sheet with opaque rectangles of one colour painted on it.
struct Sheet {
    Image image;

    Sheet(int32_t width, int32_t height);
    Sheet& Fill(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t rgba = 0x2040C0FF);
    Sheet& Pixel(int32_t x, int32_t y, uint32_t rgba = 0x2040C0FF) { return Fill(x, y, 1, 1, rgba); }
    void Save(const std::string& path) const;
};

std::string ReadFileText(const std::string& path);
void WriteFileText(const std::string& path, const std::string& text);

} // namespace qv::slice::test
