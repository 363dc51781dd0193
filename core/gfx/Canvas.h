#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// cairo's own declaration, repeated so that this header pulls in no graphics
// library; only the replay source includes cairo.
struct _cairo;
typedef struct _cairo cairo_t;

namespace qv::gfx {

// Straight (not premultiplied) 8-bit channels; a 255 is opaque.
struct Color {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;
};

struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

struct Point {
    float x = 0.0f;
    float y = 0.0f;
};

// One element per pixel, row by row; the bytes of an element are R, G, B, A
// in memory order, not premultiplied.
struct Image {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;

    // Decodes PNG, JPEG, WebP, GIF (first frame) and BMP, chosen by content.
    // On any failure returns false and leaves out as it was. Defined in the
    // qv_gfx_codecs library, so only code that decodes links the codecs.
    static bool DecodePng(const uint8_t* data, size_t size, Image& out);
};

// The most pixels a picture is decoded to in full; larger ones come from a
// decompression bomb rather than a panel.
inline constexpr uint64_t kMaxPicturePixels = 100'000'000;

// A picture decoded at a whole fraction of its size: each pixel is the
// alpha-weighted mean of a factor x factor box of the source, boxes at the
// right and bottom edges cut short.
struct ScaledImage {
    Image image;
    int32_t sourceWidth = 0;
    int32_t sourceHeight = 0;
    int32_t factor = 1;
};

// Decodes a non-interlaced PNG into at most maxPixels pixels, holding one
// source row at a time, so sheets far above kMaxPicturePixels can be shown.
// Defined in qv_gfx_codecs. On failure returns false and leaves out as it was.
bool DecodePngScaled(const uint8_t* data, size_t size, uint64_t maxPixels, ScaledImage& out);

struct Surface {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;

    // Sets every pixel to color, replacing it without blending.
    void Clear(const Color& color);
};

enum class DrawKind : uint8_t {
    FillRect = 0,
    FillRoundRect = 1,
    FillCircle = 2,
    Line = 3,
    LinearGradient = 4,
    Text = 5,
    Path = 6,
};

struct DrawCommand {
    DrawKind kind = DrawKind::FillRect;
    Color color;
    Rect rect;
    Point p0;
    Point p1;
    float strokeWidth = 1.0f;
    float radius = 0.0f;
    Color color2;
    float fontSize = 12.0f;
    // Borrowed: the producer keeps the characters alive while the canvas is used.
    const char* text = nullptr;
    std::vector<Point> points;
    bool closed = false;
    bool fill = false;
};

// A display list in painting order. It owns its records, not the characters
// their text fields point at.
struct Canvas {
    std::vector<DrawCommand> commands;
};

// Draws every command onto a caller-owned cairo context, under the context's
// own matrix and clip. False for a null context or when cairo reports an
// error; what was drawn before stays drawn. Defined in qv_gfx_cairo.
bool ReplayToCairo(const Canvas& canvas, cairo_t* cr);

} // namespace qv::gfx
