/*
 * Follows a generation or extraction job from its inputs to its stored result. The first tests
 * take the helpers one at a time: the blank frame, the reference picture, the truncated size and
 * the reference file. The later ones chain them: the input is built, a JobRunner job runs it
 * against the session or pipeline, and the result is compared with what was sent or saved.
 * Pictures come from small encoded images or the local stub, and files go to temporary folders.
 */
#include "app/GenerationJobs.h"

#include <cmath>
#include <limits>

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/ExtractionChecks.h"
#include "app/JobRunner.h"
#include "app/LocalStubProvider.h"
#include "app/VariationCards.h"
#include "app/VariationImages.h"
#include "tests/app/HistoryFixture.h"
#include "tests/app/PrintQString.h"

namespace qv::designer {
namespace {

using fixture::EncodedPicture;
using fixture::InstalledClock;
using fixture::SessionRig;

// The height is 360 * height / width, cut to a whole number: 1344 x 756 gives 202.5 and so 202
// rows. A zero or NaN side falls back to 3:2, which is 240 rows. Extreme ratios stay bounded: 2000
// x 1 would give 0.18 but yields 1 row, and 1 x 1e9 stops at 36000. Two infinite sides count as a
// square.
TEST(GenerationJobsTest, RatioDecoderGivesABlankFrame360Wide) {
    struct Case {
        float width, height;
        int rows;
    };
    const Case kCases[] = {{3, 2, 240},       {0, 0, 240},  {1344, 756, 202},        {756, 1344, 640},
                           {512, 2048, 1440}, {2000, 1, 1}, {std::nanf(""), 2, 240}, {1, 1e9f, 36000},
                           {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(), 360}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
        // Four bytes are no decodable picture, so the frame's size can come only from the ratio.
        auto frame = RatioFrameDecoder(c.width, c.height)({0x89, 'P', 'N', 'G'});
        ASSERT_TRUE(frame.ok);
        EXPECT_EQ(frame.value.width, 360);
        EXPECT_EQ(frame.value.height, c.rows);
        ASSERT_EQ(frame.value.pixels.size(), static_cast<size_t>(360 * c.rows));
        EXPECT_EQ(frame.value.pixels.front(), 0u);
        EXPECT_EQ(frame.value.pixels.back(), 0u);
    }
}

TEST(GenerationJobsTest, ReferenceIsTheAttachmentElseForEditModelsTheChosenVariation) {
    SessionRig rig;
    VariationImages images;
    const std::vector<uint8_t> attachment{1, 2, 3};

    // With no variation yet, an edit model has nothing to work on and fails, while a plain model
    // succeeds with an empty reference.
    auto none = GenerationReference("openai/gpt-image-2/edit", {}, rig.session, images);
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.error.message, "Generate an image first before using the edit model");
    EXPECT_TRUE(GenerationReference("openai/gpt-image-2", {}, rig.session, images).value.empty());
    EXPECT_EQ(GenerationReference("openai/gpt-image-2", attachment, rig.session, images).value, attachment);

