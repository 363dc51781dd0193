#include "tools/slice/Image.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include "core/gfx/BmpDecode.h"

// The header declares the in-memory encoder only in its implementation part.
extern "C" unsigned char* stbi_write_png_to_mem(const unsigned char* pixels, int stride_bytes, int x, int y, int n,
                                                int* out_len);

namespace qv::slice {

namespace {

// The stb_image release the tool builds with stores a JPEG Huffman table of
// more than 256 codes past the end of its fixed arrays. Such a table is
// invalid, so a file holding one is refused before it reaches the decoder.
// The walk follows the decoder's own: segments by their length, fill bytes
// between them skipped, scan data up to the next marker that is neither a
// stuffed zero nor a restart; bytes past the end read as zero, as there.
class JpegWalk {
public:
    explicit JpegWalk(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}

    bool HasOversizedHuffmanTable() {
        if (Marker() != 0xD8) return false;
        while (pos_ < bytes_.size()) {
            while (pos_ < bytes_.size() && bytes_[pos_] != 0xFF) ++pos_;
            const int marker = Marker();
            if (marker == 0xD9) return false;
            if (marker == 0x00 || marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7)) continue;
            const size_t start = pos_;
            const size_t length = Get16();
            if (marker == 0xC4 && OversizedTable(start, length)) return true;
            pos_ = start + length;
            if (marker == 0xDA) SkipScanData();
        }
        return false;
    }

private:
    uint8_t Get8() { return pos_ < bytes_.size() ? bytes_[pos_++] : (++pos_, 0); }
    size_t Get16() {
        const size_t high = Get8();
        return high << 8 | Get8();
    }
    int Marker() {
        if (Get8() != 0xFF) return -1;
        uint8_t marker = 0xFF;
        while (marker == 0xFF && pos_ < bytes_.size()) marker = Get8();
        return marker;
    }

    // The tables of one segment: class and slot, sixteen code counts, the
    // symbols, repeated while the segment's length lasts.
    bool OversizedTable(size_t start, size_t length) {
        int64_t left = static_cast<int64_t>(length) - 2;
        pos_ = start + 2;
        while (left > 0 && pos_ < bytes_.size()) {
            Get8();
            size_t codes = 0;
            for (int i = 0; i < 16; ++i) codes += Get8();
            if (codes > 256) return true;
            pos_ += codes;
            left -= 17 + static_cast<int64_t>(codes);
        }
        return false;
    }

    void SkipScanData() {
        while (pos_ + 1 < bytes_.size()) {
            if (bytes_[pos_] != 0xFF) {
                ++pos_;
                continue;
            }
            size_t next = pos_ + 1;
            while (next < bytes_.size() && bytes_[next] == 0xFF) ++next;
            if (next < bytes_.size() && bytes_[next] != 0x00 && (bytes_[next] < 0xD0 || bytes_[next] > 0xD7)) return;
            pos_ = next;
        }
        pos_ = bytes_.size();
    }

    const std::vector<uint8_t>& bytes_;
    size_t pos_ = 0;
};

bool RefusedJpeg(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    std::vector<uint8_t> bytes;
    uint8_t block[8192];
    size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
        if (bytes.empty() && block[0] != 0xFF) break;
        bytes.insert(bytes.end(), block, block + got);
    }
    std::fclose(file);
    return JpegWalk(bytes).HasOversizedHuffmanTable();
}

