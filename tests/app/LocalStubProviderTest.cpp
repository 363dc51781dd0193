#include "app/LocalStubProvider.h"

#include <QImage>
#include <gtest/gtest.h>

#include "app/ShellInternal.h"

namespace qv::designer {
namespace {

QImage Decode(const std::vector<uint8_t>& bytes) {
    QImage image;
    image.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "PNG");
    return image;
}

TEST(LocalStubProviderTest, DrawsThePlaceholderPanelAtTheRequestedSize) {
    LocalStubProvider stub;
    EXPECT_STREQ(stub.Name(), "local-stub");
    qv::ai::GenerationRequest request;
    request.prompt = "a warm compressor";
    request.model = "openai/gpt-image-2";
    request.width = 400;
    request.height = 200;
    auto result = stub.Generate(request);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.value.model, "openai/gpt-image-2");
    const QImage image = Decode(result.value.png);
    ASSERT_EQ(image.size(), QSize(400, 200));
    EXPECT_EQ(image.pixelColor(5, 5), QColor(43, 43, 48));
    EXPECT_EQ(image.pixelColor(60, 40), QColor(138, 127, 214));
    EXPECT_EQ(image.pixelColor(100, 100), QColor(255, 209, 102));
    EXPECT_EQ(image.pixelColor(200, 100), QColor(255, 209, 102));
    EXPECT_EQ(image.pixelColor(150, 100), QColor(138, 127, 214));
}

TEST(LocalStubProviderTest, SizesAreHeldWithin64DefaultAnd2048) {
    struct Case {
        int width;
        int height;
        QSize size;
    };
    constexpr Case kCases[] = {{0, -3, {64, 64}}, {5000, 10, {2048, 10}}};
    LocalStubProvider stub;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.width);
        qv::ai::GenerationRequest request;
        request.prompt = "x";
        request.width = c.width;
        request.height = c.height;
        EXPECT_EQ(Decode(stub.Generate(request).value.png).size(), c.size);
    }
    qv::ai::GenerationRequest empty;
    auto refused = stub.Generate(empty);
    ASSERT_FALSE(refused.ok);
    EXPECT_EQ(refused.error.message, "empty prompt");
}

TEST(RatioDecoderTest, GivesABlankFrame360WideOfTheChosenAspect) {
    struct Case {
        float width;
        float height;
        int rows;
    };
    constexpr Case kCases[] = {{3, 2, 240}, {1072, 624, 209}, {0, -1, 240}, {1, 1e9f, 36000}, {1e9f, 1, 1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.height);
        auto frame = RatioDecoder(c.width, c.height)({0xde, 0xad});
        ASSERT_TRUE(frame.ok);
        EXPECT_EQ(frame.value.width, 360);
        EXPECT_EQ(frame.value.height, c.rows);
        EXPECT_EQ(frame.value.pixels.size(), static_cast<size_t>(360 * c.rows));
        EXPECT_EQ(frame.value.pixels.front(), 0u);
    }
}

TEST(SanitizedStemTest, TrimsDefaultsAndReplacesRunsOutsideTheSafeSet) {
    struct Case {
        const char* name;
        const char* stem;
    };
    constexpr Case kCases[] = {{" My Synth! ", "My_Synth_"}, {"   ", "Untitled"}, {"!!!", "_"}, {"Pad.v2-x", "Pad.v2-x"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SanitizedStem(c.name), c.stem);
    }
}

} // namespace
} // namespace qv::designer
