#include "tools/slice/Image.h"

#include <cstdio>
#include <cstdlib>
#include <limits>

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

// The header declares the in-memory encoder only in its implementation part.
extern "C" unsigned char* stbi_write_png_to_mem(const unsigned char* pixels, int stride_bytes, int x, int y, int n,
                                                int* out_len);

namespace qv::slice {

bool LoadPng(const char* path, Image& image) {
    int w = 0;
    int h = 0;
    int channels = 0;
    unsigned char* data = stbi_load(path, &w, &h, &channels, 4);
    if (!data) return false;
    // Pixel indices are 32-bit; the decoder keeps its buffers below 2 GiB,
    // which this restates for every format it reads.
    if (w < 1 || h < 1 || static_cast<int64_t>(w) * h > std::numeric_limits<int32_t>::max() / 4) {
        stbi_image_free(data);
        return false;
    }
    image.width = w;
    image.height = h;
    const size_t size = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
    image.rgba.assign(data, data + size);
    stbi_image_free(data);
    return true;
}

bool WriteWholeFile(const std::string& path, const void* data, size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    // A full disk often shows only when the buffered bytes are flushed.
    const bool closed = std::fclose(file) == 0;
    if (written && closed) return true;
    std::remove(path.c_str());
    return false;
}

bool WritePng(const std::string& path, const uint8_t* pixels, int32_t w, int32_t h) {
    if (w < 1 || h < 1) return false;
    int length = 0;
    unsigned char* png = stbi_write_png_to_mem(pixels, w * 4, w, h, 4, &length);
    if (!png) return false;
    const bool ok = WriteWholeFile(path, png, static_cast<size_t>(length));
    // The encoder is built with its default allocator.
    std::free(png);
    return ok;
}

} // namespace qv::slice