uint32_t Be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// stb_image copies an empty IDAT chunk that comes before any image data from
// a null buffer, which is undefined. Such a chunk holds nothing, so a file
// with one is decoded from memory without it. Returns the file's bytes
// without those chunks, or nothing when the file has none.
std::vector<uint8_t> PngWithoutLeadingEmptyData(const char* path) {
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return {};
    uint8_t head[8];
    bool found = false;
    if (std::fread(head, 1, 8, file) == 8 && std::memcmp(head, kSignature, 8) == 0) {
        while (std::fread(head, 1, 8, file) == 8) {
            const uint32_t length = Be32(head);
            if (std::memcmp(head + 4, "IDAT", 4) == 0) {
                found = length == 0;
                break;
            }
            if (std::memcmp(head + 4, "IEND", 4) == 0) break;
            if (std::fseek(file, static_cast<long>(length) + 4, SEEK_CUR) != 0) break;
        }
    }
    std::vector<uint8_t> bytes;
    if (found && std::fseek(file, 0, SEEK_SET) == 0) {
        uint8_t block[8192];
        size_t got = 0;
        while ((got = std::fread(block, 1, sizeof block, file)) > 0) bytes.insert(bytes.end(), block, block + got);
    }
    std::fclose(file);
    if (bytes.empty()) return {};

    std::vector<uint8_t> kept(bytes.begin(), bytes.begin() + 8);
    size_t pos = 8;
    while (pos + 8 <= bytes.size()) {
        const uint32_t length = Be32(&bytes[pos]);
        const bool data = std::memcmp(&bytes[pos + 4], "IDAT", 4) == 0;
        if (data && length > 0) break;
        const size_t end = static_cast<size_t>(std::min<uint64_t>(pos + 12 + uint64_t(length), bytes.size()));
        if (!data) kept.insert(kept.end(), bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                               bytes.begin() + static_cast<std::ptrdiff_t>(end));
        pos = end;
    }
    kept.insert(kept.end(), bytes.begin() + static_cast<std::ptrdiff_t>(pos), bytes.end());
    return kept;
}

// The whole file when it begins as a BMP does, else nothing.
std::vector<uint8_t> BmpFileBytes(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return {};
    std::vector<uint8_t> bytes;
    uint8_t block[8192];
    size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
        if (bytes.empty() && (got < 2 || block[0] != 'B' || block[1] != 'M')) break;
        bytes.insert(bytes.end(), block, block + got);
    }
    std::fclose(file);
    return bytes;
}

// Pixel indices are 32-bit; the decoder keeps its buffers below 2 GiB and
// each side at most 2^24 pixels, which this restates for every format.
bool SizeFits(int64_t w, int64_t h) {
    constexpr int64_t kMaxSide = int64_t(1) << 24;
    return w >= 1 && h >= 1 && w <= kMaxSide && h <= kMaxSide &&
           w * h <= std::numeric_limits<int32_t>::max() / 4;
}

// Takes over what stb_image decoded, or refuses it.
bool Adopt(unsigned char* data, int w, int h, Image& image) {
    if (!data) return false;
    const bool fits = SizeFits(w, h);
    if (fits) {
        image.width = w;
        image.height = h;
        const size_t size = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
        image.rgba.assign(data, data + size);
    }
    stbi_image_free(data);
    return fits;
}

// A BMP goes through the reading the designer's decoder shares: it takes the
// size from the header, reads run-length pictures, which stb_image cannot,
// and refuses a file whose rows are cut short, where stb_image would fill in
// zeros.
bool LoadBmp(const std::vector<uint8_t>& bytes, Image& image) {
    qv::gfx::BmpLayout layout;
    if (!qv::gfx::ReadBmpLayout(bytes.data(), bytes.size(), layout)) return false;
    if (!SizeFits(layout.width, layout.height)) return false;
    if (qv::gfx::IsRunLengthBmp(layout)) {
        std::vector<uint8_t> rgba;
        try {
            rgba.resize(static_cast<size_t>(layout.width) * layout.height * 4);
        } catch (const std::bad_alloc&) {
            return false;
        }
        if (!qv::gfx::DecodeRunLengthBmp(bytes.data(), bytes.size(), layout, rgba.data())) return false;
        image.width = static_cast<int32_t>(layout.width);
        image.height = static_cast<int32_t>(layout.height);
        image.rgba = std::move(rgba);
        return true;
    }
    if (!qv::gfx::BmpPixelsComplete(bytes.data(), bytes.size(), layout)) return false;
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return false;
    int w = 0;
    int h = 0;
    int channels = 0;
    unsigned char* data =
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    return Adopt(data, w, h, image);
}

} // namespace

bool LoadPng(const char* path, Image& image) {
    if (RefusedJpeg(path)) return false;
    const std::vector<uint8_t> bmp = BmpFileBytes(path);
    if (!bmp.empty()) return LoadBmp(bmp, image);
    int w = 0;
    int h = 0;
    int channels = 0;
    const std::vector<uint8_t> png = PngWithoutLeadingEmptyData(path);
    unsigned char* data = nullptr;
    if (png.empty())
        data = stbi_load(path, &w, &h, &channels, 4);
    else if (png.size() <= static_cast<size_t>(std::numeric_limits<int>::max()))
        data = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &channels, 4);
    return Adopt(data, w, h, image);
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
