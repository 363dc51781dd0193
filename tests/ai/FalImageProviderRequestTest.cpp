/*
 * Checks the submit request that BuildRequest produces from a prompt, size, quality, model and
 * reference image. Nothing is sent: the fake client is there because the provider needs one, and
 * its script stays empty. The model name decides which members the body has, and the tables below
 * pin that choice along with the size, ratio label and data URL derived from the arguments. Whole
 * bodies are compared as text, single members after parsing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/FalImageProvider.h"
#include "core/Json.h"
#include "tests/ai/FakeHttpClient.h"
#include "tests/support/TestFiles.h"

namespace {

using qv::ai::FalImageProvider;
using qv::ai::FalProviderConfig;

// BuildRequest sends the prompt as given, so the framing is already part of this text. The inner
// quotes make the golden bodies cover JSON escaping.
constexpr const char* kFramed = "Dark \"vintage\" reverb, audio plugin front panel UI, knobs, faders and meters, "
                                "clean orthographic front view, centered layout, high detail";

FalProviderConfig Config(const char* model = "fal-ai/flux/dev") {
    FalProviderConfig config;
    config.apiKey = "test-key-123";
    config.modelId = model;
    config.baseUrl = "https://queue.fal.run";
    return config;
}

// Uses EXPECT because a gtest ASSERT can only return from a void function. After a parse failure
// the test goes on with whatever value the result holds.
qv::Json ParseBody(const qv::ai::HttpRequest& request) {
    auto parsed = qv::Json::Parse(request.body);
    EXPECT_TRUE(parsed.ok) << parsed.error.message;
    return parsed.value;
}

// Keeps the order in which the members are stored, so a comparison with a list checks their order
// as well as their presence.
std::vector<std::string> MemberNames(const qv::Json& object) {
    std::vector<std::string> names;
    for (const auto& member : object.members) names.push_back(member.first);
    return names;
}

} // namespace

TEST(FalImageProviderRequestTest, GoldenBodies) {
    qv::ai::testing::FakeHttpClient client;
    const FalImageProvider provider(Config("openai/gpt-image-2"), client);
    const std::vector<uint8_t> reference = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13};
    struct Case {
        const char* golden;
        int32_t width, height;
        const char* quality;
        const char* model;
        std::vector<uint8_t> reference;
        bool transparent;
    };
    // The empty model in the second row falls back to the configured openai/gpt-image-2, while the
    // other two rows override it. The three rows cover a ratio-based size, a fitted pixel size and
    // an attached reference.
    const Case cases[] = {
        {"fal-body-fixed-size-transparent.json", 1536, 1024, "high", "google/nano-banana-3", {}, true},
        {"fal-body-fitted-quality.json", 1920, 1080, "high", "", {}, true},
        {"fal-body-reference.json", 360, 240, "", "fal-ai/flux-pro/kontext", reference, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.golden);
        const auto request =
            provider.BuildRequest(kFramed, c.width, c.height, c.quality, c.model, c.reference, c.transparent);
        // The text is compared byte for byte, so a change in member order, spacing or escaping
        // fails here even if the JSON means the same.
        EXPECT_EQ(request.body, qv::test::Golden(QV_AI_TEST_DATA, c.golden));
    }
}

TEST(FalImageProviderRequestTest, AddressAndHeaders) {
    qv::ai::testing::FakeHttpClient client;
    FalProviderConfig config = Config("fal-ai/flux/dev");
    config.baseUrl = "https://queue.fal.run/";
    const FalImageProvider provider(config, client);
    const auto configured = provider.BuildRequest("p", 1024, 1024, "", "", {}, false);
    EXPECT_EQ(configured.method, "POST");
    // Base address and model id are joined with a slash and the base is not trimmed, so a base
    // ending in a slash yields two.
    EXPECT_EQ(configured.url, "https://queue.fal.run//fal-ai/flux/dev");
    ASSERT_EQ(configured.headers.size(), 2u);
    EXPECT_EQ(configured.headers[0].first, "Authorization");
    EXPECT_EQ(configured.headers[0].second, "Key test-key-123");
    EXPECT_EQ(configured.headers[1].first, "Content-Type");
    EXPECT_EQ(configured.headers[1].second, "application/json");
    EXPECT_EQ(configured.body,
              R"({"prompt":"p","output_format":"png","image_size":{"width":1024,"height":1024}})");
    EXPECT_TRUE(client.requests.empty());

    const auto named = provider.BuildRequest("p", 1024, 1024, "", "google/nano-banana-3-edit", {}, false);
    EXPECT_EQ(named.url, "https://queue.fal.run//google/nano-banana-3-edit");
}

TEST(FalImageProviderRequestTest, FamilyMembers) {
    qv::ai::testing::FakeHttpClient client;
    struct Case {
        const char* name;
        const char* configured;
        const char* model;
        bool transparent;
        std::vector<std::string> members;
    };
    // The nano-banana-3 names get aspect_ratio and resolution in place of image_size and quality.
    // The background member needs both the transparent flag and a model family that takes it, so
    // the first row lacks it for want of the flag and the last for its model. Families are matched
    // by prefix: the -mini and -pro names count, the capital G does not.
    const Case cases[] = {
        {"fixed size drops quality", "x/y", "google/nano-banana-3", false,
         {"prompt", "output_format", "aspect_ratio", "resolution"}},
        {"fixed size from the configured model", "google/nano-banana-3-pro", "", true,
         {"prompt", "output_format", "aspect_ratio", "resolution", "background"}},
        {"prefix is case-sensitive", "x/y", "Google/nano-banana-3", true,
         {"prompt", "output_format", "image_size", "quality"}},
        {"gpt-image-2 family gets a background", "x/y", "openai/gpt-image-2-mini", true,
         {"prompt", "output_format", "image_size", "quality", "background"}},
        {"other models never do", "x/y", "openai/gpt-image-1", true,
         {"prompt", "output_format", "image_size", "quality"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FalImageProvider provider(Config(c.configured), client);
        // Quality is passed in each row, so where it is absent from the members the model family
        // has dropped it.
        const auto body = ParseBody(provider.BuildRequest("p", 1024, 1024, "low", c.model, {}, c.transparent));
        EXPECT_EQ(MemberNames(body), c.members);
        if (const auto* background = body.Find("background")) {
            EXPECT_EQ(background->stringValue, "transparent");
        }
    }
}

TEST(FalImageProviderRequestTest, FittedSizes) {
    qv::ai::testing::FakeHttpClient client;
    const FalImageProvider provider(Config(), client);
    struct Case {
        int32_t width, height, sentWidth, sentHeight;
    };
    // Sent sides are multiples of 16 and at most 3840: 1080 / 16 is 67.5, which becomes 68 and so
    // 1088. Small requests grow, as 1 x 1 does to 816 x 816, and large ones shrink to at most
    // 8,294,400 pixels, which is both 2880 x 2880 and 3840 x 2160. The shape gives way at the
    // extremes: 8000 x 100 scaled to 3840 wide would be 48 high, but 176 is sent. The rows with
    // 2147483647 have a pixel count that does not fit in 32 bits.
    constexpr Case kCases[] = {
        {1024, 1024, 1024, 1024}, {1920, 1080, 1920, 1088}, {1000, 655, 1008, 656}, {360, 240, 992, 672},
        {1, 1, 816, 816},         {0, 0, 1024, 1024},       {0, 500, 1152, 576},    {8000, 100, 3840, 176},
        {3000, 4000, 2496, 3312}, {4096, 4096, 2880, 2880}, {7680, 4320, 3840, 2160},
        {-5, 2147483647, 176, 3840}, {2147483647, 2147483647, 2880, 2880},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const auto body = ParseBody(provider.BuildRequest("p", c.width, c.height, "", "", {}, false));
        const auto* size = body.Find("image_size");
        ASSERT_NE(size, nullptr);
        EXPECT_EQ(size->Find("width")->numberValue, c.sentWidth);
        EXPECT_EQ(size->Find("height")->numberValue, c.sentHeight);
    }
}

TEST(FalImageProviderRequestTest, RatioLabels) {
    qv::ai::testing::FakeHttpClient client;
    const FalImageProvider provider(Config("google/nano-banana-3"), client);
    struct Case {
        int32_t width, height;
        const char* label;
    };
    // The nearest label is chosen: 3000 / 1000 is 3.0, closer to 21:9 (2.33) than to 4:1, while
    // 3.5 goes to 4:1. At 6.0 the differences to 4 and 8 are equal, and 8:1 is expected. A shape
    // beyond the range takes the end label, as 1000 x 9000 does with 1:8. A zero side has no ratio
    // and gives 1:1.
    constexpr Case kCases[] = {
        {1024, 1024, "1:1"}, {1536, 1024, "3:2"}, {1024, 1536, "2:3"}, {1920, 1080, "16:9"},
        {3000, 1000, "21:9"}, {3500, 1000, "4:1"}, {6000, 1000, "8:1"}, {0, 1000, "1:1"},
        {1000, 0, "1:1"},     {1000, 9000, "1:8"}, {1080, 1920, "9:16"}, {1000, 800, "5:4"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const auto body = ParseBody(provider.BuildRequest("p", c.width, c.height, "", "", {}, false));
        EXPECT_EQ(body.Find("aspect_ratio")->stringValue, c.label);
        // The resolution stays the same whatever size was asked for; only the label follows width
        // and height.
        EXPECT_EQ(body.Find("resolution")->stringValue, "1K");
    }
}

TEST(FalImageProviderRequestTest, ReferenceImageNamesItsType) {
    qv::ai::testing::FakeHttpClient client;
    const FalImageProvider provider(Config(), client);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* url;
    };
    // The media type comes from the leading bytes, and unrecognised ones are labelled PNG. For
    // WebP the four bytes after RIFF are a length, so the WEBP mark sits at offset 8. The inputs
    // also cover base64 padding: 8 bytes leave a remainder of two and end in one equals sign, 1
    // byte ends in two.
    const Case cases[] = {
        {"png", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, "data:image/png;base64,iVBORw0KGgo="},
        {"jpeg", {0xFF, 0xD8, 0xFF, 0xE0}, "data:image/jpeg;base64,/9j/4A=="},
        {"webp", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'E', 'B', 'P'}, "data:image/webp;base64,UklGRgQAAABXRUJQ"},
        {"unknown bytes", {0x01}, "data:image/png;base64,AQ=="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto body = ParseBody(provider.BuildRequest("p", 1024, 1024, "", "", c.bytes, false));
        const auto* urls = body.Find("image_urls");
        ASSERT_NE(urls, nullptr);
        // A single reference is still sent as an array.
        ASSERT_EQ(urls->items.size(), 1u);
        EXPECT_EQ(urls->items[0].stringValue, c.url);
    }
}