    // Different colours give different bytes, so the comparisons below can tell which variation
    // was picked.
    const auto first = EncodedPicture(4, 4, "PNG", Qt::green);
    const auto last = EncodedPicture(4, 4, "PNG", Qt::blue);
    const uint32_t firstId = rig.Add(first);
    rig.Add(last);
    EXPECT_EQ(GenerationReference("x/edit", attachment, rig.session, images).value, attachment);
    // Before any Select call the newest variation is the chosen one; selecting firstId then moves
    // the choice back.
    EXPECT_EQ(GenerationReference("x/edit", {}, rig.session, images).value, last);
    rig.session.Select(firstId);
    EXPECT_EQ(GenerationReference("x/edit", {}, rig.session, images).value, first);
}

TEST(GenerationJobsTest, InputTruncatesTheSelectedSize) {
    // 756.5 becomes 756, where rounding half up would give 757. The prompt keeps its outer blanks.
    const GenerationJobInput input = MakeGenerationInput(" a pad ", "m", 1344.9f, 756.5f, "high", {9}, 7);
    EXPECT_EQ(input.prompt, " a pad ");
    EXPECT_EQ(input.width, 1344);
    EXPECT_EQ(input.height, 756);
    EXPECT_EQ(input.ratioPreset, 7);
    // Converting an infinite float to int is undefined in C++, so infinity has to be caught first
    // and becomes 0. Negative values are cut towards zero: -3.7 gives -3, not -4.
    EXPECT_EQ(TruncatedSide(std::numeric_limits<float>::infinity()), 0);
    EXPECT_EQ(TruncatedSide(-3.7f), -3);
}

TEST(GenerationJobsTest, ReferenceFileMustBeAReadablePicture) {
    QTemporaryDir dir;
    const qv::Path folder = fixture::PathIn(dir);
    const auto picture = EncodedPicture(6, 4, "PNG");
    ASSERT_TRUE(qv::File::WriteAllBytes(folder.Child("panel one.png"), picture).ok);
    ASSERT_TRUE(qv::File::WriteAllBytes(folder.Child("empty.png"), {}).ok);
    // Begins like a PNG file but holds no image, so it gets past the read and empty checks and
    // fails only on decoding.
    ASSERT_TRUE(qv::File::WriteAllBytes(folder.Child("damaged.png"), {0x89, 'P', 'N', 'G', 1, 2}).ok);

    auto read = ReadReferencePicture(dir.filePath("panel one.png"));
    ASSERT_TRUE(read.ok) << read.error.message;
    EXPECT_EQ(read.value.bytes, picture);
    EXPECT_EQ(read.value.name, "panel one.png");

    struct Case {
        const char* file;
        const char* error;
    };
    constexpr Case kCases[] = {{"missing.png", "Could not read the selected image"},
                               {"empty.png", "The selected image is empty"},
                               {"damaged.png", "The selected image cannot be read as a picture"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.file);
        auto refused = ReadReferencePicture(dir.filePath(c.file));
        EXPECT_FALSE(refused.ok);
        EXPECT_EQ(refused.error.message, c.error);
    }
}

// The window's road without the window: a prompt on the offline stub becomes
// a variation, its picture file and the history file.
TEST(GenerationJobsTest, StubGenerationEndsInThePictureAndTheHistoryFiles) {
    InstalledClock clock;
    QTemporaryDir dir;
    const qv::Path base = fixture::PathIn(dir);
    LocalStubProvider stub;
    qv::ai::DefaultHeuristicDecomposer decomposer;
    qv::ai::AiPipeline pipeline(stub, decomposer, qv::ai::DecomposeHint{16, true});
    qv::ai::GenerationSession session(pipeline);
    VariationImages images;
    JobRunner runner;
    // The blank in the plugin name becomes an underscore in file names: My Synth is stored as
    // My_Synth.aigen directly in base.
    const qv::Path history = VariationImages::HistoryPath({}, "My Synth", base);

    int loadingEnded = 0;
    QString status;
    auto job = runner.Begin(
        JobKind::Generation, [&] { ++loadingEnded; }, [&](const QString& t) { status = t; });
    // Must be set before the job runs, because the pipeline takes the frame for the variation's
    // tree from this decoder.
    pipeline.imageDecoder = RatioFrameDecoder(1344, 756);
    auto reference = GenerationReference("openai/gpt-image-2", {}, session, images);
    ASSERT_TRUE(reference.ok);
    const GenerationJobInput input =
        MakeGenerationInput("a warm compressor", "openai/gpt-image-2", 300, 200, "", reference.value, 1);
    // The input is captured by value, so the task holds its own copy of the prompt and reference
    // bytes; the session is captured by reference and must outlive the run.
    auto generated = job->Run<uint32_t>([&session, input] { return RunGeneration(session, input); });
    ASSERT_TRUE(generated.ok) << generated.error.message;
    job->Finish(GenerationDoneText(generated.value));
    const VariationImages::SaveReport report = images.Save(session, history, base, "My Synth");
    // Image is asked for only after this reload, so the later comparison covers the state
    // following a save and reload.
    images.Reload(session, base, "My Synth");
    job.reset();

    EXPECT_EQ(loadingEnded, 1);
    EXPECT_EQ(status, "Variation #1 generated");
    EXPECT_TRUE(report.Complete()) << report.StatusText().toStdString();
    ASSERT_EQ(session.Variations().size(), 1u);
    // The tree's root follows the decoder's 1344 x 756 ratio, giving 360 x 202, and not the 300 x
    // 200 asked for in the input. The card further down does show the requested width of 300.
    EXPECT_EQ(session.Variations()[0].tree.root.w, 360.0f);
    EXPECT_EQ(session.Variations()[0].tree.root.h, 202.0f);
    const qv::Path picture = base.Child("UI Generation/My_SynthDesigneUi/My_Synth-1.png");
    EXPECT_EQ(fixture::ReadBytes(picture), session.Variations()[0].png);
    EXPECT_EQ(images.Image(session, 1), session.Variations()[0].png);
    EXPECT_TRUE(qv::File::Exists(base.Child("My_Synth.aigen")));

    const auto cards = BuildStripCards(session, images, "My Synth", 3, 2);
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].fileName, "My_Synth-1.png");
    EXPECT_EQ(cards[0].width, 300.0f);

    // A failing provider is an error result, and no variation is added.
    auto failed = runner.Begin(JobKind::Generation, [&] { ++loadingEnded; }, {});
    auto empty = failed->Run<uint32_t>(
        [&session] { return RunGeneration(session, MakeGenerationInput("", "m", 300, 200, "", {}, 1)); });
    EXPECT_FALSE(empty.ok);
    // This job never calls Finish, yet its loading state must still end, taking the count from 1
    // to 2.
    failed.reset();
    EXPECT_EQ(loadingEnded, 2);
    EXPECT_EQ(session.Variations().size(), 1u);
}

