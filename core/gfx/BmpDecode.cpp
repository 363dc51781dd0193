#include "core/gfx/BmpDecode.h"

namespace qv::gfx {

namespace {

constexpr uint64_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;

uint32_t Le32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

} // namespace

bool ReadBmpLayout(const uint8_t* data, size_t size, BmpLayout& layout) {
    if (!data || size < kFileHeaderSize + kCoreHeaderSize || data[0] != 'B' || data[1] != 'M') return false;
    BmpLayout read;
    read.pixelOffset = Le32(data + 10);
    read.headerSize = Le32(data + 14);
    if (read.headerSize == kCoreHeaderSize) {
        read.width = Le16(data + 18);
        read.height = Le16(data + 20);
        read.bitsPerPixel = Le16(data + 24);
    } else {
        if (size < kFileHeaderSize + kInfoHeaderSize) return false;
        const int32_t width = int32_t(Le32(data + 18));
        const int64_t height = int32_t(Le32(data + 22));
        if (width < 0) return false;
        read.width = uint32_t(width);
        read.height = uint32_t(height < 0 ? -height : height);
        read.topDown = height < 0;
        read.bitsPerPixel = Le16(data + 28);
        read.compression = Le32(data + 30);
    }
    if (read.width == 0 || read.height == 0) return false;
    layout = read;
    return true;
}

bool BmpPixelsComplete(const uint8_t* data, size_t size, const BmpLayout& layout) {
    if (!data) return false;
    // Only uncompressed layouts have a size known in advance. stb_image reads
    // the compression as a signed number and decodes a negative one as
    // uncompressed.
    const uint32_t compression = layout.compression;
    const bool uncompressed =
        compression == 0 || compression == 3 || compression == 6 || compression > uint32_t(INT32_MAX);
    if (!uncompressed) return true;
    if (layout.bitsPerPixel > 32 || layout.pixelOffset > size) return false;
    const uint64_t stride = (uint64_t(layout.width) * layout.bitsPerPixel + 31) / 32 * 4;
    return stride == 0 || layout.height <= (size - layout.pixelOffset) / stride;
}

} // namespace qv::gfx
