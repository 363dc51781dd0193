/*
 * Turns raw pixel arrays into complete PNG, JPEG, WebP and BMP files held in byte vectors, for use
 * as decoder input. The PNG and JPEG entry points only choose a layout and pass it to one shared
 * writer each, WritePng and EncodeJpegSamples; WebP and plain BMP call their libraries directly,
 * and the run-length BMP is put together by hand. No state lives on between calls: a library
 * either appends to a local vector through a callback or fills a buffer of its own, which is
 * copied out and then released. Callers must pass arrays that match the given size, because row
 * offsets are computed from it.
 */
#include "ImageEncoders.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <png.h>
#include <webp/encode.h>
#include <webp/mux.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace qv::gfx::testing {

namespace {

// libpng hands over the file piece by piece; the io pointer is the vector given to
// png_set_write_fn, so the pieces join up in order.
void PngWrite(png_structp png, png_bytep data, size_t n) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

void PngFlush(png_structp) {}

// Overwrites four bytes in place, lowest first: 0x01020304 is stored as 04 03 02 01. The vector
// must already reach at + 4, since nothing is appended.
void PutLe32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) out[at + i] = uint8_t(value >> (8 * i));
}

// One picture may arrive in many calls, so this must append and not replace.
void AppendBytes(void* context, void* data, int n) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    auto* bytes = static_cast<uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + n);
}

std::vector<uint8_t> WritePng(const std::vector<uint8_t>& rows, int width, int height, int colorType, int bitDepth,
                              bool interlaced, const std::vector<uint8_t>& palette, const std::vector<uint8_t>& trns) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // A libpng error in the calls below jumps back to this point, and a fixture that cannot be
    // made ends the whole test program.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::abort();
    }
    png_set_write_fn(png, &out, PngWrite, PngFlush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), bitDepth, colorType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty())
        png_set_PLTE(png, info, reinterpret_cast<png_const_colorp>(palette.data()), int(palette.size() / 3));
    if (!trns.empty()) {
        png_color_16 gray{};
        // libpng takes a transparent grey as one number, so the two bytes are joined high byte
        // first: 01 02 gives 0x0102, or 258.
        gray.gray = trns.size() == 2 ? png_uint_16(trns[0] << 8 | trns[1]) : 0;
        // With a palette, trns is a list of alpha values counted from the first entry; otherwise
        // the count is 0 and the key colour goes in through the last argument.
        png_set_tRNS(png, info, trns.data(), colorType == PNG_COLOR_TYPE_PALETTE ? int(trns.size()) : 0,
                     colorType == PNG_COLOR_TYPE_PALETTE ? nullptr : &gray);
    }
    png_write_info(png, info);
    // Gives 7 for Adam7 and 1 otherwise. Each pass needs all the full rows again, and libpng picks
    // out the pixels that belong to it.
    const int passes = png_set_interlace_handling(png);
    // Taking the row length from the data suits any bit depth: 24 bytes in 2 rows give 12 each.
    // height must not be 0.
    const size_t stride = rows.size() / size_t(height);
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < height; ++y) png_write_row(png, rows.data() + size_t(y) * stride);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// 4:4:4 sampling in every layout, so that small pictures keep their colours.
std::vector<uint8_t> EncodeJpegSamples(const std::vector<uint8_t>& samples, int width, int height, int components,
                                       int quality, bool progressive) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    // The sign tells CMYK from RGBA, as both have four samples per pixel: -4 gives 4 input
    // components read as CMYK.
    cinfo.input_components = components < 0 ? -components : components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : components < 0 ? JCS_CMYK : JCS_EXT_RGBA;
    // The defaults are derived from in_color_space, so that comes first. They also fill
    // num_components and comp_info, and would undo the quality, sampling and progression set below
    // if called later.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    for (int i = 0; i < cinfo.num_components; ++i) {
        cinfo.comp_info[i].h_samp_factor = 1;
        cinfo.comp_info[i].v_samp_factor = 1;
    }
    if (progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    const size_t stride = size_t(width) * size_t(cinfo.input_components);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(samples.data() + size_t(cinfo.next_scanline) * stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    // Only finishing writes out the last bytes and stores the final address and length in buffer
    // and size.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<uint8_t> out(buffer, buffer + size);
    // jpeg_mem_dest got this memory from malloc and leaves it to the caller, even after the
    // compressor is destroyed.
    std::free(buffer);
    return out;
}

} // namespace

std::vector<uint8_t> EncodePng(const std::vector<uint8_t>& rgba, int width, int height, bool interlaced) {
    return WritePng(rgba, width, height, PNG_COLOR_TYPE_RGBA, 8, interlaced, {}, {});
}

std::vector<uint8_t> EncodePngRaw(const std::vector<uint8_t>& rows, int width, int height, int colorType, int bitDepth,
                                  const std::vector<uint8_t>& palette, const std::vector<uint8_t>& trns) {
    return WritePng(rows, width, height, colorType, bitDepth, false, palette, trns);
}

std::vector<uint8_t> EncodeJpegComponents(const std::vector<uint8_t>& samples, int width, int height, int components) {
    return EncodeJpegSamples(samples, width, height, components, 100, false);
}

