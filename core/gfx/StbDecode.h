#pragma once

#include <cstddef>
#include <cstdint>

// A narrow door to stb_image, built for GIF and BMP only, so that its large
// implementation and its warnings stay in one source file.
namespace qv::gfx {

bool StbInfo(const uint8_t* data, size_t size, int& width, int& height);
// Straight RGBA of the first frame, or null; release with StbFree.
uint8_t* StbDecodeRgba(const uint8_t* data, size_t size, int& width, int& height);
void StbFree(uint8_t* pixels);

} // namespace qv::gfx
