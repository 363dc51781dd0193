/*
 * Turns a widget tree into a flat list of draw commands on the canvas. Layout must run before
 * Paint, which places shapes from bounds. Each Paint here appends its own commands first and its
 * children's after them, so children come later in the list than their parent. Knobs and sliders
 * read their parameter's value at paint time.
 */
#include "core/gui/Widget.h"

#include <algorithm>
#include <cmath>

namespace qv::gui {

namespace {

gfx::DrawCommand FillRect(const gfx::Rect& rect, gfx::Color color) {
    gfx::DrawCommand c;
    c.kind = gfx::DrawKind::FillRect;
    c.color = color;
    c.rect = rect;
    return c;
}

gfx::DrawCommand FillCircle(float left, float top, float diameter, gfx::Color color) {
    gfx::DrawCommand c;
    c.kind = gfx::DrawKind::FillCircle;
    c.color = color;
    c.rect = {left, top, diameter, diameter};
    return c;
}

} // namespace

// Children are deleted here, so each must come from new and sit in only one widget's list.
Widget::~Widget() {
    for (Widget* child : children) delete child;
}

void Widget::Layout(const gfx::Rect& rect) {
    bounds = rect;
    for (Widget* child : children) child->Layout(rect);
    dirty = false;
}

void Widget::PaintChildren(gfx::Canvas& canvas) const {
    for (const Widget* child : children) child->Paint(canvas);
}

// The pointer is only borrowed and may be null; a parameter must outlive its use in Paint.
void ParameterWidget::SetParameter(IParameter* p) {
    parameter = p;
    dirty = true;
}

Panel::Panel(gfx::Color color) : color(color) {}

void Panel::Paint(gfx::Canvas& canvas) const {
    canvas.commands.push_back(FillRect(bounds, color));
    PaintChildren(canvas);
}

Label::Label(const char* text, float fontSize, gfx::Color color)
    : text(text), fontSize(fontSize), color(color) {}

void Label::Paint(gfx::Canvas& canvas) const {
    gfx::DrawCommand c;
    c.kind = gfx::DrawKind::Text;
    c.color = color;
    // The text position lies one font size below the top edge, not on it.
    c.p0 = {bounds.x, bounds.y + fontSize};
    c.fontSize = fontSize;
    c.text = text;
    canvas.commands.push_back(std::move(c));
    PaintChildren(canvas);
}

Button::Button(gfx::Color color) : color(color) {}

void Button::Paint(gfx::Canvas& canvas) const {
    canvas.commands.push_back(FillRect(bounds, color));
    PaintChildren(canvas);
}

Knob::Knob(gfx::Color color, gfx::Color indicatorColor)
    : color(color), indicatorColor(indicatorColor) {}

void Knob::Paint(gfx::Canvas& canvas) const {
    const float w = bounds.width;
    const float h = bounds.height;
    const float r = std::min(w, h) * 0.5f;
    const float cx = bounds.x + w * 0.5f;
    const float cy = bounds.y + h * 0.5f;
    canvas.commands.push_back(FillCircle(cx - r, cy - r, 2.0f * r, color));

    // The value sweeps 270 degrees clockwise (y grows downwards) from the
    // lower left through straight up to the lower right.
    float cosA = -0.70710677f;
    // Cosine and sine of 135 degrees, the angle for value 0, used when no parameter is set.
    float sinA = 0.70710677f;
    if (parameter) {
        const float v = parameter->GetNormalized();
        // Value 0 gives 0.75 pi, 0.5 gives 1.5 pi (straight up) and 1 gives 2.25 pi.
        const float a = (0.75f + 1.5f * v) * 3.1415927f;
        cosA = std::cos(a);
        sinA = std::sin(a);
    }
    const float d = r * 0.25f;
    // The dot's centre lies 0.7 r out and its radius is 0.25 r, so it reaches 0.95 r and stays
    // inside the knob.
    const float px = cx + 0.7f * r * cosA;
    const float py = cy + 0.7f * r * sinA;
    canvas.commands.push_back(FillCircle(px - d, py - d, 2.0f * d, indicatorColor));
    PaintChildren(canvas);
}

Slider::Slider(float top, float bottom, gfx::Color trackColor, gfx::Color thumbColor)
    : top(top), bottom(bottom), trackColor(trackColor), thumbColor(thumbColor) {}

void Slider::Paint(gfx::Canvas& canvas) const {
    canvas.commands.push_back(FillRect(bounds, trackColor));
    const float v = parameter ? parameter->GetNormalized() : 0.0f;
    // The fill runs from t down to top + bounds.height. With top 10, bottom 110, height 100 and
    // value 0.25, t is 85 and the fill is 25 high.
    const float t = bottom - (bottom - top) * v;
    canvas.commands.push_back(
        FillRect({bounds.x, t, bounds.width, top + bounds.height - t}, thumbColor));
    PaintChildren(canvas);
}

} // namespace qv::gui
