#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>
#include <webp/decode.h>
#include <webp/demux.h>

#include "core/gfx/BmpDecode.h"
#include "core/gfx/Canvas.h"
#include "core/gfx/ImageFormat.h"
#include "core/gfx/StbDecode.h"

namespace qv::gfx {

namespace {

constexpr uint64_t kMaxPixels = kMaxPicturePixels;
constexpr uint64_t kMaxStride = 2147483647;

struct Decoded {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
};

bool AcceptableSize(uint64_t width, uint64_t height) {
    if (width == 0 || height == 0) return false;
    if (width * 4 > kMaxStride) return false;
    return width <= kMaxPixels && height <= kMaxPixels && width * height <= kMaxPixels;
}

// Sizes the result; false when the size is refused or memory runs out.
bool Allocate(Decoded& d, uint64_t width, uint64_t height) {
    if (!AcceptableSize(width, height)) return false;
    try {
        d.pixels.assign(size_t(width * height), 0u);
    } catch (const std::bad_alloc&) {
        return false;
    }
    d.width = int32_t(width);
    d.height = int32_t(height);
    return true;
}

uint8_t* Bytes(Decoded& d) { return reinterpret_cast<uint8_t*>(d.pixels.data()); }

// ---- PNG ----------------------------------------------------------------

struct PngInput {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

void PngRead(png_structp png, png_bytep out, size_t n) {
    auto* in = static_cast<PngInput*>(png_get_io_ptr(png));
    // Running out of bytes is truncation, never the end of a valid image.
    if (n > in->size - in->pos) png_error(png, "truncated");
    std::memcpy(out, in->data + in->pos, n);
    in->pos += n;
}

void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

struct PngDecoder {
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngInput input{};
    ~PngDecoder() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// The setjmp frames below hold only trivially destructible locals, so a
// longjmp out of libpng or libjpeg skips no destructor.
bool PngReadHeader(PngDecoder& d, uint32_t& width, uint32_t& height, int& passes) {
    if (setjmp(png_jmpbuf(d.png))) return false;
    png_set_read_fn(d.png, &d.input, PngRead);
    png_read_info(d.png, d.info);
    png_uint_32 w = 0, h = 0;
    int depth = 0, colorType = 0;
    png_get_IHDR(d.png, d.info, &w, &h, &depth, &colorType, nullptr, nullptr, nullptr);
    png_set_expand(d.png);
    if (depth == 16) png_set_strip_16(d.png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(d.png);
    const bool hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) || png_get_valid(d.png, d.info, PNG_INFO_tRNS);
    if (!hasAlpha) png_set_filler(d.png, 0xff, PNG_FILLER_AFTER);
    passes = png_set_interlace_handling(d.png);
    png_read_update_info(d.png, d.info);
    if (png_get_channels(d.png, d.info) != 4 || png_get_bit_depth(d.png, d.info) != 8) return false;
    if (png_get_rowbytes(d.png, d.info) != size_t(w) * 4) return false;
    width = w;
    height = h;
    return true;
}

bool PngReadRows(PngDecoder& d, uint8_t* base, uint32_t height, size_t stride, int passes) {
    if (setjmp(png_jmpbuf(d.png))) return false;
    // Reading each pass into the final rows lets libpng combine interlaced
    // passes in place, so no second image-sized buffer is needed.
    for (int pass = 0; pass < passes; ++pass) {
        for (uint32_t y = 0; y < height; ++y) png_read_row(d.png, base + size_t(y) * stride, nullptr);
    }
    png_read_end(d.png, nullptr);
    return true;
}

// Sets up libpng over the bytes and reads the header with the conversions
// to 8-bit RGBA in place.
bool PngOpen(PngDecoder& d, const uint8_t* data, size_t size, uint32_t& width, uint32_t& height, int& passes) {
    d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (!d.png) return false;
    d.info = png_create_info_struct(d.png);
    if (!d.info) return false;
    d.input = {data, size, 0};
    return PngReadHeader(d, width, height, passes);
}

bool DecodePngBytes(const uint8_t* data, size_t size, Decoded& out) {
    PngDecoder d;
    uint32_t width = 0, height = 0;
    int passes = 1;
    if (!PngOpen(d, data, size, width, height, passes)) return false;
    if (!Allocate(out, width, height)) return false;
    return PngReadRows(d, Bytes(out), height, size_t(width) * 4, passes);
}

// ---- JPEG ---------------------------------------------------------------

struct JpegErrors {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    bool truncated;
};

void JpegErrorExit(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1); }

void JpegEmit(j_common_ptr cinfo, int level) {
    auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    // libjpeg pads missing data with grey and only warns; for us that is an
    // incomplete image.
    if (level < 0 && (errors->mgr.msg_code == JWRN_JPEG_EOF || errors->mgr.msg_code == JWRN_HIT_MARKER))
        errors->truncated = true;
}

void JpegOutput(j_common_ptr) {}

struct JpegDecoder {
    jpeg_decompress_struct cinfo{};
    JpegErrors errors{};
    bool created = false;
    ~JpegDecoder() {
        if (created) jpeg_destroy_decompress(&cinfo);
    }
};

bool JpegReadHeader(JpegDecoder& d, const uint8_t* data, size_t size, bool& cmyk) {
    if (setjmp(d.errors.jump)) return false;
    jpeg_create_decompress(&d.cinfo);
    d.created = true;
    jpeg_mem_src(&d.cinfo, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&d.cinfo, TRUE) != JPEG_HEADER_OK) return false;
    cmyk = d.cinfo.jpeg_color_space == JCS_CMYK || d.cinfo.jpeg_color_space == JCS_YCCK;
    // CMYK has four bytes per pixel too, so it decodes into the final rows
    // and is turned into RGBA in place.
    d.cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_calc_output_dimensions(&d.cinfo);
    return d.cinfo.output_components == 4 && !d.errors.truncated;
}

bool JpegReadRows(JpegDecoder& d, uint8_t* base, size_t stride) {
    if (setjmp(d.errors.jump)) return false;
    if (!jpeg_start_decompress(&d.cinfo)) return false;
    JSAMPROW rows[16];
    while (d.cinfo.output_scanline < d.cinfo.output_height) {
        const JDIMENSION first = d.cinfo.output_scanline;
        JDIMENSION count = d.cinfo.output_height - first;
        if (count > 16) count = 16;
        for (JDIMENSION i = 0; i < count; ++i) rows[i] = base + size_t(first + i) * stride;
        if (jpeg_read_scanlines(&d.cinfo, rows, count) == 0) return false;
    }
    jpeg_finish_decompress(&d.cinfo);
    return !d.errors.truncated;
}

// a × b / 255, rounded to nearest.
uint8_t MulDiv255(unsigned a, unsigned b) {
    const unsigned product = a * b + 128;
    return uint8_t((product + (product >> 8)) >> 8);
}

// Adobe writes CMYK inverted, and that is what CMYK JPEGs in the wild are.
void InvertedCmykToRgba(uint8_t* p, size_t count) {
    for (size_t i = 0; i < count; ++i, p += 4) {
        const unsigned k = p[3];
        p[0] = MulDiv255(p[0], k);
        p[1] = MulDiv255(p[1], k);
        p[2] = MulDiv255(p[2], k);
        p[3] = 255;
    }
}

bool DecodeJpegBytes(const uint8_t* data, size_t size, Decoded& out) {
    JpegDecoder d;
    d.cinfo.err = jpeg_std_error(&d.errors.mgr);
    d.errors.mgr.error_exit = JpegErrorExit;
    d.errors.mgr.emit_message = JpegEmit;
    d.errors.mgr.output_message = JpegOutput;
    bool cmyk = false;
    if (!JpegReadHeader(d, data, size, cmyk)) return false;
    if (!Allocate(out, d.cinfo.output_width, d.cinfo.output_height)) return false;
    if (!JpegReadRows(d, Bytes(out), size_t(out.width) * 4)) return false;
    if (cmyk) InvertedCmykToRgba(Bytes(out), out.pixels.size());
    return true;
}

// ---- WebP ---------------------------------------------------------------

bool DecodeAnimatedWebp(const uint8_t* data, size_t size, Decoded& out) {
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) return false;
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    const WebPData input{data, size};
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&input, &options);
    if (!decoder) return false;
    bool ok = false;
    WebPAnimInfo info;
    uint8_t* frame = nullptr;
    int timestamp = 0;
    if (WebPAnimDecoderGetInfo(decoder, &info) && AcceptableSize(info.canvas_width, info.canvas_height) &&
        WebPAnimDecoderGetNext(decoder, &frame, &timestamp) && Allocate(out, info.canvas_width, info.canvas_height)) {
        std::memcpy(Bytes(out), frame, out.pixels.size() * 4);
        ok = true;
    }
    WebPAnimDecoderDelete(decoder);
    return ok;
}

