#include "core/gfx/ImageFormat.h"

#include <cstring>

namespace qv::gfx {
namespace {

bool HasAt(const uint8_t* data, size_t size, size_t at, const void* magic, size_t length) {
    return size >= at + length && std::memcmp(data + at, magic, length) == 0;
}

} // namespace

ImageFormat DetectImageFormat(const uint8_t* data, size_t size) {
    static constexpr uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    static constexpr uint8_t kJpeg[3] = {0xFF, 0xD8, 0xFF};
    if (data == nullptr) return ImageFormat::Unknown;
    if (HasAt(data, size, 0, kPng, sizeof kPng)) return ImageFormat::Png;
    if (HasAt(data, size, 0, kJpeg, sizeof kJpeg)) return ImageFormat::Jpeg;
    if (HasAt(data, size, 0, "RIFF", 4) && HasAt(data, size, 8, "WEBP", 4)) return ImageFormat::Webp;
    if (HasAt(data, size, 0, "GIF87a", 6) || HasAt(data, size, 0, "GIF89a", 6)) return ImageFormat::Gif;
    if (HasAt(data, size, 0, "BM", 2)) return ImageFormat::Bmp;
    return ImageFormat::Unknown;
}

} // namespace qv::gfx
