#include "core/gfx/BmpDecode.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace qv::gfx {

namespace {

constexpr uint64_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kRle8 = 1;
constexpr uint32_t kRle4 = 2;

uint32_t Le32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

using Palette = std::array<std::array<uint8_t, 4>, 256>;

// Entries are stored blue, green, red and a reserved byte. Indices beyond
// the entries the file holds read as opaque black.
bool ReadPalette(const uint8_t* data, size_t size, const BmpLayout& layout, Palette& palette) {
    const uint64_t possible = uint64_t(1) << layout.bitsPerPixel;
    if (layout.colorsUsed > possible) return false;
    const uint64_t count = layout.colorsUsed == 0 ? possible : layout.colorsUsed;
    const uint64_t start = kFileHeaderSize + layout.headerSize;
    if (start > size || (size - start) / 4 < count) return false;
    palette.fill({0, 0, 0, 255});
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t* entry = data + start + i * 4;
        palette[i] = {entry[2], entry[1], entry[0], 255};
    }
    return true;
}

// The stream is a list of two-byte codes: a count with the index (RLE8) or
// the two alternating indices (RLE4) it repeats, or a zero followed by end
// of line (0), end of picture (1), a jump right and up by the next two
// bytes (2), or that many indices stored as they are, padded to an even
// byte count. Rows go from the bottom up unless the height is negative.
class RunLengthStream {
public:
    RunLengthStream(const uint8_t* data, size_t size, const BmpLayout& layout, const Palette& palette,
                    uint8_t* rgba)
        : data_(data), size_(size), layout_(layout), palette_(palette), rgba_(rgba),
          nibbles_(layout.bitsPerPixel == 4) {}

    bool Decode() {
        uint64_t pos = layout_.pixelOffset;
        if (pos > size_) return false;
        const uint64_t width = layout_.width;
        const uint64_t height = layout_.height;
        // Writers that encode the padding of each row as pixels (ImageMagick
        // among them) run past the row's end; as in other readers, what lies
        // past it is dropped.
        while (y_ < height) {
            if (size_ - pos < 2) return false;
            const uint8_t count = data_[pos];
            const uint8_t code = data_[pos + 1];
            pos += 2;
            if (count > 0) {
                const uint64_t end = std::min<uint64_t>(x_ + count, width);
                for (uint64_t i = 0; x_ < end; ++i, ++x_) Put(nibbles_ ? Nibble(code, i) : code);
                continue;
            }
            if (code == 0) {
                x_ = 0;
                ++y_;
            } else if (code == 1) {
                return true;
            } else if (code == 2) {
                if (size_ - pos < 2) return false;
                x_ += data_[pos];
                y_ += data_[pos + 1];
                pos += 2;
                if (x_ > width || y_ > height || (y_ == height && x_ > 0)) return false;
            } else {
                const uint64_t bytes = nibbles_ ? (code + 1u) / 2 : code;
                const uint64_t padded = bytes + (bytes & 1);
                if (size_ - pos < padded) return false;
                const uint64_t end = std::min<uint64_t>(x_ + code, width);
                for (uint64_t i = 0; x_ < end; ++i, ++x_)
                    Put(nibbles_ ? Nibble(data_[pos + i / 2], i) : data_[pos + i]);
                pos += padded;
            }
        }
        return true;
    }

private:
    static uint8_t Nibble(uint8_t pair, uint64_t i) { return i % 2 == 0 ? pair >> 4 : pair & 0x0F; }

    void Put(uint8_t index) {
        const uint64_t row = layout_.topDown ? y_ : layout_.height - 1 - y_;
        std::memcpy(rgba_ + (row * layout_.width + x_) * 4, palette_[index].data(), 4);
    }

    const uint8_t* data_;
    size_t size_;
    const BmpLayout& layout_;
    const Palette& palette_;
    uint8_t* rgba_;
    bool nibbles_;
    uint64_t x_ = 0;
    uint64_t y_ = 0;
};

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
        read.colorsUsed = Le32(data + 46);
    }
    if (read.width == 0 || read.height == 0) return false;
    layout = read;
    return true;
}

bool IsRunLengthBmp(const BmpLayout& layout) {
    return layout.headerSize >= kInfoHeaderSize &&
           ((layout.compression == kRle8 && layout.bitsPerPixel == 8) ||
            (layout.compression == kRle4 && layout.bitsPerPixel == 4));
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

bool DecodeRunLengthBmp(const uint8_t* data, size_t size, const BmpLayout& layout, uint8_t* rgba) {
    if (!data || !rgba || !IsRunLengthBmp(layout)) return false;
    Palette palette;
    if (!ReadPalette(data, size, layout, palette)) return false;
    std::memset(rgba, 0, size_t(layout.width) * layout.height * 4);
    return RunLengthStream(data, size, layout, palette, rgba).Decode();
}

} // namespace qv::gfx
