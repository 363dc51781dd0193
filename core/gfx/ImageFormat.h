#pragma once

#include <cstddef>
#include <cstdint>

namespace qv::gfx {

enum class ImageFormat : uint8_t { Unknown = 0, Png = 1, Jpeg = 2, Webp = 3, Gif = 4, Bmp = 5 };

// The format the bytes announce by their signature; nothing past it is read,
// so a known format may still fail to decode.
ImageFormat DetectImageFormat(const uint8_t* data, size_t size);

// The picture size its header states (PNG, JPEG, WebP, GIF, BMP), read
// without decoding any pixel; false when there is no such header or it
// states no positive size. A picture may still fail to decode.
bool ReadHeaderSize(const uint8_t* data, size_t size, uint32_t& width, uint32_t& height);

} // namespace qv::gfx
