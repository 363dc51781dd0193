#include <algorithm>
#include <cmath>
#include <string>

#include <cairo.h>

#include "core/gfx/Canvas.h"

namespace qv::gfx {

namespace {

constexpr double kPi = 3.14159265358979323846;

void SetColor(cairo_t* cr, const Color& c) {
    cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0);
}

void AddColorStop(cairo_pattern_t* pattern, double offset, const Color& c) {
    cairo_pattern_add_color_stop_rgba(pattern, offset, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0);
}

// A width of zero or less is a hairline: one device pixel whatever the matrix.
void SetStrokeWidth(cairo_t* cr, float width) {
    if (width > 0.0f) {
        cairo_set_line_width(cr, width);
        return;
    }
    double dx = 1.0, dy = 0.0;
    cairo_device_to_user_distance(cr, &dx, &dy);
    cairo_set_line_width(cr, std::hypot(dx, dy));
}

Rect Normalized(const Rect& r) {
    const float left = std::min(r.x, r.x + r.width);
    const float top = std::min(r.y, r.y + r.height);
    return {left, top, std::abs(r.width), std::abs(r.height)};
}

void FillRoundRect(cairo_t* cr, const Rect& rect, float radius) {
    const Rect r = Normalized(rect);
    // Radii that do not fit are shrunk to fit; none at all is a plain rectangle.
    const double rad = std::min({double(radius), r.width * 0.5, r.height * 0.5});
    if (!(rad > 0.0)) {
        cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    } else {
        const double left = r.x, top = r.y, right = double(r.x) + r.width, bottom = double(r.y) + r.height;
        cairo_new_sub_path(cr);
        cairo_arc(cr, right - rad, top + rad, rad, -kPi / 2, 0);
        cairo_arc(cr, right - rad, bottom - rad, rad, 0, kPi / 2);
        cairo_arc(cr, left + rad, bottom - rad, rad, kPi / 2, kPi);
        cairo_arc(cr, left + rad, top + rad, rad, kPi, 3 * kPi / 2);
        cairo_close_path(cr);
    }
    cairo_fill(cr);
}

void FillGradient(cairo_t* cr, const DrawCommand& c) {
    cairo_pattern_t* pattern = nullptr;
    // Points closer than this give no usable direction, and every point then
    // lies beyond the end stop.
    constexpr float kDegenerate = 1.0f / 32768;
    if (std::hypot(c.p1.x - c.p0.x, c.p1.y - c.p0.y) <= kDegenerate) {
        pattern = cairo_pattern_create_rgba(c.color2.r / 255.0, c.color2.g / 255.0, c.color2.b / 255.0,
                                            c.color2.a / 255.0);
    } else {
        pattern = cairo_pattern_create_linear(c.p0.x, c.p0.y, c.p1.x, c.p1.y);
        AddColorStop(pattern, 0.0, c.color);
        AddColorStop(pattern, 1.0, c.color2);
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    }
    cairo_set_source(cr, pattern);
    cairo_pattern_destroy(pattern);
    const Rect r = Normalized(c.rect);
    cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    cairo_fill(cr);
}

// Length of a valid UTF-8 sequence starting at s, or 0.
size_t Utf8SequenceLength(const unsigned char* s) {
    const unsigned char b = s[0];
    if (b < 0x80) return 1;
    size_t n = 0;
    unsigned min = 0;
    if ((b & 0xE0) == 0xC0) n = 2, min = 0x80;
    else if ((b & 0xF0) == 0xE0) n = 3, min = 0x800;
    else if ((b & 0xF8) == 0xF0) n = 4, min = 0x10000;
    else return 0;
    unsigned cp = b & (0x7F >> n);
    for (size_t i = 1; i < n; ++i) {
        if ((s[i] & 0xC0) != 0x80) return 0;
        cp = cp << 6 | (s[i] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

// cairo puts the whole context into a lasting error state on malformed
// UTF-8, so malformed bytes are drawn as U+FFFD instead.
std::string ValidUtf8(const char* text) {
    std::string out;
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    while (*s) {
        const size_t n = Utf8SequenceLength(s);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            ++s;
        } else {
            out.append(reinterpret_cast<const char*>(s), n);
            s += n;
        }
    }
    return out;
}

void DrawText(cairo_t* cr, const DrawCommand& c) {
    // A size of zero makes a singular font matrix, which cairo treats as an
    // error of the context; such text has no glyphs to show anyway.
    if (!c.text || !(c.fontSize > 0.0f) || !std::isfinite(c.fontSize)) return;
    SetColor(cr, c.color);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, c.fontSize);
    cairo_move_to(cr, c.p0.x, c.p0.y);
    const std::string text = ValidUtf8(c.text);
    cairo_show_text(cr, text.c_str());
    cairo_new_path(cr);
}

void DrawPath(cairo_t* cr, const DrawCommand& c) {
    if (c.points.size() < 2) return;
    cairo_move_to(cr, c.points[0].x, c.points[0].y);
    for (size_t i = 1; i < c.points.size(); ++i) cairo_line_to(cr, c.points[i].x, c.points[i].y);
    if (c.closed) cairo_close_path(cr);
    SetColor(cr, c.color);
    if (c.fill) {
        cairo_fill(cr);
        return;
    }
    SetStrokeWidth(cr, c.strokeWidth);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

void Draw(cairo_t* cr, const DrawCommand& c) {
    switch (c.kind) {
    case DrawKind::FillRect:
        SetColor(cr, c.color);
        cairo_rectangle(cr, c.rect.x, c.rect.y, c.rect.width, c.rect.height);
        cairo_fill(cr);
        break;
    case DrawKind::FillRoundRect:
        SetColor(cr, c.color);
        FillRoundRect(cr, c.rect, c.radius);
        break;
    case DrawKind::FillCircle: {
        // The height moves the centre but never changes the radius.
        const double radius = c.rect.width * 0.5;
        if (!(radius > 0.0)) break;
        SetColor(cr, c.color);
        cairo_new_sub_path(cr);
        cairo_arc(cr, c.rect.x + c.rect.width * 0.5, c.rect.y + c.rect.height * 0.5, radius, 0, 2 * kPi);
        cairo_fill(cr);
        break;
    }
    case DrawKind::Line:
        SetColor(cr, c.color);
        SetStrokeWidth(cr, c.strokeWidth);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_move_to(cr, c.p0.x, c.p0.y);
        cairo_line_to(cr, c.p1.x, c.p1.y);
        cairo_stroke(cr);
        break;
    case DrawKind::LinearGradient:
        FillGradient(cr, c);
        break;
    case DrawKind::Text:
        DrawText(cr, c);
        break;
    case DrawKind::Path:
        DrawPath(cr, c);
        break;
    default:
        break;
    }
}

} // namespace

bool ReplayToCairo(const Canvas& canvas, cairo_t* cr) {
    if (!cr || cairo_status(cr) != CAIRO_STATUS_SUCCESS) return false;
    for (const DrawCommand& c : canvas.commands) {
        // Every command starts from a clean paint: nothing of the previous
        // one, of the caller's dash or of a path the caller left open carries
        // over.
        cairo_new_path(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        cairo_set_dash(cr, nullptr, 0, 0.0);
        try {
            Draw(cr, c);
        } catch (...) {
            return false;
        }
        if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) return false;
    }
    return true;
}

} // namespace qv::gfx