std::vector<uint8_t> EncodeAnimatedWebp(const std::vector<uint8_t>& first, const std::vector<uint8_t>& second,
                                        int width, int height) {
    WebPAnimEncoderOptions options;
    WebPAnimEncoderOptionsInit(&options);
    WebPAnimEncoder* encoder = WebPAnimEncoderNew(width, height, &options);
    WebPConfig config;
    WebPConfigInit(&config);
    config.lossless = 1;
    int timestamp = 0;
    for (const auto* frame : {&first, &second}) {
        WebPPicture picture;
        WebPPictureInit(&picture);
        // Makes the import fill the ARGB plane, which lossless coding works from, and not convert
        // to YUV.
        picture.use_argb = 1;
        picture.width = width;
        picture.height = height;
        WebPPictureImportRGBA(&picture, frame->data(), width * 4);
        WebPAnimEncoderAdd(encoder, &picture, timestamp, &config);
        WebPPictureFree(&picture);
        timestamp += 100;
    }
    // A null frame closes the animation. Its time, 200, ends the second frame, which began at 100,
    // so both frames last 100 ms.
    WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr);
    WebPData data;
    WebPDataInit(&data);
    WebPAnimEncoderAssemble(encoder, &data);
    WebPAnimEncoderDelete(encoder);
    std::vector<uint8_t> out(data.bytes, data.bytes + data.size);
    WebPDataClear(&data);
    return out;
}

std::vector<uint8_t> EncodeJpeg(const std::vector<uint8_t>& rgba, int width, int height, int quality,
                                bool progressive) {
    return EncodeJpegSamples(rgba, width, height, 4, quality, progressive);
}

std::vector<uint8_t> EncodeWebpLossless(const std::vector<uint8_t>& rgba, int width, int height) {
    uint8_t* buffer = nullptr;
    // The library's default settings may change the colour of fully transparent pixels, so compare
    // only the alpha of those. A result of 0 means failure and gives an empty vector.
    const size_t size = WebPEncodeLosslessRGBA(rgba.data(), width, height, width * 4, &buffer);
    std::vector<uint8_t> out(buffer, buffer + size);
    WebPFree(buffer);
    return out;
}

std::vector<uint8_t> EncodeBmp(const std::vector<uint8_t>& rgba, int width, int height, int channels,
                               bool topDown) {
    std::vector<uint8_t> samples;
    for (size_t i = 0; i < rgba.size(); i += 4) samples.insert(samples.end(), &rgba[i], &rgba[i] + channels);
    std::vector<uint8_t> out;
    stbi_write_bmp_to_func(AppendBytes, &out, width, height, channels, samples.data());
    if (topDown) {
        // The start of the pixels is stored from byte 10 on; its low two bytes are enough for the
        // short headers written here.
        const size_t offset = size_t(out[10]) | size_t(out[11]) << 8;
        // BMP rows are padded to a multiple of four bytes: 3 pixels of 3 bytes make 9, stored as
        // 12.
        const size_t stride = (size_t(width) * size_t(channels) + 3) / 4 * 4;
        // The reversal reads from this copy, because writing the top rows first would destroy the
        // bottom rows still to be read.
        std::vector<uint8_t> rows(out.begin() + long(offset), out.end());
        for (int y = 0; y < height; ++y)
            std::memcpy(&out[offset + size_t(y) * stride], &rows[size_t(height - 1 - y) * stride], stride);
        PutLe32(out, 22, uint32_t(-height));
    }
    return out;
}

std::vector<uint8_t> WrapRunLengthBmp(int bits, int width, int height, const std::vector<uint8_t>& palette,
                                      const std::vector<uint8_t>& stream, bool topDown) {
    const uint32_t colors = uint32_t(palette.size() / 3);
    // File header, info header, then four bytes per colour: a palette of 6 bytes is 2 colours, so
    // the stream starts at 62.
    const uint32_t offset = 14 + 40 + colors * 4;
    std::vector<uint8_t> out(offset);
    out[0] = 'B';
    out[1] = 'M';
    PutLe32(out, 2, offset + uint32_t(stream.size()));
    PutLe32(out, 10, offset);
    PutLe32(out, 14, 40);
    PutLe32(out, 18, uint32_t(width));
    PutLe32(out, 22, uint32_t(topDown ? -height : height));
    out[26] = 1;
    out[28] = uint8_t(bits);
    // The compression field is 1 for RLE8 and 2 for RLE4.
    PutLe32(out, 30, bits == 8 ? 1 : 2);
    PutLe32(out, 34, uint32_t(stream.size()));
    PutLe32(out, 46, colors);
    for (uint32_t i = 0; i < colors; ++i) {
        // BMP palette entries run blue, green, red; the fourth byte keeps the zero the vector was
        // created with.
        out[54 + i * 4] = palette[i * 3 + 2];
        out[54 + i * 4 + 1] = palette[i * 3 + 1];
        out[54 + i * 4 + 2] = palette[i * 3];
    }
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

} // namespace qv::gfx::testing
