#pragma once

#include <cstdint>
#include <vector>

#include "core/gfx/Canvas.h"
#include "core/gui/Parameter.h"

namespace qv::gui {

// A node of the retained panel tree. A widget owns its children (destroying
// it destroys its subtree) but never its parameter or a label's text.
class Widget {
public:
    Widget() = default;
    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;
    virtual ~Widget();

    // Gives this widget and its whole subtree the same bounds, then clears
    // dirty once the children are laid out.
    virtual void Layout(const gfx::Rect& rect);
    // Appends this widget's commands, then paints the children in order.
    virtual void Paint(gfx::Canvas& canvas) const = 0;

    gfx::Rect bounds;
    std::vector<Widget*> children;
    bool dirty = true;

protected:
    void PaintChildren(gfx::Canvas& canvas) const;
};

class ParameterWidget : public Widget {
public:
    void SetParameter(IParameter* p);

    IParameter* parameter = nullptr;
};

class Panel : public Widget {
public:
    explicit Panel(gfx::Color color);
    ~Panel() override = default;
    void Paint(gfx::Canvas& canvas) const override;

    gfx::Color color;
};

class Label : public Widget {
public:
    Label(const char* text, float fontSize, gfx::Color color);
    ~Label() override = default;
    void Paint(gfx::Canvas& canvas) const override;

    const char* text = nullptr;
    float fontSize = 12.0f;
    gfx::Color color;
};

class Button : public ParameterWidget {
public:
    explicit Button(gfx::Color color);
    ~Button() override = default;
    void Paint(gfx::Canvas& canvas) const override;

    gfx::Color color;
    bool pressed = false;
};

class Knob : public ParameterWidget {
public:
    Knob(gfx::Color color, gfx::Color indicatorColor);
    ~Knob() override = default;
    void Paint(gfx::Canvas& canvas) const override;

    gfx::Color color;
    gfx::Color indicatorColor;
    float dragSensitivity = 0.005f;
    bool dragging = false;
    int64_t dragState = 0;
};

class Slider : public ParameterWidget {
public:
    // top and bottom: the vertical positions of the values 1 and 0.
    Slider(float top, float bottom, gfx::Color trackColor, gfx::Color thumbColor);
    ~Slider() override = default;
    void Paint(gfx::Canvas& canvas) const override;

    float top = 0.0f;
    float bottom = 0.0f;
    gfx::Color trackColor;
    gfx::Color thumbColor;
    bool dragging = false;
};

} // namespace qv::gui
