/*
 * Checks widgets by the draw commands they leave in a Canvas, so no window or renderer is needed.
 * The usual path is to build a widget, give it bounds with Layout, bind a ValueParameter where it
 * has one, call Paint and compare the kinds, places and colours of the commands. The tree tests
 * add the order in which parents and children paint, and who deletes what: a parent its children,
 * but a control not its parameter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/gui/Widget.h"

namespace {

using qv::gfx::Canvas;
using qv::gfx::Color;
using qv::gfx::DrawCommand;
using qv::gfx::DrawKind;
using qv::gfx::Rect;

constexpr Color kBody{10, 20, 30, 255};
constexpr Color kDot{200, 100, 50, 255};

void ExpectRect(const Rect& r, float x, float y, float w, float h) {
    EXPECT_FLOAT_EQ(r.x, x);
    EXPECT_FLOAT_EQ(r.y, y);
    EXPECT_FLOAT_EQ(r.width, w);
    EXPECT_FLOAT_EQ(r.height, h);
}

// Centre and radius of a circle as the replay draws it.
void ExpectCircle(const DrawCommand& c, float cx, float cy, float radius) {
    // The command stores a circle as its bounding box, hence the halves below. A failed ASSERT
    // leaves only this helper; the calling test goes on.
    ASSERT_EQ(c.kind, DrawKind::FillCircle);
    EXPECT_NEAR(c.rect.x + c.rect.width * 0.5f, cx, 1e-4f);
    EXPECT_NEAR(c.rect.y + c.rect.height * 0.5f, cy, 1e-4f);
    EXPECT_NEAR(c.rect.width * 0.5f, radius, 1e-4f);
}

// Counts destructor runs in an int that the test owns, which must outlive the widgets that refer
// to it.
struct Counted : qv::gui::Panel {
    explicit Counted(int& count) : Panel({}), count(count) {}
    ~Counted() override { ++count; }
    int& count;
};

} // namespace

TEST(ValueParameterTest, ClampsIntoUnitRangeAndKeepsNaN) {
    struct Case { const char* name; float in; float stored; };
    const Case cases[] = {{"below", -0.25f, 0.0f}, {"above", 1.5f, 1.0f}, {"inside", 0.3f, 0.3f}};
    qv::gui::ValueParameter p;
    EXPECT_FLOAT_EQ(p.GetNormalized(), 0.5f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        p.SetNormalized(c.in);
        EXPECT_FLOAT_EQ(p.GetNormalized(), c.stored);
    }
    // NaN needs its own check, as it compares unequal even to itself and would fail
    // EXPECT_FLOAT_EQ.
    p.SetNormalized(std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(std::isnan(p.GetNormalized()));
}

TEST(KnobTest, BodyFillsShorterSideAndDotFollowsValue) {
    qv::gui::Knob knob(kBody, kDot);
    knob.Layout({0, 0, 100, 40});
    // The shorter side, 40, sets the radius to 20, and the circle is centred in the 100 x 40
    // bounds, so its box starts at x = 30.
    const float r = 20, cx = 50, cy = 20;

    Canvas unbound;
    knob.Paint(unbound);
    ASSERT_EQ(unbound.commands.size(), 2u);
    ExpectCircle(unbound.commands[0], cx, cy, r);
    ExpectRect(unbound.commands[0].rect, 30, 0, 40, 40);
    EXPECT_EQ(unbound.commands[0].color.r, kBody.r);
    // Without a parameter the dot sits where value 0 puts it, at the lower left. It lies 0.7 x 20
    // = 14 from the centre, so about 9.9 left and 9.9 down, at (40.1, 29.9), with radius 5.
    ExpectCircle(unbound.commands[1], cx - 0.7f * r * 0.70710677f, cy + 0.7f * r * 0.70710677f,
                 r * 0.25f);
    EXPECT_EQ(unbound.commands[1].color.r, kDot.r);

    struct Case { const char* name; float value; float dx; float dy; };
    // y grows downwards, so -1 is straight up: 0.5 puts the dot at (50, 6). From 0 to 1 it sweeps
    // three quarters of a turn, over the top to the lower right.
    const Case cases[] = {{"zero", 0.0f, -0.70710677f, 0.70710677f},
                          {"half points up", 0.5f, 0.0f, -1.0f},
                          {"one", 1.0f, 0.70710677f, 0.70710677f}};
    qv::gui::ValueParameter p;
    knob.SetParameter(&p);
    EXPECT_TRUE(knob.dirty);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The knob is bound once and the parameter changes afterwards, so Paint has to read the
        // value afresh each time.
        p.SetNormalized(c.value);
        Canvas canvas;
        knob.Paint(canvas);
        ASSERT_EQ(canvas.commands.size(), 2u);
        ExpectCircle(canvas.commands[1], cx + 0.7f * r * c.dx, cy + 0.7f * r * c.dy, r * 0.25f);
    }
}

TEST(KnobTest, UnlaidKnobDrawsZeroCirclesAtOrigin) {
    qv::gui::Knob knob(kBody, kDot);
    Canvas canvas;
    knob.Paint(canvas);
    ASSERT_EQ(canvas.commands.size(), 2u);
    ExpectCircle(canvas.commands[0], 0, 0, 0);
    ExpectCircle(canvas.commands[1], 0, 0, 0);
}

TEST(SliderTest, ThumbRisesFromBottomToValue) {
    // 10 and 110 are also the top and bottom edges of the bounds laid out below.
    qv::gui::Slider slider(10, 110, kBody, kDot);
    slider.Layout({0, 10, 20, 100});
    qv::gui::ValueParameter p;
    p.SetNormalized(0.25f);

    Canvas unbound;
    slider.Paint(unbound);
    ASSERT_EQ(unbound.commands.size(), 2u);
    // An unbound slider still issues its thumb command, with no height, at the bottom edge.
    ExpectRect(unbound.commands[1].rect, 0, 110, 20, 0);

    slider.SetParameter(&p);
    Canvas canvas;
    slider.Paint(canvas);
    ASSERT_EQ(canvas.commands.size(), 2u);
    EXPECT_EQ(canvas.commands[0].kind, DrawKind::FillRect);
    ExpectRect(canvas.commands[0].rect, 0, 10, 20, 100);
    EXPECT_EQ(canvas.commands[0].color.r, kBody.r);
    // A quarter of the 100 high track is 25, and the thumb ends at 110, so it starts at 85.
    ExpectRect(canvas.commands[1].rect, 0, 85, 20, 25);
    EXPECT_EQ(canvas.commands[1].color.r, kDot.r);
}

TEST(LabelTest, TextSitsOnBaselineBelowTopAndBorrowsPointer) {
    const char* text = "Gain";
    qv::gui::Label label(text, 12, kDot);
    label.Layout({5, 7, 80, 20});
    Canvas canvas;
    label.Paint(canvas);
    ASSERT_EQ(canvas.commands.size(), 1u);
    const auto& c = canvas.commands[0];
    EXPECT_EQ(c.kind, DrawKind::Text);
    // Between two char pointers EXPECT_EQ compares addresses, not characters.
    EXPECT_EQ(c.text, text);
    EXPECT_FLOAT_EQ(c.p0.x, 5);
    // The baseline is the top of the bounds plus the font size: 7 + 12 = 19.
    EXPECT_FLOAT_EQ(c.p0.y, 19);
    EXPECT_FLOAT_EQ(c.fontSize, 12);
    ExpectRect(c.rect, 0, 0, 0, 0);
}

TEST(WidgetTreeTest, LayoutSpreadsBoundsAndPaintKeepsTreeOrder) {
    auto* root = new qv::gui::Panel({1, 2, 3, 255});
    auto* knobA = new qv::gui::Knob(kBody, kDot);
    auto* knobB = new qv::gui::Knob(kBody, kDot);
    auto* button = new qv::gui::Button({9, 9, 9, 255});
    root->children = {knobA, knobB};
    knobB->children.push_back(button);

    root->Layout({0, 0, 400, 300});
    for (const qv::gui::Widget* w : {static_cast<qv::gui::Widget*>(root), static_cast<qv::gui::Widget*>(knobA),
                                     static_cast<qv::gui::Widget*>(knobB), static_cast<qv::gui::Widget*>(button)}) {
        // Layout gives each child the full bounds of its parent, down to the button inside a knob.
        ExpectRect(w->bounds, 0, 0, 400, 300);
        EXPECT_FALSE(w->dirty);
    }

    Canvas canvas;
    // One command is already there, so the test shows that Paint appends and does not clear the
    // list.
    canvas.commands.resize(1);
    root->Paint(canvas);
    // After the command already present come the root, body and dot of knobA, body and dot of
    // knobB, then its button: a parent paints before its children, and a subtree is finished
    // before the next sibling starts.
    const DrawKind expected[] = {DrawKind::FillRect,   DrawKind::FillRect,   DrawKind::FillCircle,
                                 DrawKind::FillCircle, DrawKind::FillCircle, DrawKind::FillCircle,
                                 DrawKind::FillRect};
    ASSERT_EQ(canvas.commands.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(canvas.commands[i].kind, expected[i]) << i;
    EXPECT_EQ(canvas.commands[6].color.r, 9);
    delete root;
}

TEST(WidgetTreeTest, DestroyingRootReleasesSubtreeButNotParameter) {
    int destroyed = 0;
    qv::gui::ValueParameter p;
    {
        // Widgets go on the heap because deleting a parent deletes its children.
        auto* root = new Counted(destroyed);
        auto* child = new Counted(destroyed);
        auto* knob = new qv::gui::Knob(kBody, kDot);
        knob->SetParameter(&p);
        child->children.push_back(new Counted(destroyed));
        root->children = {child, knob};
        delete root;
    }
    // The root, its child and its grandchild count; the knob is a plain Knob and does not.
    EXPECT_EQ(destroyed, 3);
    // The parameter lives on the stack and must still work once the knob bound to it is gone.
    p.SetNormalized(0.75f);
    EXPECT_FLOAT_EQ(p.GetNormalized(), 0.75f);
}
