#include "tools/slice/Image.h"

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <png.h>
#include <stb/stb_image.h>
#include <zlib.h>

#include "core/gfx/BmpDecode.h"
#include "core/Parallel.h"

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

// Pixel indices are 32-bit and a picture is held in one buffer of at most
// 1 GiB; each side stays within what the decoders read.
constexpr int64_t kMaxSide = int64_t(1) << 24;
constexpr int64_t kMaxPixels = int64_t(1) << 28;

bool SizeFits(int64_t w, int64_t h, std::string* why) {
    if (w < 1 || h < 1) return false;
    if (w > kMaxSide || h > kMaxSide) {
        if (why)
            *why = std::to_string(w) + " x " + std::to_string(h) + " pixels, more than the limit of " +
                   std::to_string(kMaxSide) + " pixels a side";
        return false;
    }
    if (w * h > kMaxPixels) {
        if (why)
            *why = std::to_string(w) + " x " + std::to_string(h) + " pixels, more than the limit of " +
                   std::to_string(kMaxPixels) + " pixels";
        return false;
    }
    return true;
}

// Takes over what stb_image decoded, or refuses it.
bool Adopt(unsigned char* data, int w, int h, Image& image, std::string* why) {
    if (!data) return false;
    const bool fits = SizeFits(w, h, why);
    if (fits) {
        image.width = w;
        image.height = h;
        const size_t size = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
        image.rgba.assign(data, data + size);
    }
    stbi_image_free(data);
    return fits;
}

// ---- PNG through libpng -------------------------------------------------

void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

struct PngReader {
    std::FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngReader() {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        if (file) std::fclose(file);
    }
};

