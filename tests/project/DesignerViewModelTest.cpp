#include "project/DesignerViewModel.h"

#include <gtest/gtest.h>

#include "tests/project/DesignerTestFolder.h"

namespace qv::designer {
namespace {

QvuNode Node(int32_t kind, float x, float y, float w, float h, int32_t parameterIndex = -1) {
    QvuNode node;
    node.kind = kind;
    node.x = x;
    node.y = y;
    node.w = w;
    node.h = h;
    node.parameterIndex = parameterIndex;
    return node;
}

// Root at (10, 20) with a group holding a label, a bound knob, a bound slider,
// an image, a bound label and a node of unknown kind with a child of its own.
QvuTree NestedTree() {
    QvuTree tree;
    tree.root = Node(QvuNode::Panel, 10, 20, 400, 300);
    QvuNode group = Node(QvuNode::Panel, 5, 5, 200, 100);
    group.background = 0xFF336699u;
    QvuNode title = Node(QvuNode::Label, 1, 1, 80, 20, 0);
    title.text = "Title \"A\"";
    title.fontSize = 14.5f;
    group.children.push_back(title);
    QvuNode knob = Node(QvuNode::Knob, 24, 24, 64, 64, 0);
    knob.text = "Gain";
    group.children.push_back(knob);
    tree.root.children.push_back(group);
    tree.root.children.push_back(Node(QvuNode::Slider, 250, 10, 20, 120, 1));
    tree.root.children.push_back(Node(QvuNode::Image, 0.5f, 0.25f, 30, 30));
    QvuNode odd = Node(7, 300, 200, 50, 50);
    odd.children.push_back(Node(QvuNode::Button, 2, 3, 10, 10));
    tree.root.children.push_back(odd);
    return tree;
}

TEST(DesignerViewModelTest, NestedTreeMatchesGolden) {
    const DesignerViewModel model = DesignerViewModel::BuildFromQvu(NestedTree());
    EXPECT_EQ(model.ToJson().Dump(true), testing::ReadFile(testing::DataFile("view-model-nested.json")));
}

TEST(DesignerViewModelTest, ItemsAreFlatInPreOrderWithAbsolutePositions) {
    const DesignerViewModel model = DesignerViewModel::BuildFromQvu(NestedTree());
    struct Expected { int32_t parentId; int32_t kind; float x; float y; int32_t depth; };
    constexpr Expected kItems[] = {
        {-1, 0, 10, 20, 0},   // root
        {0, 0, 15, 25, 1},    // group
        {1, 1, 16, 26, 2},    // title
        {1, 4, 39, 49, 2},    // knob
        {0, 2, 260, 30, 1},   // slider
        {0, 0, 10.5f, 20.25f, 1}, // image becomes a panel
        {0, 0, 310, 220, 1},  // unknown kind becomes a panel
        {6, 3, 312, 223, 2},  // and its child is still listed
    };
    ASSERT_EQ(model.items.size(), std::size(kItems));
    for (size_t i = 0; i < model.items.size(); ++i) {
        SCOPED_TRACE(i);
        const ViewItem& item = model.items[i];
        EXPECT_EQ(item.id, static_cast<int32_t>(i));
        EXPECT_EQ(item.parentId, kItems[i].parentId);
        EXPECT_EQ(item.kind, kItems[i].kind);
        EXPECT_FLOAT_EQ(item.x, kItems[i].x);
        EXPECT_FLOAT_EQ(item.y, kItems[i].y);
        EXPECT_EQ(item.depth, kItems[i].depth);
    }
    // The bound label keeps its index but only sliders, buttons and knobs count.
    EXPECT_EQ(model.items[2].parameterIndex, 0);
    EXPECT_EQ(model.boundCount, 2);
    EXPECT_EQ(model.width, 400.0f);
    EXPECT_EQ(model.height, 300.0f);
}

TEST(DesignerViewModelTest, BoundRootIsCounted) {
    QvuTree tree;
    tree.root = Node(QvuNode::Knob, 0, 0, 64, 64, 0);
    const DesignerViewModel model = DesignerViewModel::BuildFromQvu(tree);
    ASSERT_EQ(model.items.size(), 1u);
    EXPECT_EQ(model.boundCount, 1);
    EXPECT_EQ(model.items[0].parentId, -1);
}

TEST(DesignerViewModelTest, EmptyModelWritesHeaderOnly) {
    EXPECT_EQ(DesignerViewModel{}.ToJson().Dump(false),
              "{\"version\":1,\"width\":0,\"height\":0,\"boundCount\":0,\"items\":[]}");
}

} // namespace
} // namespace qv::designer
