#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv::slice {

// A decoded sheet: straight (not premultiplied) RGBA, rows from the top, no
// padding between rows.
struct Image {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgba;
};

// Decodes PNG files through libpng, any other format stb_image reads, and
// run-length BMP files, to 8-bit RGBA. On failure `image` is left unchanged;
// a picture refused for its size has the reason in `why` when given.
bool LoadPng(const char* path, Image& image, std::string* why = nullptr);

// Encodes a block of w × h RGBA pixels (rows of w × 4 bytes) as PNG, a large
// block on several threads, and writes
// it to `path`, replacing any file there. False when the block is empty or the
// file cannot be written completely; a partly written file is removed.
bool WritePng(const std::string& path, const uint8_t* pixels, int32_t w, int32_t h);

// Writes `size` bytes to `path`, replacing any file there. False when open,
// write or close fails; a partly written file is removed.
bool WriteWholeFile(const std::string& path, const void* data, size_t size);

} // namespace qv::slice