// The setjmp frames below hold only trivially destructible locals, so a
// longjmp out of libpng skips no destructor.
bool ReadPngHeader(PngReader& r, png_uint_32& w, png_uint_32& h, int& passes) {
    if (setjmp(png_jmpbuf(r.png))) return false;
    png_init_io(r.png, r.file);
    // stb_image, which reads every other format, ignores checksums; a sheet
    // that loaded before keeps loading.
    png_set_crc_action(r.png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
#ifdef PNG_IGNORE_ADLER32
    png_set_option(r.png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
    png_set_user_limits(r.png, static_cast<png_uint_32>(kMaxSide), static_cast<png_uint_32>(kMaxSide));
    png_read_info(r.png, r.info);
    int depth = 0;
    int colorType = 0;
    png_get_IHDR(r.png, r.info, &w, &h, &depth, &colorType, nullptr, nullptr, nullptr);
    png_set_expand(r.png);
    if (depth == 16) png_set_strip_16(r.png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(r.png);
    const bool hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(r.png, r.info, PNG_INFO_tRNS);
    if (!hasAlpha) png_set_filler(r.png, 0xff, PNG_FILLER_AFTER);
    passes = png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    return png_get_rowbytes(r.png, r.info) == static_cast<size_t>(w) * 4;
}

bool ReadPngRows(PngReader& r, uint8_t* pixels, png_uint_32 w, png_uint_32 h, int passes) {
    if (setjmp(png_jmpbuf(r.png))) return false;
    const size_t stride = static_cast<size_t>(w) * 4;
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < h; ++y) png_read_row(r.png, pixels + y * stride, nullptr);
    return true;
}

// The size an IHDR claims, read before the decoder so that a refusal names
// it. False when the file does not begin as a PNG does.
bool PngHeaderSize(const char* path, int64_t& w, int64_t& h) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    uint8_t head[24];
    const bool png = std::fread(head, 1, sizeof head, file) == sizeof head && png_sig_cmp(head, 0, 8) == 0 &&
                     std::memcmp(head + 12, "IHDR", 4) == 0;
    std::fclose(file);
    if (!png) return false;
    w = Be32(head + 16);
    h = Be32(head + 20);
    return true;
}

// Rows are decoded straight into the picture's own buffer, so a sheet is held
// once.
bool LoadPngFile(const char* path, Image& image) {
    PngReader r;
    r.file = std::fopen(path, "rb");
    if (!r.file) return false;
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (!r.png) return false;
    r.info = png_create_info_struct(r.png);
    if (!r.info) return false;
    png_uint_32 w = 0;
    png_uint_32 h = 0;
    int passes = 1;
    if (!ReadPngHeader(r, w, h, passes) || !SizeFits(w, h, nullptr)) return false;
    std::vector<uint8_t> rgba;
    try {
        rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!ReadPngRows(r, rgba.data(), w, h, passes)) return false;
    image.width = static_cast<int32_t>(w);
    image.height = static_cast<int32_t>(h);
    image.rgba = std::move(rgba);
    return true;
}

// A BMP goes through the reading the designer's decoder shares: it takes the
// size from the header, reads run-length pictures, which stb_image cannot,
// and refuses a file whose rows are cut short, where stb_image would fill in
// zeros.
bool LoadBmp(const std::vector<uint8_t>& bytes, Image& image, std::string* why) {
    qv::gfx::BmpLayout layout;
    if (!qv::gfx::ReadBmpLayout(bytes.data(), bytes.size(), layout)) return false;
    if (!SizeFits(layout.width, layout.height, why)) return false;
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
    return Adopt(data, w, h, image, why);
}

// ---- PNG writing --------------------------------------------------------

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    const uint8_t bytes[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    out.insert(out.end(), bytes, bytes + 4);
}

void PutChunk(std::vector<uint8_t>& out, const char* type, const uint8_t* data, size_t size) {
    Put32(out, static_cast<uint32_t>(size));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    if (size) out.insert(out.end(), data, data + size);
    Put32(out, static_cast<uint32_t>(
                   crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

// One band of rows, Sub-filtered and deflated as a raw stream. Every band but
// the last ends on a byte boundary without a final block, so the bands joined
// in order are one deflate stream; each starts with an empty window, which
// costs only a few bytes at the joins.
struct Band {
    int32_t firstRow = 0;
    int32_t rows = 0;
    bool last = false;
    uLong adler = 1;
    size_t filteredSize = 0;
    std::vector<uint8_t> deflated;
    bool ok = false;
};

void EncodeBand(const uint8_t* pixels, int32_t w, Band& band) {
    const size_t stride = static_cast<size_t>(w) * 4;
    std::vector<uint8_t> filtered(static_cast<size_t>(band.rows) * (stride + 1));
    for (int32_t r = 0; r < band.rows; ++r) {
        const uint8_t* row = pixels + static_cast<size_t>(band.firstRow + r) * stride;
        uint8_t* out = filtered.data() + static_cast<size_t>(r) * (stride + 1);
        out[0] = 1; // Sub
        std::memcpy(out + 1, row, 4);
        for (size_t i = 4; i < stride; ++i) out[1 + i] = static_cast<uint8_t>(row[i] - row[i - 4]);
    }
    band.filteredSize = filtered.size();
    band.adler = adler32(1, filtered.data(), static_cast<uInt>(filtered.size()));

    z_stream z{};
    // Level 1: the sheets are mostly transparency and flat colour, where a
    // higher level buys a few percent of size for several times the time.
    if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
    band.deflated.resize(deflateBound(&z, static_cast<uLong>(filtered.size())) + 16);
    z.next_in = filtered.data();
    z.avail_in = static_cast<uInt>(filtered.size());
    z.next_out = band.deflated.data();
    z.avail_out = static_cast<uInt>(band.deflated.size());
    const int status = deflate(&z, band.last ? Z_FINISH : Z_SYNC_FLUSH);
    band.ok = band.last ? status == Z_STREAM_END : status == Z_OK && z.avail_in == 0;
    band.deflated.resize(z.total_out);
    band.deflated.shrink_to_fit();
    deflateEnd(&z);
}

// Compresses the picture in bands, on several threads for a large one.
bool CompressBands(const uint8_t* pixels, int32_t w, int32_t h, std::vector<Band>& bands) {
    const size_t stride = static_cast<size_t>(w) * 4;
    // Small enough that the bands in work on every thread add little to the
    // picture's own memory, large enough that the joins cost nothing
    // measurable in size.
    constexpr size_t kBandBytes = size_t(1) << 19;
    const int32_t rowsPerBand =
        static_cast<int32_t>(std::clamp<size_t>(kBandBytes / (stride + 1), 1, static_cast<size_t>(h)));
    for (int32_t row = 0; row < h; row += rowsPerBand) {
        Band band;
        band.firstRow = row;
        band.rows = std::min(rowsPerBand, h - row);
        bands.push_back(std::move(band));
    }
    bands.back().last = true;

    ForEachInParallel(bands.size(), [&](size_t i) { EncodeBand(pixels, w, bands[i]); });

    for (const Band& band : bands)
        if (!band.ok) return false;
    return true;
}

// Writes the chunks around the compressed bands straight to the file, so the
// encoded picture is never gathered into one more buffer.
bool WriteChunks(std::FILE* file, int32_t w, int32_t h, const std::vector<Band>& bands) {
    uLong adler = 1;
    for (const Band& band : bands) adler = adler32_combine(adler, band.adler, static_cast<z_off_t>(band.filteredSize));
    std::vector<uint8_t> png;
    bool written = true;
    auto flush = [&] {
        written = written && (png.empty() || std::fwrite(png.data(), 1, png.size(), file) == png.size());
        png.clear();
    };
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    png.assign(kSignature, kSignature + 8);
    uint8_t header[13] = {};
    for (int i = 0; i < 4; ++i) {
        header[i] = static_cast<uint8_t>(static_cast<uint32_t>(w) >> (24 - 8 * i));
        header[4 + i] = static_cast<uint8_t>(static_cast<uint32_t>(h) >> (24 - 8 * i));
    }
    header[8] = 8; // bits per channel
    header[9] = 6; // RGBA
    PutChunk(png, "IHDR", header, sizeof header);
    // The zlib header for a 32 KiB window and the fastest level.
    static constexpr uint8_t kZlibHeader[2] = {0x78, 0x01};
    PutChunk(png, "IDAT", kZlibHeader, 2);
    for (const Band& band : bands) {
        const size_t size = band.deflated.size();
        Put32(png, static_cast<uint32_t>(size));
        png.insert(png.end(), {'I', 'D', 'A', 'T'});
        flush();
        written = written && (size == 0 || std::fwrite(band.deflated.data(), 1, size, file) == size);
        uLong crc = crc32(0, reinterpret_cast<const Bytef*>("IDAT"), 4);
        crc = crc32(crc, band.deflated.data(), static_cast<uInt>(size));
        Put32(png, static_cast<uint32_t>(crc));
    }
    const uint8_t trailer[4] = {uint8_t(adler >> 24), uint8_t(adler >> 16), uint8_t(adler >> 8), uint8_t(adler)};
    PutChunk(png, "IDAT", trailer, 4);
    PutChunk(png, "IEND", nullptr, 0);
    flush();
    return written;
}

} // namespace

bool LoadPng(const char* path, Image& image, std::string* why) {
    int64_t claimedW = 0;
    int64_t claimedH = 0;
    if (PngHeaderSize(path, claimedW, claimedH))
        return SizeFits(claimedW, claimedH, why) && LoadPngFile(path, image);
    if (RefusedJpeg(path)) return false;
    const std::vector<uint8_t> bmp = BmpFileBytes(path);
    if (!bmp.empty()) return LoadBmp(bmp, image, why);
    int w = 0;
    int h = 0;
    int channels = 0;
    // The size is checked before anything of that size is allocated.
    if (stbi_info(path, &w, &h, &channels) && !SizeFits(w, h, why)) return false;
    return Adopt(stbi_load(path, &w, &h, &channels, 4), w, h, image, why);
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
    std::vector<Band> bands;
    try {
        if (!CompressBands(pixels, w, h, bands)) return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool written = false;
    try {
        written = WriteChunks(file, w, h, bands);
    } catch (const std::bad_alloc&) {
    }
    // A full disk often shows only when the buffered bytes are flushed.
    const bool closed = std::fclose(file) == 0;
    if (written && closed) return true;
    std::remove(path.c_str());
    return false;
}

} // namespace qv::slice
