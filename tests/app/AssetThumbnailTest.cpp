/*
 * Renders asset thumbnails off screen and samples single pixels to check how each kind of item is
 * drawn. The sample points are fixed positions in a 72 by 72 tile with a one-pixel border, so a
 * change to the tile's size or layout means choosing them again. The tool tip and the fixed widget
 * size are checked without painting.
 */
#include "app/library/AssetThumbnail.h"

#include <QImage>
#include <gtest/gtest.h>

#include "tests/app/PrintQString.h"
#include "tests/app/ShownText.h"

namespace qv::designer {
namespace {

constexpr QRgb kDark = 0xff202020;
constexpr QRgb kBorder = 0xff505050;

// Grabbing renders the widget without showing it. The conversion gives all images one pixel
// format, so the colours compare exactly, alpha included.
QImage Paint(int kind, uint32_t background, uint32_t foreground, const char* text = "") {
    ViewItem item;
    item.kind = kind;
    item.background = background;
    item.foreground = foreground;
    item.text = text;
    AssetThumbnail thumbnail(item);
    return thumbnail.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

TEST(AssetThumbnailTest, KnobIsABlueDiscWithAWhiteRimInsideTheDarkTile) {
    const QImage image = Paint(4, 0xff0000ff, 0xffffffff, "Gain");
    ASSERT_EQ(image.size(), QSize(72, 72));
    EXPECT_EQ(image.pixel(0, 0), kBorder);
    EXPECT_EQ(image.pixel(71, 71), kBorder);
    EXPECT_EQ(image.pixel(70, 36), kDark);
    EXPECT_EQ(image.pixel(4, 4), kDark);
    EXPECT_EQ(image.pixel(10, 10), kDark) << "outside the disc, inside the inner square";
    EXPECT_EQ(image.pixel(36, 36), 0xff0000ff);
    // The rim is sampled 28 pixels straight above the centre at (36, 36).
    EXPECT_EQ(image.pixel(36, 8), 0xffffffff);
}

TEST(AssetThumbnailTest, EachKindFillsTheInnerSquareItsOwnWay) {
    struct Case {
        const char* name;
        int kind;
        uint32_t background;
        QRgb left;  // at (12, 36), in the left half of the inner square
        QRgb right; // at (60, 36)
    };
    // Two points are enough to tell the kinds apart: the slider shows the foreground on the left
    // and the background on the right. A background with alpha 0 leaves the dark tile visible.
    constexpr Case kCases[] = {
        {"panel", 0, 0xff00ff00, 0xff00ff00, 0xff00ff00},
        {"label without text", 1, 0xff00ff00, 0xff00ff00, 0xff00ff00},
        {"slider", 2, 0xff00ff00, 0xffff0000, 0xff00ff00},
        {"image: nothing inside", 5, 0xff00ff00, kDark, kDark},
        {"transparent background", 0, 0x0000ff00, kDark, kDark},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const QImage image = Paint(c.kind, c.background, 0xffff0000);
        EXPECT_EQ(image.pixel(12, 36), c.left);
        EXPECT_EQ(image.pixel(60, 36), c.right);
        EXPECT_EQ(image.pixel(0, 36), kBorder);
    }
}

TEST(AssetThumbnailTest, TextIsTheToolTipAndFixesTheSize) {
    ViewItem item;
    item.kind = 3;
    item.text = "Bypass";
    AssetThumbnail thumbnail(item);
    EXPECT_EQ(thumbnail.toolTip(), "Bypass");
    EXPECT_EQ(thumbnail.minimumSize(), QSize(72, 72));
    EXPECT_EQ(thumbnail.maximumSize(), QSize(72, 72));
    item.text = "";
    EXPECT_TRUE(AssetThumbnail(item).toolTip().isEmpty());
    // Text that looks like markup must reach the user literally, with its tags and `&amp;`
    // unchanged.
    item.text = "<b>Drive</b> &amp; Tone";
    EXPECT_EQ(test::ShownText(AssetThumbnail(item).toolTip()), QString("<b>Drive</b> &amp; Tone"));
}

} // namespace
} // namespace qv::designer
