/*
 * Checks the pipeline that turns a prompt into a panel tree by way of a provider, an image decoder
 * and a decomposer, and then validates the tree. Scripted doubles take the place of the stages,
 * and their call counts show how far a run got. Two tables cover where each failure stops and
 * which trees are accepted; the other tests follow data from one stage to the next. The last test
 * leaves the decoder unset, so the pipeline's default one runs on real PNG bytes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "ai/AiPipeline.h"
#include "ai/DefaultHeuristicDecomposer.h"
#include "tests/ai/TestDoubles.h"

namespace {

using qv::ai::testing::CountingProvider;
using qv::ai::testing::FixedTreeDecomposer;
using qv::ai::testing::ScriptedDecoder;

// A 2 x 3 RGBA picture, every pixel red 200 with alpha 128.
const std::vector<uint8_t> kPng2x3 = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
    0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x03, 0x08, 0x06, 0x00, 0x00, 0x00, 0xb9,
    0xea, 0xde, 0x81, 0x00, 0x00, 0x00, 0x11, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0x38,
    0xc1, 0x25, 0xd2, 0x00, 0xc2, 0x0c, 0x18, 0x0c, 0x00, 0x73, 0xcb, 0x08, 0x65, 0xc1, 0xe8,
    0xff, 0x70, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82,
};

// A negative index counts as unbound, so Bound(-1) makes a knob that may be repeated among
// siblings.
qv::QvuNode Bound(int32_t index) {
    qv::QvuNode node;
    node.kind = qv::QvuNode::Knob;
    node.parameterIndex = index;
    return node;
}

qv::QvuTree RootWith(std::vector<qv::QvuNode> children) {
    qv::QvuTree tree;
    tree.root.children = std::move(children);
    return tree;
}

// Member order matters: the pipeline is built from the provider and the decomposer, and members
// are constructed in declaration order.
struct Stages {
    CountingProvider provider;
    ScriptedDecoder decoder;
    FixedTreeDecomposer decomposer;
    qv::ai::AiPipeline pipeline{provider, decomposer, qv::ai::DecomposeHint{16, true}};

    Stages() { pipeline.imageDecoder = decoder.Function(); }

    qv::Result<qv::ai::PipelineResult> Run(const char* prompt) {
        qv::ai::GenerationRequest request;
        request.prompt = prompt;
        return pipeline.GenerateUi(request);
    }
};

TEST(AiPipelineTest, EachFailureStopsAtItsStage) {
    struct Case {
        const char* name;
        const char* prompt;
        // A plain function pointer, so the lambdas cannot capture; they change only the Stages
        // they are handed, before the run.
        void (*script)(Stages&);
        const char* message;
        int32_t code;
        // Together these locate the stop: 1, 1, 0 means the run reached the decoder and ended
        // before the decomposer.
        int providerCalls, decoderCalls, decomposerCalls;
    };
    // The rows follow pipeline order. The last two expect 1, 1, 1 because an empty root and a
    // repeated index can only be seen once the decomposer has returned its tree.
    const Case cases[] = {
        {"empty prompt", "", [](Stages&) {}, "cannot generate UI from an empty prompt", 0, 0, 0, 0},
        {"provider error", "knobs", [](Stages& s) { s.provider.error = qv::Error{"quota exceeded", 7}; },
         "quota exceeded", 7, 1, 0, 0},
        {"no image bytes", "knobs", [](Stages& s) { s.provider.png.clear(); },
         "provider returned no image data", 0, 1, 0, 0},
        {"decoder error", "knobs", [](Stages& s) { s.decoder.error = qv::Error{"bad bytes", 5}; }, "bad bytes",
         5, 1, 1, 0},
        {"zero-width image", "knobs", [](Stages& s) { s.decoder.width = 0; }, "decoded image is invalid", 0, 1,
         1, 0},
        {"zero-height image", "knobs", [](Stages& s) { s.decoder.height = 0; }, "decoded image is invalid", 0,
         1, 1, 0},
        {"decomposer error", "knobs", [](Stages& s) { s.decomposer.error = qv::Error{"no layout", 9}; },
         "no layout", 9, 1, 1, 1},
        {"root without children", "knobs", [](Stages& s) { s.decomposer.tree = RootWith({}); },
         "decomposer produced an empty UI", 0, 1, 1, 1},
        {"two children bound to one index", "knobs",
         [](Stages& s) { s.decomposer.tree = RootWith({Bound(3), Bound(-1), Bound(3)}); },
         "duplicate parameter binding in QVUIS", 0, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh doubles for each case keep the call counts from adding up across rows.
        Stages s;
        c.script(s);
        auto result = s.Run(c.prompt);
        ASSERT_FALSE(result.ok);
        EXPECT_EQ(result.error.message, c.message);
        EXPECT_EQ(result.error.code, c.code);
        EXPECT_EQ(s.provider.calls, c.providerCalls);
        EXPECT_EQ(s.decoder.calls, c.decoderCalls);
        EXPECT_EQ(s.decomposer.calls, c.decomposerCalls);
        // A failed result must not expose the bytes or the tree that earlier stages had already
        // produced.
        EXPECT_TRUE(result.value.png.empty());
        EXPECT_TRUE(result.value.tree.root.children.empty());
    }
}

TEST(AiPipelineTest, AcceptedTreesAndImages) {
    struct Case {
        const char* name;
        int32_t width, height;
        std::vector<qv::QvuNode> children;
    };
    // Parent and child share index 3, which must pass; the rejected case in the test above repeats
    // the index between siblings instead.
    qv::QvuNode nested = Bound(3);
    nested.children.push_back(Bound(3));
    // Limits that must pass include a 1 x 1 image and negative indices, which may repeat and need
    // not be -1.
    const Case cases[] = {
        {"single child", 360, 240, {Bound(0)}},
        {"1 x 1 image", 1, 1, {Bound(0)}},
        {"same index in different subtrees", 360, 240, {nested}},
        {"unbound children", 360, 240, {Bound(-1), Bound(-1), Bound(-7)}},
        {"indices in any order", 360, 240, {Bound(2), Bound(0), Bound(1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stages s;
        s.decoder.width = c.width;
        s.decoder.height = c.height;
        s.decomposer.tree = RootWith(c.children);
        auto result = s.Run("knobs");
        ASSERT_TRUE(result.ok) << result.error.message;
        EXPECT_EQ(result.value.tree.root.children.size(), c.children.size());
    }
}

// A single space is not an empty prompt and must reach the provider unchanged. The result carries
// the provider's model, even an empty one, not the requested "wanted".
TEST(AiPipelineTest, PassesProviderBytesModelAndHintThrough) {
    Stages s;
    s.provider.png = {1, 2, 3, 0, 255};
    s.provider.model = "";
    qv::ai::GenerationRequest request;
    request.prompt = " ";
    request.model = "wanted";
    request.width = 800;
    auto result = s.pipeline.GenerateUi(request);
    ASSERT_TRUE(result.ok) << result.error.message;
    EXPECT_EQ(s.provider.calls, 1);
    EXPECT_EQ(s.provider.lastRequest.prompt, " ");
    EXPECT_EQ(s.provider.lastRequest.width, 800);
    EXPECT_EQ(s.decoder.lastBytes, (std::vector<uint8_t>{1, 2, 3, 0, 255}));
    EXPECT_EQ(result.value.png, (std::vector<uint8_t>{1, 2, 3, 0, 255}));
    EXPECT_EQ(result.value.model, "");
    EXPECT_EQ(s.decomposer.lastHint.controlCount, 16);
    EXPECT_TRUE(s.decomposer.lastHint.preferKnobs);
    // The size comes from the decoded image, not from the width of 800 in the request.
    EXPECT_EQ(s.decomposer.lastWidth, 360);
    EXPECT_EQ(s.decomposer.lastHeight, 240);
}

// The scripted decoder reports 360 x 240 for a 2 x 3 file, so the grid must follow the decoded
// frame while the returned bytes stay those of the provider.
TEST(AiPipelineTest, RatioFrameDecoderKeepsBytesAndLaysTheGridInTheFrame) {
    CountingProvider provider;
    provider.png = kPng2x3;
    qv::ai::DefaultHeuristicDecomposer decomposer;
    qv::ai::AiPipeline pipeline(provider, decomposer, {16, true});
    ScriptedDecoder frame; // 360 x 240: the shell's 3:2 frame
    pipeline.imageDecoder = frame.Function();
    qv::ai::GenerationRequest request;
    request.prompt = "synth";
    auto result = pipeline.GenerateUi(request);
    ASSERT_TRUE(result.ok) << result.error.message;
    EXPECT_EQ(result.value.png, kPng2x3);
    EXPECT_EQ(result.value.model, "test-model");
    EXPECT_FLOAT_EQ(result.value.tree.root.w, 360);
    EXPECT_EQ(result.value.tree.root.children.size(), 16u);
}

TEST(AiPipelineTest, DefaultDecoderReadsRealImagesAndRejectsOthers) {
    CountingProvider provider;
    FixedTreeDecomposer decomposer;
    qv::ai::AiPipeline pipeline(provider, decomposer, {16, true});
    qv::ai::GenerationRequest request;
    request.prompt = "synth";

    provider.png = kPng2x3;
    auto decoded = pipeline.GenerateUi(request);
    ASSERT_TRUE(decoded.ok) << decoded.error.message;
    // Matches the size inside the file, which shows that the bytes were really decoded.
    EXPECT_EQ(decomposer.lastWidth, 2);
    EXPECT_EQ(decomposer.lastHeight, 3);

    provider.png = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
    auto rejected = pipeline.GenerateUi(request);
    ASSERT_FALSE(rejected.ok);
    EXPECT_EQ(rejected.error.message, "failed to decode PNG");
    EXPECT_EQ(rejected.error.code, 0);
    // Still 1 from the first image: the second run ended in the decoder.
    EXPECT_EQ(decomposer.calls, 1);
}

} // namespace
