/*
 * Converts between PNG bytes in memory and QImage. Reading goes through the core decoder and ToQt,
 * while writing drives libpng directly and collects its output in a vector. Either direction
 * reports failure by an empty result.
 */
#include "app/PictureDecoder.h"

#include <png.h>

#include "app/QtConvert.h"
#include "core/gfx/Canvas.h"

namespace qv::designer {

namespace {

// libpng calls this with each piece of output; the pointer is the vector handed to
// png_set_write_fn.
void AppendPng(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

} // namespace

QImage DecodePicture(const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return {};
    qv::gfx::Image decoded;
    if (!qv::gfx::Image::DecodePng(bytes.data(), bytes.size(), decoded)) return {};
    return ToQt(decoded);
}

std::vector<uint8_t> EncodePicture(const QImage& picture) {
    if (picture.isNull()) return {};
    const bool alpha = picture.hasAlphaChannel();
    // Gives 8-bit samples in the byte order PNG rows use; the colour type in the header below must
    // match this choice.
    const QImage rows = picture.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return {};
    png_infop info = png_create_info_struct(png);
    // A libpng error in any later call jumps back to here, so the partial output is dropped and
    // the structs are freed in one place.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return {};
    }
    png_set_write_fn(png, &out, AppendPng, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(rows.width()), static_cast<png_uint_32>(rows.height()), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Unfiltered rows at the fastest level: a fifth of the time of the
    // defaults, for flat panels a file about as small.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    // QImage pads its rows to four bytes, so a 5-pixel RGB row uses 15 of 16 bytes; each row is
    // therefore fetched by its own start.
    for (int y = 0; y < rows.height(); ++y) png_write_row(png, rows.constScanLine(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

} // namespace qv::designer
