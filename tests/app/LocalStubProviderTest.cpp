/*
 * Has LocalStubProvider draw pictures and checks their size, the colour of chosen pixels and the
 * model name that comes back. The returned PNG bytes are decoded again, so the tests see what a
 * caller would get.
 */
#include "app/LocalStubProvider.h"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

#include "app/QtConvert.h"

namespace qv::designer {
namespace {

QImage Draw(int width, int height, const char* model = "") {
    qv::ai::GenerationRequest request;
    request.prompt = "a warm compressor";
    request.model = model;
    request.width = width;
    request.height = height;
    auto result = LocalStubProvider().Generate(request);
    // Not an ASSERT, because those can only be used in functions that return void.
    EXPECT_TRUE(result.ok) << result.error.message;
    return QImage::fromData(ToQt(result.value.png), "PNG");
}

// Colours can be compared exactly because PNG is lossless.
const QColor kOutside(43, 43, 48);
const QColor kPanel(138, 127, 214);
const QColor kCircle(255, 209, 102);

TEST(LocalStubProviderTest, SidesOutOfRangeAreClamped) {
    struct Case {
        int width, height, drawnWidth, drawnHeight;
    };
    // Zero and negative sides become 64 and sides above 2048 become 2048, but 1 stays 1, so 64 is
    // a fallback and not a minimum.
    constexpr Case kCases[] = {{0, 5000, 64, 2048}, {-3, 1, 64, 1}, {2048, 2049, 2048, 2048}, {300, 200, 300, 200}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const QImage image = Draw(c.width, c.height);
        EXPECT_EQ(image.width(), c.drawnWidth);
        EXPECT_EQ(image.height(), c.drawnHeight);
    }
}

TEST(LocalStubProviderTest, PanelHoldsThreeCirclesOnItsMiddleLine) {
    const QImage image = Draw(300, 200);
    // Fatal, as a null image has no pixels to read.
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixelColor(5, 5), kOutside);
    EXPECT_EQ(image.pixelColor(30, 30), kPanel);
    // Radius 0.07 * 200 = 14 around x = 75, 150 and 225 on y = 100.
    for (const int x : {75, 150, 225}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(image.pixelColor(x, 100), kCircle);
        // A distance of 12 lies inside the radius of 14 and 16 lies outside it. The gap of 2
        // pixels on either side avoids the edge, where smoothing could mix the colours.
        EXPECT_EQ(image.pixelColor(x - 12, 100), kCircle);
        EXPECT_EQ(image.pixelColor(x + 12, 100), kCircle);
        EXPECT_EQ(image.pixelColor(x, 100 - 12), kCircle);
        EXPECT_EQ(image.pixelColor(x - 16, 100), kPanel);
        EXPECT_EQ(image.pixelColor(x + 16, 100), kPanel);
        EXPECT_EQ(image.pixelColor(x, 100 + 16), kPanel);
    }
}

TEST(LocalStubProviderTest, ResultCarriesTheRequestedModelAndEmptyPromptFails) {
    qv::ai::GenerationRequest request;
    request.prompt = "synth";
    request.model = "openai/gpt-image-2";
    request.width = 10;
    request.height = 10;
    LocalStubProvider stub;
    EXPECT_STREQ(stub.Name(), "local-stub");
    auto drawn = stub.Generate(request);
    ASSERT_TRUE(drawn.ok);
    EXPECT_EQ(drawn.value.model, "openai/gpt-image-2");

    // The rest of the request is the one that just succeeded, so the empty prompt alone causes the
    // refusal.
    request.prompt.clear();
    auto refused = stub.Generate(request);
    ASSERT_FALSE(refused.ok);
    EXPECT_EQ(refused.error.message, "empty prompt");
}

} // namespace
} // namespace qv::designer
