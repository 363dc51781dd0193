/*
 * Feeds small QvuNode trees to a DesignerController and checks the widgets, bound count and
 * parameter list that come out. Each test calls SetQvu, then BuildWidgetTree, and only then reads
 * the results. Nodes reach their parameter by index, so several widgets can share one parameter
 * object. Painting into a gfx::Canvas records draw commands, which the tests inspect by position.
 */
#include <gtest/gtest.h>

#include "core/gfx/Canvas.h"
#include "core/gui/Widget.h"
#include "project/DesignerController.h"

namespace qv::designer {
namespace {

QvuNode Node(int32_t kind, int32_t parameterIndex = -1) {
    QvuNode node;
    node.kind = kind;
    node.parameterIndex = parameterIndex;
    return node;
}

// The root's kind and parameterIndex keep their QvuNode defaults; a test that needs others sets
// them on the returned tree.
QvuTree Root(std::initializer_list<QvuNode> children) {
    QvuTree tree;
    tree.root.w = 400;
    tree.root.h = 300;
    tree.root.children = children;
    return tree;
}

TEST(DesignerWidgetTreeTest, RootPanelOnly) {
    DesignerController controller;
    controller.SetQvu(Root({}));
    gui::Widget* root = controller.BuildWidgetTree();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(controller.BoundCount(), 0u);
    EXPECT_EQ(root->bounds.width, 400.0f);
    EXPECT_EQ(root->bounds.height, 300.0f);
    EXPECT_FALSE(root->dirty);

    gfx::Canvas canvas;
    root->Paint(canvas);
    ASSERT_EQ(canvas.commands.size(), 1u);
    const gfx::DrawCommand& fill = canvas.commands[0];
    EXPECT_EQ(fill.kind, gfx::DrawKind::FillRect);
    EXPECT_EQ(fill.color.r, 0x20);
    EXPECT_EQ(fill.color.g, 0x20);
    EXPECT_EQ(fill.color.b, 0x20);
    EXPECT_EQ(fill.color.a, 0xFF);
    EXPECT_EQ(fill.rect.width, 400.0f);
    EXPECT_EQ(fill.rect.height, 300.0f);
}

TEST(DesignerWidgetTreeTest, BindingAndCounting) {
    // rootChildren counts direct children only, while boundCount covers the whole tree. parameters
    // is the list size after the build, which is 1 even in the cases where nothing gets bound.
    struct Case {
        const char* name;
        QvuTree tree;
        size_t rootChildren;
        uint32_t boundCount;
        size_t parameters;
    };
    // Root and child both ask for index 0, yet the expected count is 1, because only the slider
    // binds.
    QvuTree knobRoot = Root({Node(QvuNode::Slider, 0)});
    knobRoot.root.kind = QvuNode::Knob;
    knobRoot.root.parameterIndex = 0;
    // The knob under kind 9 has a usable index, so a bound count of 0 shows that the children go
    // with their unknown parent.
    QvuNode unknown = Node(9);
    unknown.children.push_back(Node(QvuNode::Knob, 0));
    QvuNode group = Node(QvuNode::Panel);
    group.children.push_back(Node(QvuNode::Button, 1));
    // An index i that binds needs a list of at least i + 1 entries: index 2 gives 3.
    // kMaxParameters is an exclusive limit, so an index equal to it leaves the list at 1, and one
    // below it fills the list to kMaxParameters entries.
    const Case kCases[] = {
        {"root knob is a panel, never bound", knobRoot, 1, 1, 1},
        {"knob at index 2 grows the list", Root({Node(QvuNode::Knob, 2)}), 1, 1, 3},
        {"two sliders share a parameter", Root({Node(QvuNode::Slider, 0), Node(QvuNode::Slider, 0)}), 2, 2, 1},
        {"label, panel and image are never bound",
         Root({Node(QvuNode::Label, 0), Node(QvuNode::Panel, 0), Node(QvuNode::Image, 0)}), 3, 0, 1},
        {"unknown kind drops its branch", Root({unknown, Node(QvuNode::Knob, -1)}), 1, 0, 1},
        {"nested button is bound", Root({group}), 1, 1, 2},
        {"index at the bound stays unbound", Root({Node(QvuNode::Knob, DesignerController::kMaxParameters)}), 1, 0, 1},
        {"largest index is unbound", Root({Node(QvuNode::Knob, 2147483647)}), 1, 0, 1},
        {"index below the bound is bound",
         Root({Node(QvuNode::Knob, DesignerController::kMaxParameters - 1)}), 1, 1,
         static_cast<size_t>(DesignerController::kMaxParameters)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new controller for each case keeps a list grown by one case from changing the size
        // seen in the next.
        DesignerController controller;
        controller.SetQvu(c.tree);
        gui::Widget* root = controller.BuildWidgetTree();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->children.size(), c.rootChildren);
        EXPECT_EQ(controller.BoundCount(), c.boundCount);
        EXPECT_EQ(controller.Parameters().size(), c.parameters);
    }
}

TEST(DesignerWidgetTreeTest, SliderAndKnobPaintTheirParameters) {
    DesignerController controller;
    QvuNode slider = Node(QvuNode::Slider, 0);
    slider.y = 50;
    slider.h = 100;
    QvuNode knob = Node(QvuNode::Knob, 0);
    QvuNode label = Node(QvuNode::Label);
    label.text = "Title";
    label.fontSize = 14;
    controller.SetQvu(Root({slider, knob, label}));
    gui::Widget* root = controller.BuildWidgetTree();

    gfx::Canvas canvas;
    root->Paint(canvas);
    // Panel, slider track and thumb, knob body and dot, label text.
    ASSERT_EQ(canvas.commands.size(), 6u);
    const gfx::Rect& thumb = canvas.commands[2].rect;
    EXPECT_EQ(thumb.x, 0.0f);
    EXPECT_EQ(thumb.y, 100.0f);
    EXPECT_EQ(thumb.width, 400.0f);
    EXPECT_EQ(thumb.height, 250.0f);
    EXPECT_EQ(canvas.commands[5].kind, gfx::DrawKind::Text);
    EXPECT_EQ(canvas.commands[5].text, controller.Qvu().root.children[2].text.c_str());

    // The casts have no runtime check; they hold because children 0 and 1 were built from the
    // slider and knob nodes. Comparing pointers proves that both widgets share the one object at
    // index 0, not merely equal values.
    auto* sliderWidget = static_cast<gui::ParameterWidget*>(root->children[0]);
    auto* knobWidget = static_cast<gui::ParameterWidget*>(root->children[1]);
    EXPECT_EQ(sliderWidget->parameter, controller.Parameters()[0].get());
    EXPECT_EQ(knobWidget->parameter, controller.Parameters()[0].get());
}

TEST(DesignerWidgetTreeTest, RebuildKeepsParameterValues) {
    DesignerController controller;
    controller.SetQvu(Root({Node(QvuNode::Knob, 1), Node(QvuNode::Slider, 0), Node(QvuNode::Button, 0)}));
    controller.BuildWidgetTree();
    EXPECT_EQ(controller.BoundCount(), 3u);
    controller.Parameters()[1]->SetNormalized(0.8f);

    // The tree is edited in place, without another SetQvu. The next build counts afresh, giving 2
    // rather than 3 + 2, but keeps the parameter objects, so the 0.8 set on entry 1 survives.
    controller.Qvu().root.children.pop_back();
    controller.BuildWidgetTree();
    EXPECT_EQ(controller.BoundCount(), 2u);
    ASSERT_EQ(controller.Parameters().size(), 2u);
    EXPECT_EQ(controller.Parameters()[1]->GetNormalized(), 0.8f);
}

} // namespace
} // namespace qv::designer