TEST(GenerationJobsTest, ExtractionSendsTheVariationPictureAndReturnsTheResult) {
    InstalledClock clock;
    SessionRig rig;
    const auto picture = EncodedPicture(30, 20, "PNG");
    rig.Add(picture);
    VariationImages images;
    ExtractionInputs inputs;
    inputs.providerConnected = true;
    inputs.modelId = "openai/gpt-image-2/edit";
    std::chrono::nanoseconds stamp{0};
    const ExtractionCheck check =
        CheckExtraction(ExtractionKind::Elements, inputs, 0, rig.session, images, stamp);
    ASSERT_TRUE(check.accepted);

    const auto sheet = EncodedPicture(30, 20, "PNG", Qt::transparent);
    // Queued after Add has used up its own picture, so the extraction receives this sheet. With an
    // empty queue the provider would return an error.
    rig.provider.pictures.push_back(sheet);
    JobRunner runner;
    auto job = runner.Begin(JobKindOf(ExtractionKind::Elements), {}, {});
    auto result = job->Run<qv::ai::PipelineResult>(
        [&pipeline = rig.pipeline, request = check.request] { return RunExtraction(pipeline, request); });
    ASSERT_TRUE(result.ok) << result.error.message;
    EXPECT_EQ(result.value.png, sheet);
    // The first request came from Add and the second from the extraction, so back() is the one to
    // inspect.
    ASSERT_EQ(rig.provider.requests.size(), 2u);
    const qv::ai::GenerationRequest& sent = rig.provider.requests.back();
    EXPECT_TRUE(sent.transparent);
    EXPECT_EQ(sent.referencePng, picture);
    EXPECT_EQ(sent.prompt, TextsOf(ExtractionKind::Elements).instruction);
    // Add passes a width of 0, so the 30 sent here matches the width of the encoded picture
    // itself.
    EXPECT_EQ(sent.width, 30);
    EXPECT_EQ(rig.session.Variations().size(), 1u) << "an extraction adds no variation";
}

} // namespace
} // namespace qv::designer
