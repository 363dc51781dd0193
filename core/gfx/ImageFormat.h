#pragma once

#include <cstddef>
#include <cstdint>

namespace qv::gfx {

enum class ImageFormat : uint8_t { Unknown = 0, Png = 1, Jpeg = 2, Webp = 3, Gif = 4, Bmp = 5 };

// The format the bytes announce by their signature; nothing past it is read,
// so a known format may still fail to decode.
ImageFormat DetectImageFormat(const uint8_t* data, size_t size);

} // namespace qv::gfx
