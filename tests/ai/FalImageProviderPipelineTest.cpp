/*
 * Runs generation from the session down to the provider, with only the HTTP exchange scripted.
 * Replies are handed out in the order they were queued, so each test queues them as the provider
 * will ask: submit, polls, result document, picture. One test follows a queued job to a stored
 * variation; the other checks that three kinds of failure leave the session empty.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/AiPipeline.h"
#include "ai/DefaultHeuristicDecomposer.h"
#include "ai/FalImageProvider.h"
#include "ai/GenerationSession.h"
#include "core/Json.h"
#include "tests/ai/FakeHttpClient.h"
#include "tests/support/TestFiles.h"

namespace {

struct Fixture {
    qv::ai::testing::FakeHttpClient client;
    qv::ai::testing::WaitCounter waits;
    qv::ai::FalImageProvider provider;
    qv::ai::DefaultHeuristicDecomposer decomposer;
    qv::ai::AiPipeline pipeline;
    qv::ai::GenerationSession session;

    // Members are initialised in declaration order, so the client, waits and decomposer exist
    // before the objects that are given them. The wait function holds a pointer to waits, so a
    // Fixture must not be copied: the copy would go on counting in the original.
    Fixture()
        : provider(Config(), client, waits.Function()), pipeline(provider, decomposer, {16, true}),
          session(pipeline) {}

    static qv::ai::FalProviderConfig Config() {
        qv::ai::FalProviderConfig config;
        config.apiKey = "test-key-123";
        config.modelId = "fal-ai/flux/dev";
        config.baseUrl = "https://queue.fal.run";
        return config;
    }
};

} // namespace

TEST(FalImageProviderPipelineTest, QueuedPictureBecomesAVariation) {
    const std::string png = qv::test::ReadFile(QV_AI_TEST_DATA "/panel-6x4.png");
    ASSERT_EQ(png.size(), 113u);
    Fixture f;
    // One submit, two polls, the result document and the picture make five requests. Only the
    // IN_PROGRESS poll is followed by a wait, hence a count of 1.
    f.client.Reply(200, R"({"status_url":"https://queue.fal.run/r/1/status","response_url":"https://queue.fal.run/r/1"})");
    f.client.Reply(200, R"({"status":"IN_PROGRESS"})");
    f.client.Reply(200, R"({"status":"COMPLETED"})");
    f.client.Reply(200, R"({"images":[{"url":"https://v3.fal.media/files/panel.png"}]})");
    f.client.Reply(200, png);

    const auto id = f.session.Generate("Dark reverb", "openai/gpt-image-2", 1536, 1024, "high", {}, 2);
    ASSERT_TRUE(id.ok) << id.error.message;
    EXPECT_EQ(f.client.requests.size(), 5u);
    EXPECT_EQ(f.waits.count, 1);

    const auto* variation = f.session.Find(id.value);
    ASSERT_NE(variation, nullptr);
    EXPECT_EQ(variation->prompt, "Dark reverb");
    EXPECT_EQ(variation->model, "openai/gpt-image-2");
    EXPECT_EQ(std::string(variation->png.begin(), variation->png.end()), png);
    // These are the sizes asked for, not the picture's own 6 x 4.
    EXPECT_EQ(variation->width, 1536);
    EXPECT_EQ(variation->height, 1024);
    // The default decoder read the real picture, so the grid covers its 6 x 4 pixels.
    EXPECT_EQ(variation->tree.root.w, 6.0f);
    EXPECT_EQ(variation->tree.root.h, 4.0f);
    EXPECT_EQ(variation->tree.CountNodes(), 17u);

    auto submit = qv::Json::Parse(f.client.requests[0].body);
    ASSERT_TRUE(submit.ok);
    // The framing is added on the way to the service; the variation above keeps the prompt as it
    // was typed.
    EXPECT_EQ(submit.value.Find("prompt")->stringValue,
              "Dark reverb, audio plugin front panel UI, knobs, faders and meters, clean orthographic front view, "
              "centered layout, high detail");
    EXPECT_EQ(submit.value.Find("quality")->stringValue, "high");
}

TEST(FalImageProviderPipelineTest, ProviderFailureAddsNoVariation) {
    Fixture f;
    // No reply is queued here because the prompt is refused before a request is made.
    const auto offTopic = f.session.Generate("A sunset over the ocean", "", 0, 0, "", {}, -1);
    ASSERT_FALSE(offTopic.ok);
    EXPECT_EQ(offTopic.error.message, "Off-topic prompt: please describe an audio plugin UI");

    f.client.Reply(200, R"({"images":[{"url":"https://v3.fal.media/files/panel.png"}]})");
    f.client.Reply(200, "");
    const auto empty = f.session.Generate("Synth panel", "", 0, 0, "", {}, -1);
    ASSERT_FALSE(empty.ok);
    EXPECT_EQ(empty.error.message, "provider returned no image data");

    f.client.Reply(200, R"({"images":[{"url":"https://v3.fal.media/files/panel.png"}]})");
    f.client.Reply(200, "not a picture");
    const auto garbage = f.session.Generate("Synth panel", "", 0, 0, "", {}, -1);
    ASSERT_FALSE(garbage.ok);
    EXPECT_EQ(garbage.error.message, "failed to decode PNG");

    EXPECT_TRUE(f.session.Variations().empty());
    // None for the refused prompt, then submit and picture for each of the two later calls.
    EXPECT_EQ(f.client.requests.size(), 4u);
}
