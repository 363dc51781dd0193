/*
 * Replays short command lists into small in-memory cairo surfaces and checks single pixels of the
 * result. Command and Rectangle build draw commands, a Canvas holds them in order, ReplayToCairo
 * draws them, and Target supplies a white surface and reads it back. Where an exact colour is
 * expected, the sample point lies clear of the shape's edges, so smoothing does not disturb it.
 */
#include <gtest/gtest.h>

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include "core/gfx/Canvas.h"

namespace {

using qv::gfx::Canvas;
using qv::gfx::Color;
using qv::gfx::DrawCommand;
using qv::gfx::DrawKind;

constexpr Color kRed{255, 0, 0, 255};
constexpr Color kBlue{0, 0, 255, 255};
constexpr Color kBlack{0, 0, 0, 255};

// A white ARGB image surface with its context; pixels read back as 0xAARRGGBB.
class Target {
public:
    // cr_ is made from surface_, so surface_ must stay declared first: members are initialised in
    // the order of declaration.
    Target(int width = 64, int height = 64)
        : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)), cr_(cairo_create(surface_)) {
        cairo_set_source_rgb(cr_, 1, 1, 1);
        cairo_paint(cr_);
    }
    ~Target() {
        cairo_destroy(cr_);
        cairo_surface_destroy(surface_);
    }
    cairo_t* cr() { return cr_; }
    uint32_t At(int x, int y) {
        // cairo may hold back drawing until flushed, so direct reads of the pixel memory need this
        // first.
        cairo_surface_flush(surface_);
        // The stride counts bytes, so the step is taken on the byte pointer before the cast to
        // 32-bit pixels.
        const auto* row = cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
        return reinterpret_cast<const uint32_t*>(row)[x];
    }
    bool IsWhite(int x, int y) { return At(x, y) == 0xFFFFFFFFu; }
    // Looks at the lowest byte, blue, so red counts as dark just as black does. x1 and y1 are not
    // included.
    int DarkIn(int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if ((At(x, y) & 0xFF) < 96) ++n;
        return n;
    }

private:
    cairo_surface_t* surface_;
    cairo_t* cr_;
};

DrawCommand Command(DrawKind kind, Color color) {
    DrawCommand c;
    c.kind = kind;
    c.color = color;
    return c;
}

DrawCommand Rectangle(float x, float y, float w, float h, Color color) {
    DrawCommand c = Command(DrawKind::FillRect, color);
    c.rect = {x, y, w, h};
    return c;
}

// cairo and fontconfig keep font caches until told to let go; without this
// the leak checker reports them at exit.
class ReleaseFontCaches : public ::testing::Environment {
public:
    void TearDown() override {
        // cairo goes first, as its cached fonts still hold fontconfig objects. No context or
        // surface may be alive by now.
        cairo_debug_reset_static_data();
        FcFini();
    }
};

// Registered while globals are set up, before the tests run; gtest owns the object and deletes it.
const auto* const kReleaseFontCaches = ::testing::AddGlobalTestEnvironment(new ReleaseFontCaches);

} // namespace

TEST(CairoReplayTest, NullOrBrokenContextFailsAndEmptyCanvasSucceeds) {
    Canvas canvas;
    canvas.commands.push_back(Rectangle(0, 0, 10, 10, kRed));
    EXPECT_FALSE(qv::gfx::ReplayToCairo(canvas, nullptr));

    // A negative size gives a surface in an error state, and cairo_create then returns a context
    // in an error state, not null. Both still need destroying.
    cairo_surface_t* bad = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, -1, -1);
    cairo_t* broken = cairo_create(bad);
    EXPECT_FALSE(qv::gfx::ReplayToCairo(canvas, broken));
    cairo_destroy(broken);
    cairo_surface_destroy(bad);

    Target target;
    EXPECT_TRUE(qv::gfx::ReplayToCairo(Canvas{}, target.cr()));
    EXPECT_TRUE(target.IsWhite(5, 5));
}

TEST(CairoReplayTest, CircleIsCentredOnRectWithRadiusHalfWidth) {
    Target target;
    Canvas canvas;
    DrawCommand c = Command(DrawKind::FillCircle, kRed);
    c.rect = {10, 20, 40, 10};
    canvas.commands.push_back(c);
    ASSERT_TRUE(qv::gfx::ReplayToCairo(canvas, target.cr()));
    EXPECT_EQ(target.At(30, 25), 0xFFFF0000u);
    // Radius 20 around (30, 25): the height of 10 does not flatten it.
    EXPECT_EQ(target.At(30, 43), 0xFFFF0000u);
    EXPECT_EQ(target.At(30, 7), 0xFFFF0000u);
    EXPECT_EQ(target.At(11, 25), 0xFFFF0000u);
    EXPECT_TRUE(target.IsWhite(30, 46));
    EXPECT_TRUE(target.IsWhite(30, 3));
    EXPECT_TRUE(target.IsWhite(8, 25));
    EXPECT_TRUE(target.IsWhite(14, 10)); // inside the box, outside the circle
}