bool DecodeWebpBytes(const uint8_t* data, size_t size, Decoded& out) {
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(data, size, &features) != VP8_STATUS_OK) return false;
    if (features.width <= 0 || features.height <= 0) return false;
    // For an animation these are the canvas's, which the animation decoder
    // allocates twice over before it decodes a frame.
    if (!AcceptableSize(uint64_t(features.width), uint64_t(features.height))) return false;
    if (features.has_animation) return DecodeAnimatedWebp(data, size, out);
    if (!Allocate(out, uint64_t(features.width), uint64_t(features.height))) return false;
    const size_t stride = size_t(out.width) * 4;
    return WebPDecodeRGBAInto(data, size, Bytes(out), stride * size_t(out.height), int(stride)) != nullptr;
}

// ---- GIF and BMP, through stb_image and our run-length reader ------------

// stb_image fills what is missing with zeros; a short file must fail.
bool SkipGifSubBlocks(const uint8_t* data, size_t size, size_t& pos) {
    for (;;) {
        if (pos >= size) return false;
        const size_t n = data[pos++];
        if (n == 0) return true;
        if (n > size - pos) return false;
        pos += n;
    }
}

bool GifFirstFrameComplete(const uint8_t* data, size_t size) {
    if (size < 13) return false;
    size_t pos = 13;
    if (data[10] & 0x80) pos += 3u * (2u << (data[10] & 7));
    for (;;) {
        if (pos >= size) return false;
        const uint8_t block = data[pos++];
        if (block == 0x21) {
            ++pos; // extension label
            if (!SkipGifSubBlocks(data, size, pos)) return false;
        } else if (block == 0x2C) {
            if (size - pos < 9) return false;
            const uint8_t flags = data[pos + 8];
            pos += 9;
            if (flags & 0x80) pos += 3u * (2u << (flags & 7));
            ++pos; // minimum LZW code size
            return SkipGifSubBlocks(data, size, pos);
        } else {
            return false;
        }
    }
}

