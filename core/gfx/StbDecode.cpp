/*
 * Compiles stb_image privately into this source and wraps its in-memory calls. Both readers take
 * the whole encoded file and report the size through width and height; pixels from StbDecodeRgba
 * belong to the caller until StbFree.
 */
#include "core/gfx/StbDecode.h"

#include <climits>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
// Static, so that another part of a program may carry its own stb_image.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_GIF
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_NO_FAILURE_STRINGS
// stb_image refuses a picture with a side above this limit.
#define STBI_MAX_DIMENSIONS 100000000
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace qv::gfx {

bool StbInfo(const uint8_t* data, size_t size, int& width, int& height) {
    // stb_image takes the length as an int; a larger size would be changed by the cast.
    if (size > size_t(INT_MAX)) return false;
    int channels = 0;
    return stbi_info_from_memory(data, int(size), &width, &height, &channels) != 0;
}

uint8_t* StbDecodeRgba(const uint8_t* data, size_t size, int& width, int& height) {
    if (size > size_t(INT_MAX)) return nullptr;
    int channels = 0;
    // The final 4 forces four channels per pixel, while channels receives the file's own count.
    return stbi_load_from_memory(data, int(size), &width, &height, &channels, 4);
}

void StbFree(uint8_t* pixels) { stbi_image_free(pixels); }

} // namespace qv::gfx
