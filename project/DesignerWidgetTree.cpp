/*
 * Builds the widgets for the controller's interface tree and connects them to its value
 * parameters. BuildWidgetTree discards the previous widgets, makes the root panel, has BuildNode
 * add each subtree depth first, and lays out the finished tree. The parameter list is kept and
 * only grows here, so values survive a rebuild.
 */
#include "project/DesignerController.h"

namespace qv::designer {

namespace {

// The casts keep the low byte of each shift: 0xFF102030 is passed on as 0x10, 0x20, 0x30 and then
// 0xFF.
gfx::Color ToColor(uint32_t argb) {
    return gfx::Color{static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8), static_cast<uint8_t>(argb),
                      static_cast<uint8_t>(argb >> 24)};
}

} // namespace

// The controller keeps ownership, and the pointer holds until the tree is next dropped, by a
// rebuild or a call such as SetQvu. The root's own x and y are not used.
gui::Widget* DesignerController::BuildWidgetTree() {
    DropWidgetTree();
    const QvuNode& root = qvu.root;
    rootWidget = std::make_unique<gui::Panel>(ToColor(root.background));
    for (const QvuNode& child : root.children) BuildNode(child, rootWidget.get());
    rootWidget->Layout(gfx::Rect{0, 0, root.w, root.h});
    return rootWidget.get();
}

gui::Widget* DesignerController::BuildNode(const QvuNode& node, gui::Widget* parent) {
    std::unique_ptr<gui::Widget> widget;
    gui::ParameterWidget* bindable = nullptr;
    switch (node.kind) {
    case QvuNode::Panel:
    case QvuNode::Image: widget = std::make_unique<gui::Panel>(ToColor(node.background)); break;
    case QvuNode::Label: widget = std::make_unique<gui::Label>(node.text.c_str(), node.fontSize, ToColor(node.foreground)); break;
    case QvuNode::Slider: {
        auto slider = std::make_unique<gui::Slider>(node.y, node.y + node.h, ToColor(node.background),
                                                    ToColor(node.foreground));
        // Taken before the move, which leaves slider null; the widget stays at the same address.
        bindable = slider.get();
        widget = std::move(slider);
        break;
    }
    case QvuNode::Button: {
        auto button = std::make_unique<gui::Button>(ToColor(node.background));
        bindable = button.get();
        widget = std::move(button);
        break;
    }
    case QvuNode::Knob: {
        auto knob = std::make_unique<gui::Knob>(ToColor(node.background), ToColor(node.foreground));
        bindable = knob.get();
        widget = std::move(knob);
        break;
    }
    // A kind without a case gets no widget, and its children are not built either.
    default: return nullptr;
    }

    // An index at or above the bound is built unbound rather than growing
    // the parameter list to whatever a project file asks for.
    if (bindable != nullptr && node.parameterIndex >= 0 && node.parameterIndex < kMaxParameters) {
        const auto index = static_cast<size_t>(node.parameterIndex);
        while (parameters.size() <= index) parameters.push_back(std::make_unique<gui::ValueParameter>());
        // Each parameter is a separate allocation, so pointers given out earlier hold when the
        // list grows. Nodes with the same index share one parameter.
        bindable->SetParameter(parameters[index].get());
        ++boundCount;
    }

    for (const QvuNode& child : node.children) BuildNode(child, widget.get());

    // The parent owns its children from here on.
    if (parent != nullptr) parent->children.push_back(widget.get());
    return widget.release();
}

} // namespace qv::designer