// stb_image's own size of the picture must be the one the header gave, which
// the caller has checked against the limits.
bool DecodeStbPixels(const uint8_t* data, size_t size, uint64_t width, uint64_t height, Decoded& out) {
    int decodedWidth = 0, decodedHeight = 0;
    uint8_t* rgba = StbDecodeRgba(data, size, decodedWidth, decodedHeight);
    if (!rgba) return false;
    const bool ok =
        uint64_t(decodedWidth) == width && uint64_t(decodedHeight) == height && Allocate(out, width, height);
    if (ok) std::memcpy(Bytes(out), rgba, out.pixels.size() * 4);
    StbFree(rgba);
    return ok;
}

bool DecodeStbBytes(const uint8_t* data, size_t size, Decoded& out) {
    int width = 0, height = 0;
    if (!StbInfo(data, size, width, height)) return false;
    if (width < 1 || height < 1 || !AcceptableSize(uint64_t(width), uint64_t(height))) return false;
    return DecodeStbPixels(data, size, uint64_t(width), uint64_t(height), out);
}

// The size comes from the header: stb_image gives the height of a picture
// stored top row first as a negative number.
bool DecodeBmpBytes(const uint8_t* data, size_t size, Decoded& out) {
    BmpLayout layout;
    if (!ReadBmpLayout(data, size, layout) || !AcceptableSize(layout.width, layout.height)) return false;
    if (IsRunLengthBmp(layout))
        return Allocate(out, layout.width, layout.height) &&
               DecodeRunLengthBmp(data, size, layout, Bytes(out));
    return BmpPixelsComplete(data, size, layout) &&
           DecodeStbPixels(data, size, layout.width, layout.height, out);
}

// stb_image paints what the first frame leaves uncovered in the background
// colour, opaque and with red and blue swapped; with index 0 it leaves those
// pixels transparent, as browsers show them.
bool DecodeGifBytes(const uint8_t* data, size_t size, Decoded& out) {
    constexpr size_t kBackgroundIndex = 11;
    if (data[kBackgroundIndex] == 0) return DecodeStbBytes(data, size, out);
    std::vector<uint8_t> copy(data, data + size);
    copy[kBackgroundIndex] = 0;
    return DecodeStbBytes(copy.data(), copy.size(), out);
}

bool DecodeByContent(const uint8_t* data, size_t size, Decoded& out) {
    switch (DetectImageFormat(data, size)) {
    case ImageFormat::Png: return DecodePngBytes(data, size, out);
    case ImageFormat::Jpeg: return DecodeJpegBytes(data, size, out);
    case ImageFormat::Webp: return DecodeWebpBytes(data, size, out);
    case ImageFormat::Gif: return GifFirstFrameComplete(data, size) && DecodeGifBytes(data, size, out);
    case ImageFormat::Bmp: return DecodeBmpBytes(data, size, out);
    case ImageFormat::Unknown: break;
    }
    return false;
}

