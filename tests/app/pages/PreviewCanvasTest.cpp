/*
 * Renders a PreviewCanvas off screen and samples single pixels to tell which of its views is
 * drawn: the concept box, the loading mosaic, the fitted image or the empty view. Most tests use
 * an 800 x 600 canvas, so the sample points follow from fitting a ratio into that size. The canvas
 * moves from one view to another through SetAspectConcept, StartLoading, StopLoading and SetImage,
 * and the tests check which one wins. The last test also watches the decode counter of the shared
 * PictureCache.
 */
#include "app/pages/PreviewCanvas.h"

#include <cmath>
#include <limits>

#include <QImage>
#include <QMetaObject>
#include <QPixmap>
#include <QScreen>
#include <gtest/gtest.h>

#include "app/PictureCache.h"
#include "tests/app/GuiTestImages.h"

namespace qv::designer {
namespace {

const QColor kPastels[] = {QColor("#f6c9d6"), QColor("#c9e4f6"), QColor("#d6f6cf")};

// grab() paints the widget into a pixmap without a visible window. The tests use widget
// coordinates as image coordinates, which agree at a device pixel ratio of 1.
QImage Grab(PreviewCanvas& canvas) { return canvas.grab().toImage(); }

QColor At(const QImage& image, int x, int y) { return image.pixelColor(x, y); }

// Samples the centre of each cell of one mosaic row in an 800 x 600 canvas
// loading 1072 x 624: the box is 800 x 465.7 at y 67.1, 14 columns by 8 rows.
std::vector<int> MosaicRow(const QImage& image, int row) {
    const double top = (600 - 800 / (1072.0 / 624.0)) * 0.5;
    const double cellWidth = 800.0 / 14;
    const double cellHeight = (800 / (1072.0 / 624.0)) / 8;
    std::vector<int> indexes;
    for (int j = 0; j < 14; ++j) {
        // Cell centres stay clear of the borders between cells, where colours could blend, so an
        // exact match is possible. The first cell of row 0 is sampled at (28, 96).
        const QColor color = At(image, static_cast<int>(j * cellWidth + cellWidth / 2),
                                static_cast<int>(top + row * cellHeight + cellHeight / 2));
        // Stays -1 for a colour outside the palette, which matches no expected row.
        int index = -1;
        for (int k = 0; k < 3; ++k)
            if (color == kPastels[k]) index = k;
        indexes.push_back(index);
    }
    return indexes;
}

TEST(PreviewCanvasTest, ConceptBoxFillsTheFittedRatioAndLeavesTheRestUnpainted) {
    PreviewCanvas canvas(nullptr);
    canvas.resize(800, 600);
    canvas.SetAspectConcept(1072, 624);
    EXPECT_EQ(canvas.ConceptLabel(), "1072 × 624");
    const QImage image = Grab(canvas);
    EXPECT_EQ(At(image, 30, 300), QColor("#e6e2df"));
    EXPECT_EQ(At(image, 790, 150), QColor("#e6e2df"));
    // The box starts at y 67, so y 40 lies above it.
    EXPECT_NE(At(image, 400, 40), QColor("#e6e2df"));
    // Sides that are not positive fall back to 3 × 2.
    canvas.SetAspectConcept(0, -5);
    EXPECT_EQ(canvas.ConceptLabel(), "3 × 2");
}

TEST(PreviewCanvasTest, MosaicCellsFollowTheHashAndChangeWithTheIntegerPhase) {
    PreviewCanvas canvas(nullptr);
    canvas.resize(800, 600);
    canvas.StartLoading(1072, 624);
    const QImage first = Grab(canvas);
    EXPECT_EQ(At(first, 400, 30), QColor(Qt::white));
    EXPECT_EQ(MosaicRow(first, 0), (std::vector<int>{0, 0, 1, 2, 1, 0, 0, 0, 2, 2, 2, 1, 0, 2}));
    EXPECT_EQ(MosaicRow(first, 1), (std::vector<int>{2, 2, 2, 1, 1, 0, 1, 1, 2, 0, 1, 2, 1, 1}));
    // Ticks are sent by hand, which keeps the phase exact: the event loop is not run, so no timer
    // adds its own. Each tick adds 0.35, and the pattern depends on the whole part alone: two
    // ticks give 0.7 and the same cells, the third gives 1.05 and new ones.
    for (int tick = 0; tick < 2; ++tick) QMetaObject::invokeMethod(&canvas, "onAnimTick");
    EXPECT_EQ(MosaicRow(Grab(canvas), 0), MosaicRow(first, 0)); // phase 0.7, still t = 0
    QMetaObject::invokeMethod(&canvas, "onAnimTick");
    EXPECT_EQ(MosaicRow(Grab(canvas), 0), (std::vector<int>{2, 0, 2, 1, 2, 0, 0, 1, 0, 2, 0, 2, 0, 1}));
    // An image handed over while loading waits until the mosaic stops.
    EXPECT_TRUE(canvas.SetImage(test::EncodedPicture(40, 30, Qt::blue)));
    EXPECT_TRUE(canvas.IsLoading());
    canvas.StopLoading();
    EXPECT_FALSE(canvas.IsLoading());
}

bool IsPastel(const QColor& color) {
    return color == kPastels[0] || color == kPastels[1] || color == kPastels[2];
}

// Bounded at 100 heights per width, as the generation's frame is: an 800 x
// 600 canvas then shows a 6 px wide mosaic at x 397 for any taller size.
TEST(PreviewCanvasTest, MosaicOfAnyRatioIsBoundedAndDrawn) {
    const float kInf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        float w, h;
        int x;
        bool pastel;
    };
    // The first four ratios hit the bound: 600 high by 6 wide, so x 398 is inside and x 390 beside
    // it is white. Infinity over infinity is not a number, yet that case and the NaN width must
    // still draw a mosaic. An infinite width leaves no pastel at the centre.
    const Case kCases[] = {
        {"1 x 100000", 1, 1e5f, 398, true},        {"1 x 1000000", 1, 1e6f, 398, true},
        {"tiny width", 1e-30f, 1, 398, true},      {"infinite height", 1, kInf, 398, true},
        {"both infinite", kInf, kInf, 150, true},  {"infinite width", kInf, 1, 400, false},
        {"not a number", std::nanf(""), 2, 30, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        PreviewCanvas canvas(nullptr);
        canvas.resize(800, 600);
        canvas.StartLoading(c.w, c.h);
        const QImage image = Grab(canvas);
        EXPECT_EQ(IsPastel(At(image, c.x, 300)), c.pastel);
        if (c.x == 398) {
            EXPECT_EQ(At(image, 390, 300), QColor(Qt::white)) << "beside the tallest box";
        }
        canvas.StopLoading();
    }
}

TEST(PreviewCanvasTest, ImageIsFittedAndCentred) {
    PreviewCanvas canvas(nullptr);
    canvas.resize(800, 600);
    canvas.SetAspectConcept(3, 2);
    ASSERT_TRUE(canvas.SetImage(test::EncodedPicture(2000, 500, QColor(200, 10, 10))));
    const QImage image = Grab(canvas);
    // 2000 × 500 fits as 800 × 200, from y 200 to 400. The samples lie 5 px inside the edges and
    // 10 px beyond them.
    EXPECT_EQ(At(image, 5, 205), QColor(200, 10, 10));
    EXPECT_EQ(At(image, 795, 395), QColor(200, 10, 10));
    EXPECT_NE(At(image, 400, 190), QColor(200, 10, 10));
    EXPECT_NE(At(image, 400, 410), QColor(200, 10, 10));
}

TEST(PreviewCanvasTest, UndecodableBytesChangeNothingAndEmptyBytesDropTheImage) {
    PreviewCanvas canvas(nullptr);
    canvas.resize(800, 600);
    canvas.SetAspectConcept(3, 2);
    ASSERT_TRUE(canvas.SetImage(test::EncodedPicture(20, 20, Qt::green)));
    std::vector<uint8_t> damaged = test::EncodedPicture(20, 20, Qt::red);
    // Half of the encoded data is not enough to decode, so the call fails and the green picture
    // stays.
    damaged.resize(damaged.size() / 2);
    EXPECT_FALSE(canvas.SetImage(damaged));
    EXPECT_EQ(At(Grab(canvas), 400, 300), QColor(Qt::green));
    // Empty bytes return false just as damaged ones do, but here the image is dropped, so the
    // return value alone does not tell a caller whether the old picture is still there.
    EXPECT_FALSE(canvas.SetImage({}));
    EXPECT_FALSE(canvas.IsShowingImage());
    // The concept was replaced by the image, so the empty view model shows.
    EXPECT_NE(At(Grab(canvas), 400, 300), QColor("#e6e2df"));
}

TEST(PreviewCanvasTest, AHugePictureIsKeptAtTheScreensSizeAndDecodedOnce) {
    PreviewCanvas canvas(nullptr);
    canvas.resize(400, 300);
    const QScreen* screen = canvas.screen();
    ASSERT_NE(screen, nullptr);
    // The limit is in physical pixels: the screen's logical size times its pixel ratio.
    const QSize limit = (QSizeF(screen->size()) * screen->devicePixelRatio()).toSize();
    const auto bytes = test::EncodedPicture(limit.width() * 3, limit.height() * 2, QColor(200, 10, 10));
    // The cache is shared by the whole process, so pictures left by other tests are cleared, and
    // the counter is read as a difference instead of being taken to start at zero.
    PictureCache::Shared().Clear();
    const uint64_t before = PictureCache::Shared().Count().decodes;
    ASSERT_TRUE(canvas.SetImage(bytes));
    // The same bytes again must be served from the cache; a second decode would make the
    // difference 2.
    ASSERT_TRUE(canvas.SetImage(bytes));
    EXPECT_EQ(PictureCache::Shared().Count().decodes - before, 1u);
    EXPECT_LE(canvas.KeptImageSize().width(), limit.width());
    EXPECT_LE(canvas.KeptImageSize().height(), limit.height());
    EXPECT_EQ(canvas.grab().toImage().pixelColor(200, 150).rgb(), QColor(200, 10, 10).rgb());
}

} // namespace
} // namespace qv::designer