TEST(CairoReplayTest, GradientWithNegativeWidthFillsNormalisedArea) {
    Target target;
    Canvas canvas;
    DrawCommand c = Command(DrawKind::LinearGradient, kRed);
    c.color2 = kBlue;
    // Runs from x 50 back to 10, so the filled area is x 10 to 50 and y 10 to 30.
    c.rect = {50, 10, -40, 20};
    c.p0 = {10, 0};
    c.p1 = {50, 0};
    canvas.commands.push_back(c);
    ASSERT_TRUE(qv::gfx::ReplayToCairo(canvas, target.cr()));
    EXPECT_TRUE(target.IsWhite(8, 20));
    EXPECT_TRUE(target.IsWhite(52, 20));
    EXPECT_TRUE(target.IsWhite(30, 8));
    EXPECT_TRUE(target.IsWhite(30, 31));
    // Pixel centres count: at x 11.5 the blend is 1.5 / 40, about 4 percent blue; at 30.5 it is
    // about 51 percent, so red is near 124.
    const uint32_t left = target.At(11, 20), right = target.At(49, 20), middle = target.At(30, 20);
    EXPECT_GT((left >> 16) & 0xFF, 0xE0u);
    EXPECT_LT(left & 0xFF, 0x20u);
    EXPECT_GT(right & 0xFF, 0xE0u);
    EXPECT_LT((right >> 16) & 0xFF, 0x20u);
    EXPECT_NEAR(double((middle >> 16) & 0xFF), 128.0, 12.0);
}

TEST(CairoReplayTest, SkippedCommandsDoNotStopTheOnesAfterThem) {
    Target target;
    Canvas canvas;
    canvas.commands.push_back(Command(DrawKind::Text, kBlack)); // null text
    DrawCommand onePoint = Command(DrawKind::Path, kBlack);
    onePoint.points = {{20, 20}};
    onePoint.strokeWidth = 10;
    canvas.commands.push_back(onePoint);
    canvas.commands.push_back(Command(DrawKind(9), kBlack));
    DrawCommand badText = Command(DrawKind::Text, kBlack);
    // Not valid UTF-8: 0xC3 needs a continuation byte and 0xFF never occurs. Handed to cairo as it
    // is, it would put the context into an error state, and later drawing would be lost.
    badText.text = "\xC3(\xFF";
    badText.p0 = {2, 60};
    canvas.commands.push_back(badText);
    canvas.commands.push_back(Rectangle(40, 40, 10, 10, kRed));
    ASSERT_TRUE(qv::gfx::ReplayToCairo(canvas, target.cr()));
    EXPECT_EQ(cairo_status(target.cr()), CAIRO_STATUS_SUCCESS);
    // Stops above row 38 because the red rectangle from row 40 would count as dark.
    EXPECT_EQ(target.DarkIn(0, 0, 64, 38), 0);
    EXPECT_EQ(target.At(45, 45), 0xFFFF0000u);
}

TEST(CairoReplayTest, TextDrawsOnItsBaseline) {
    Target target(96, 48);
    Canvas canvas;
    DrawCommand c = Command(DrawKind::Text, kBlack);
    c.text = "Gain";
    c.p0 = {4, 30};
    c.fontSize = 20;
    canvas.commands.push_back(c);
    ASSERT_TRUE(qv::gfx::ReplayToCairo(canvas, target.cr()));
    // The baseline is at 30 and "Gain" has no descender, so the ink lies above it. Were p0 the top
    // corner, letters would show below row 38.
    EXPECT_GT(target.DarkIn(4, 16, 90, 31), 20);
    EXPECT_EQ(target.DarkIn(0, 0, 96, 8), 0);
    EXPECT_EQ(target.DarkIn(0, 38, 96, 48), 0);
}

TEST(CairoReplayTest, PathStrokesSegmentsAndClosesOnRequest) {
    // An open L from (10, 50) up to (10, 10) and across to (50, 10); closing
    // adds the diagonal back to the start.
    for (const bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "closed" : "open");
        Target target;
        Canvas canvas;
        DrawCommand c = Command(DrawKind::Path, kBlack);
        c.points = {{10, 50}, {10, 10}, {50, 10}};
        c.strokeWidth = 4;
        c.closed = closed;
        canvas.commands.push_back(c);
        ASSERT_TRUE(qv::gfx::ReplayToCairo(canvas, target.cr()));
        EXPECT_EQ(target.At(10, 30), 0xFF000000u);
        EXPECT_EQ(target.At(30, 10), 0xFF000000u);
        // The closing line is x + y = 60. No part of pixel (30, 30) is further than 1.41 from it,
        // within half the stroke width of 2, so it turns fully black.
        EXPECT_EQ(target.At(30, 30) == 0xFF000000u, closed);
        EXPECT_TRUE(target.IsWhite(30, 40)); // never filled
    }
}

TEST(CairoReplayTest, CallerMatrixAppliesButNotItsDash) {
    Target target;
    cairo_translate(target.cr(), 20, 0);
    const double dash[] = {2, 8};
    cairo_set_dash(target.cr(), dash, 2, 0);
    Canvas canvas;
    canvas.commands.push_back(Rectangle(0, 0, 10, 10, kRed));
    DrawCommand round = Command(DrawKind::FillRoundRect, kBlue);
    round.rect = {0, 30, 30, 20};
    round.radius = 50; // shrinks to fit
    canvas.commands.push_back(round);
    DrawCommand line = Command(DrawKind::Line, kBlack);
    line.p0 = {0, 58};
    line.p1 = {40, 58};
    line.strokeWidth = 4;
    canvas.commands.push_back(line);
    ASSERT_TRUE(qv::gfx::ReplayToCairo(canvas, target.cr()));
    EXPECT_EQ(target.At(25, 5), 0xFFFF0000u);
    EXPECT_TRUE(target.IsWhite(5, 5));
    EXPECT_EQ(target.At(35, 40), 0xFF0000FFu);
    // Height 20 limits the radius to 10; this pixel lies about 12 from the corner's centre at (30,
    // 40).
    EXPECT_TRUE(target.IsWhite(21, 31)); // the rounded corner
    // The line starts at x 20 after the shift, so x 26 is 6 along it, in the gap from 2 to 10.
    EXPECT_EQ(target.At(26, 58), 0xFF000000u); // a gap of the caller's dash
}