// ---- PNG at a fraction of its size --------------------------------------

// Source sheets may be larger than anything decoded in full, but their sums
// stay well inside 64 bits and a row inside one allocation.
constexpr uint64_t kMaxScaledSourcePixels = uint64_t{1} << 34;

struct BoxSums {
    std::vector<uint8_t> row;      // one source row, RGBA
    std::vector<uint64_t> sums;    // per output pixel: R*A, G*A, B*A, A
    std::vector<uint32_t> counts;  // per output pixel: source pixels summed
};

void EmitBoxRow(BoxSums& box, uint32_t* out, uint32_t outWidth) {
    for (uint32_t x = 0; x < outWidth; ++x) {
        const uint64_t* s = &box.sums[size_t(x) * 4];
        const uint64_t count = box.counts[x];
        uint8_t px[4] = {0, 0, 0, 0};
        if (s[3] > 0) {
            for (int c = 0; c < 3; ++c) px[c] = uint8_t((s[c] + s[3] / 2) / s[3]);
            px[3] = uint8_t((s[3] + count / 2) / count);
        }
        std::memcpy(&out[x], px, 4);
    }
    std::fill(box.sums.begin(), box.sums.end(), 0);
    std::fill(box.counts.begin(), box.counts.end(), 0);
}

bool PngReadScaledRows(PngDecoder& d, BoxSums& box, Decoded& out, uint32_t width, uint32_t height,
                       uint32_t factor) {
    if (setjmp(png_jmpbuf(d.png))) return false;
    const uint32_t outWidth = uint32_t(out.width);
    uint8_t* row = box.row.data();
    uint64_t* sums = box.sums.data();
    uint32_t* counts = box.counts.data();
    for (uint32_t y = 0; y < height; ++y) {
        png_read_row(d.png, row, nullptr);
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = row + size_t(x) * 4;
            uint64_t* s = sums + size_t(x / factor) * 4;
            const uint64_t a = p[3];
            s[0] += p[0] * a;
            s[1] += p[1] * a;
            s[2] += p[2] * a;
            s[3] += a;
            ++counts[x / factor];
        }
        if ((y + 1) % factor == 0 || y + 1 == height)
            EmitBoxRow(box, out.pixels.data() + size_t(y / factor) * outWidth, outWidth);
    }
    png_read_end(d.png, nullptr);
    return true;
}

} // namespace

bool DecodePngScaled(const uint8_t* data, size_t size, uint64_t maxPixels, ScaledImage& out) {
    if (DetectImageFormat(data, size) != ImageFormat::Png || maxPixels == 0) return false;
    PngDecoder d;
    uint32_t width = 0, height = 0;
    int passes = 1;
    if (!PngOpen(d, data, size, width, height, passes)) return false;
    // Interlaced passes can only be combined in a picture of full size.
    if (passes != 1 || uint64_t{width} * 4 > kMaxStride) return false;
    if (uint64_t{width} * height > kMaxScaledSourcePixels) return false;

    uint32_t factor = 1;
    const auto shown = [&](uint32_t f) { return uint64_t{(width + f - 1) / f} * ((height + f - 1) / f); };
    while (shown(factor) > maxPixels) ++factor;
    Decoded scaled;
    BoxSums box;
    const uint32_t outWidth = (width + factor - 1) / factor;
    try {
        box.row.resize(size_t(width) * 4);
        box.sums.assign(size_t(outWidth) * 4, 0);
        box.counts.assign(outWidth, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!Allocate(scaled, outWidth, (height + factor - 1) / factor)) return false;
    if (!PngReadScaledRows(d, box, scaled, width, height, factor)) return false;
    out.image.width = scaled.width;
    out.image.height = scaled.height;
    out.image.pixels = std::move(scaled.pixels);
    out.sourceWidth = int32_t(width);
    out.sourceHeight = int32_t(height);
    out.factor = int32_t(factor);
    return true;
}

bool Image::DecodePng(const uint8_t* data, size_t size, Image& out) {
    if (!data || size == 0) return false;
    try {
        Decoded decoded;
        if (!DecodeByContent(data, size, decoded)) return false;
        out.width = decoded.width;
        out.height = decoded.height;
        out.pixels = std::move(decoded.pixels);
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace qv::gfx
