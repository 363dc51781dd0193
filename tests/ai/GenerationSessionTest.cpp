/*
 * Drives a generation session through its whole life: generating, selecting, removing, saving,
 * loading and taking shared snapshots. The provider, decoder and decomposer are scripted doubles
 * behind a real pipeline, so each test chooses what a generation returns and can then read back
 * the request that was sent. Histories are written to a temporary folder and compared either byte
 * for byte with a golden file or field by field after loading. Much of the checking concerns ids:
 * how they are handed out, skipped when taken, kept after a removal and restored by a load. The
 * failure tests set up a known state first, then check that a refused load or save left it as it
 * was.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ai/GenerationSession.h"
#include "core/File.h"
#include "tests/ai/TestDoubles.h"
#include "tests/support/TestFiles.h"

namespace {

using qv::ai::testing::CountingProvider;
using qv::ai::testing::FixedTreeDecomposer;
using qv::ai::testing::ScriptedDecoder;

namespace fs = std::filesystem;

using qv::test::ReadFile;
using qv::test::WriteFile;

// Ids come back in storage order with repeats kept, so a comparison checks order and duplicates as
// well as membership.
std::vector<uint32_t> Ids(const qv::ai::GenerationSession& session) {
    std::vector<uint32_t> ids;
    for (const auto& v : session.Variations()) ids.push_back(v.id);
    return ids;
}

// Member order matters here: the pipeline is built from the provider and decomposer, and the
// session from the pipeline, so each must be declared after what it uses. Tests change the doubles
// between calls and the session sees the change, because the pipeline works with these very
// objects and not with copies.
class GenerationSessionTest : public ::testing::Test {
  protected:
    CountingProvider provider;
    ScriptedDecoder decoder;
    FixedTreeDecomposer decomposer;
    qv::ai::AiPipeline pipeline{provider, decomposer, qv::ai::DecomposeHint{16, true}};
    qv::ai::GenerationSession session{pipeline};
    qv::test::TempFolder folder;
    // This is a reference into `folder`, which therefore has to be declared first.
    const fs::path& dir = folder.Root();

    // The installed function captures the decoder's address, so the decoder must stay alive as
    // long as the pipeline may call it.
    void SetUp() override { pipeline.imageDecoder = decoder.Function(); }

    qv::Path PathOf(const char* name) const { return qv::Path((dir / name).string()); }

    // Generates with neutral settings: no model wish, no size, no reference picture and -1 for no
    // ratio preset. A failure is recorded without stopping the test, so callers that depend on the
    // id compare the returned value themselves.
    uint32_t Generate(const char* prompt) {
        auto r = session.Generate(prompt, "", 0, 0, "", {}, -1);
        EXPECT_TRUE(r.ok) << r.error.message;
        return r.value;
    }
};

TEST_F(GenerationSessionTest, NewSessionIsEmptyAndSavesAnEmptyHistory) {
    EXPECT_TRUE(session.Variations().empty());
    EXPECT_EQ(session.Selected(), nullptr);
    EXPECT_EQ(session.NextId(), 1u);
    ASSERT_TRUE(session.Save(PathOf("empty.aigen")).ok);
    // The exact text is pinned: four-space indentation, `schema` before `variations`, an empty
    // array on one line and no line feed at the end.
    EXPECT_EQ(ReadFile(dir / "empty.aigen"), "{\n    \"schema\": 1,\n    \"variations\": []\n}");
}

TEST_F(GenerationSessionTest, NumbersSelectsAndRemovesVariations) {
    EXPECT_EQ(Generate("one"), 1u);

    // An empty prompt is refused although the provider is ready to answer.
    auto failed = session.Generate("", "m", 0, 0, "", {}, -1);
    ASSERT_FALSE(failed.ok);
    EXPECT_EQ(failed.error.message, "cannot generate UI from an empty prompt");
    // The provider's message and code must both reach the caller unchanged.
    provider.error = qv::Error{"service down", 7};
    failed = session.Generate("two", "m", 0, 0, "", {}, -1);
    ASSERT_FALSE(failed.ok);
    EXPECT_EQ(failed.error.message, "service down");
    EXPECT_EQ(failed.error.code, 7);
    // While the error is set every provider call fails, so it has to be cleared before the next
    // generation.
    provider.error.reset();
    // Neither failed attempt used up an id or left a variation behind: one success gives size 1
    // and next id 2.
    EXPECT_EQ(session.NextId(), 2u);
    EXPECT_EQ(session.Variations().size(), 1u);

    EXPECT_EQ(Generate("two"), 2u);
    EXPECT_EQ(Generate("three"), 3u);
    // Removing the newest variation does not free its number. The next one becomes 4, not 3 again,
    // and a second removal of 3 reports false.
    ASSERT_TRUE(session.Remove(3));
    EXPECT_FALSE(session.Remove(3));
    EXPECT_EQ(Generate("four"), 4u);
    EXPECT_EQ(Ids(session), (std::vector<uint32_t>{1, 2, 4}));

    ASSERT_NE(session.Select(1), nullptr);
    // Asking for an unknown id returns null but leaves the earlier selection, id 1, in place.
    EXPECT_EQ(session.Select(99), nullptr);
    ASSERT_NE(session.Selected(), nullptr);
    EXPECT_EQ(session.Selected()->id, 1u);
    for (int i = 0; i < 20; ++i) Generate("more"); // growth must not move the selection
    EXPECT_EQ(session.Selected()->id, 1u);
    EXPECT_EQ(session.Selected()->prompt, "one");

    // Removing id 1 shifts the later variations down one place. The selection has to follow id 4
    // through that shift, so a remembered position or address that is not adjusted would now name
    // the wrong variation.
    ASSERT_NE(session.Select(4), nullptr);
    ASSERT_TRUE(session.Remove(1));
    ASSERT_NE(session.Selected(), nullptr);
    EXPECT_EQ(session.Selected()->id, 4u);
    EXPECT_EQ(session.Selected()->prompt, "four");
    // Removing the selected variation clears the selection; no neighbour takes its place.
    ASSERT_TRUE(session.Remove(4));
    EXPECT_EQ(session.Selected(), nullptr);
    EXPECT_EQ(session.Find(2)->prompt, "two");
    EXPECT_EQ(session.Find(4), nullptr);
    // Ids 1 to 4 were followed by 20 more, 5 to 24, so the next is 25. The removals did not lower
    // the counter.
    EXPECT_EQ(session.NextId(), 25u);
}

TEST_F(GenerationSessionTest, BuildsTheRequestAndStoresWhatWasAsked) {
    const std::vector<uint8_t> reference{9, 8, 7};
    // With no model reported by the provider, the stored variation falls back to the model that
    // was asked for.
    provider.model = "";
    // Width 0 and height -5 both count as not given. The provider is asked for 1024 by 1024, while
    // the variation stores 0 by 0, so the -5 is not kept either.
    auto r = session.Generate("tube amp", "wanted-model", 0, -5, "high", reference, 3);
    ASSERT_TRUE(r.ok) << r.error.message;
    const auto& request = provider.lastRequest;
    EXPECT_EQ(request.prompt, "tube amp");
    EXPECT_EQ(request.model, "wanted-model");
    EXPECT_EQ(request.quality, "high");
    EXPECT_EQ(request.referencePng, reference);
    EXPECT_TRUE(request.reservedFlag);
    EXPECT_FALSE(request.transparent);
    EXPECT_EQ(request.width, 1024);
    EXPECT_EQ(request.height, 1024);
    const auto* v = session.Find(r.value);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->model, "wanted-model");
    EXPECT_EQ(v->width, 0);
    EXPECT_EQ(v->height, 0);
    EXPECT_EQ(v->ratioPreset, 3);
    EXPECT_EQ(v->png, provider.png);
    // The single child is the knob of the decomposer double's default tree.
    EXPECT_EQ(v->tree.root.children.size(), 1u);

    // A model name reported by the provider wins over the requested one, and positive sizes go
    // through unchanged to both the request and the variation.
    provider.model = "reported-model";
    r = session.Generate("tube amp", "wanted-model", 800, 600, "", {}, -1);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(provider.lastRequest.width, 800);
    EXPECT_EQ(provider.lastRequest.height, 600);
    v = session.Find(r.value);
    EXPECT_EQ(v->model, "reported-model");
    EXPECT_EQ(v->width, 800);
    EXPECT_EQ(v->height, 600);
}

TEST_F(GenerationSessionTest, SavesTheGoldenHistoryAndReadsItBack) {
    // The quotes in this prompt, and the two-byte letter and line feed in the next, put JSON
    // escaping and UTF-8 into the golden text. The first variation takes the provider's model, the
    // second its requested one.
    ASSERT_TRUE(session.Generate("Dark \"tube\" compressor", "", 800, 600, "", {}, 2).ok);
    provider.model = "";
    ASSERT_TRUE(session.Generate("Gr\xC3\xBCn synth\n", "chosen", 0, 0, "", {}, -1).ok);
    // A selection is made before saving to show that it is not part of the history: the loaded
    // session below has none.
    ASSERT_NE(session.Select(2), nullptr);
    ASSERT_TRUE(session.Save(PathOf("history.aigen")).ok);
    const std::string golden = ReadFile(fs::path(QV_AI_TEST_DATA) / "history.aigen");
    // Without this check, an empty golden text would match an empty save.
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(ReadFile(dir / "history.aigen"), golden);
    // The copy a history is written from elsewhere: the same, without the pictures.
    const auto shared = session.SharedSnapshot();
    EXPECT_EQ(qv::ai::GenerationSession::ToJson(shared).Dump(true), golden);
    for (const auto& variation : shared) EXPECT_TRUE(variation->png.empty());

    qv::ai::GenerationSession loaded(pipeline);
    ASSERT_TRUE(loaded.Load(qv::Path(std::string(QV_AI_TEST_DATA) + "/history.aigen")).ok);
    ASSERT_EQ(loaded.Variations().size(), 2u);
    // Everything except the picture must survive. The session's variations hold picture bytes, but
    // the history text leaves them out, so the loaded ones have an empty `png`.
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const auto& a = session.Variations()[i];
        const auto& b = loaded.Variations()[i];
        EXPECT_EQ(b.id, a.id);
        EXPECT_EQ(b.prompt, a.prompt);
        EXPECT_EQ(b.model, a.model);
        EXPECT_EQ(b.tree.root.ToJson().Dump(false), a.tree.root.ToJson().Dump(false));
        EXPECT_EQ(b.width, a.width);
        EXPECT_EQ(b.height, a.height);
        EXPECT_EQ(b.ratioPreset, a.ratioPreset);
        EXPECT_TRUE(b.png.empty());
    }
    EXPECT_EQ(loaded.Selected(), nullptr);
    EXPECT_EQ(loaded.NextId(), 3u);
    // Saving the loaded session again must give the same bytes, which shows that loading lost
    // nothing the format holds.
    ASSERT_TRUE(loaded.Save(PathOf("again.aigen")).ok);
    EXPECT_EQ(ReadFile(dir / "again.aigen"), golden);
}

// A save's copy of the history is made once per variation: what stays as
// it was is handed out again, what may have changed is copied anew.
TEST_F(GenerationSessionTest, SharedSnapshotsCopyEachVariationOnce) {
    Generate("one");
    Generate("two");
    Generate("three");
    const auto first = session.SharedSnapshot();
    ASSERT_EQ(first.size(), 3u);
    Generate("four");
    const auto second = session.SharedSnapshot();
    ASSERT_EQ(second.size(), 4u);
    // This compares the handles, not the contents: the first three entries must be the very same
    // copies as before, and only the fourth is new.
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(second[i], first[i]) << i;
    EXPECT_EQ(second[3]->prompt, "four");

    // Selecting hands out the variation to change; removing shifts the rest.
    ASSERT_NE(session.Select(2), nullptr);
    ASSERT_TRUE(session.Remove(1));
    const auto third = session.SharedSnapshot();
    ASSERT_EQ(third.size(), 3u);
    // Id 2 moved from index 1 to index 0 and was handed out by `Select`, so it needs a fresh copy
    // even though nothing was changed through the pointer. Ids 3 and 4 only moved down one place
    // and keep their copies.
    EXPECT_NE(third[0], second[1]);
    EXPECT_EQ(third[0]->prompt, "two");
    EXPECT_EQ(third[1], second[2]);
    EXPECT_EQ(third[2], second[3]);

    ASSERT_TRUE(session.Save(PathOf("history.aigen")).ok);
    ASSERT_TRUE(session.Load(PathOf("history.aigen")).ok);
    const auto loaded = session.SharedSnapshot();
    ASSERT_EQ(loaded.size(), 3u);
    // Loading replaces every variation, so no earlier copy may be reused, even though the file
    // holds the same content.
    for (size_t i = 0; i < 3; ++i) EXPECT_NE(loaded[i], third[i]) << i;
    EXPECT_EQ(qv::ai::GenerationSession::ToJson(loaded).Dump(true), ReadFile(dir / "history.aigen"));
}

TEST_F(GenerationSessionTest, ReadsNumbersByTruncationAndKeepsIdsUnique) {
    // Each element needs a `qvu` object to load; an empty one is enough.
    const std::string qvu = "\"qvu\": {}";
    // Fractions are cut toward zero: 2.9 gives 2, 640.7 gives 640 and -3.5 gives -3. Picture
    // entries keep their low eight bits, so 300 becomes 300 - 256 = 44 and -1 becomes 255. The
    // unknown key `extra` is ignored, and the absent prompt and ratio preset take their defaults,
    // empty and -1.
    WriteFile(dir / "numbers.aigen", "{\"variations\": [{\"id\": 2.9, \"width\": 640.7, \"height\": -3.5, " +
                                         qvu + ", \"png\": [137, 80, 300, -1], \"extra\": null}]}");
    ASSERT_TRUE(session.Load(PathOf("numbers.aigen")).ok);
    const auto& v = session.Variations().at(0);
    EXPECT_EQ(v.id, 2u);
    EXPECT_EQ(v.width, 640);
    EXPECT_EQ(v.height, -3);
    EXPECT_EQ(v.ratioPreset, -1);
    EXPECT_TRUE(v.prompt.empty());
    EXPECT_EQ(v.png, (std::vector<uint8_t>{137, 80, 44, 255}));
    EXPECT_EQ(session.NextId(), 3u);

    // -1 is the highest id: the counter wraps to 0, which is still free.
    WriteFile(dir / "wrap.aigen", "{\"variations\": [{\"id\": -1, " + qvu + "}, {\"id\": 5, " + qvu + "}]}");
    ASSERT_TRUE(session.Load(PathOf("wrap.aigen")).ok);
    EXPECT_EQ(session.Variations().at(0).id, 4294967295u);
    EXPECT_EQ(session.NextId(), 0u);
    ASSERT_TRUE(session.Save(PathOf("wrap-out.aigen")).ok);
    // Ids are written as signed 32-bit numbers, so 4294967295 is saved as -1, the form that loads
    // back to the same id.
    EXPECT_NE(ReadFile(dir / "wrap-out.aigen").find("\"id\": -1,"), std::string::npos);

    // Wrapping into ids that are taken must skip them, else a new variation
    // would overwrite the picture file of an old one.
    WriteFile(dir / "taken.aigen", "{\"variations\": [{\"id\": 0, " + qvu + "}, {\"id\": 1, " + qvu +
                                       "}, {\"id\": 4294967295, " + qvu + "}, {\"id\": 3, " + qvu + "}]}");
    ASSERT_TRUE(session.Load(PathOf("taken.aigen")).ok);
    // One past the highest id wraps to 0. Ids 0 and 1 are taken, so the counter stops at 2; once 2
    // is used it passes over 3 and stops at 4.
    EXPECT_EQ(session.NextId(), 2u);
    EXPECT_EQ(Generate("next"), 2u);
    EXPECT_EQ(session.NextId(), 4u);
    EXPECT_EQ(Generate("next"), 4u);
    // New variations are appended in the order they were made, not sorted by id.
    EXPECT_EQ(Ids(session), (std::vector<uint32_t>{0, 1, 4294967295u, 3, 2, 4}));
}

TEST_F(GenerationSessionTest, RepeatedAndMissingIdsLoadAndLookupsTakeTheFirst) {
    // The element without an id loads as id 0, and a `schema` that is not a number does not stop
    // the load.
    WriteFile(dir / "dups.aigen",
              "{\"schema\": \"any\", \"variations\": [{\"prompt\": \"no id\", \"qvu\": {}}, "
              "{\"id\": 7, \"prompt\": \"first\", \"qvu\": {}}, "
              "{\"id\": 7, \"prompt\": \"second\", \"qvu\": {}}]}");
    ASSERT_TRUE(session.Load(PathOf("dups.aigen")).ok);
    EXPECT_EQ(Ids(session), (std::vector<uint32_t>{0, 7, 7}));
    EXPECT_EQ(session.Find(7)->prompt, "first");
    EXPECT_EQ(session.Select(7)->prompt, "first");
    // Only the first of the two entries with id 7 goes. The selection pointed at that entry, so it
    // is cleared and does not pass to the remaining 7.
    ASSERT_TRUE(session.Remove(7));
    EXPECT_EQ(session.Selected(), nullptr);
    EXPECT_EQ(session.Find(7)->prompt, "second");
    EXPECT_EQ(session.NextId(), 8u);

    // An object without `variations` is a valid empty history. It replaces what was held and sets
    // the counter back to 1.
    WriteFile(dir / "empty.aigen", "{}");
    ASSERT_TRUE(session.Load(PathOf("empty.aigen")).ok);
    EXPECT_TRUE(session.Variations().empty());
    EXPECT_EQ(session.NextId(), 1u);
}

TEST_F(GenerationSessionTest, RejectsBadHistoriesAndKeepsWhatItHeld) {
    struct Case {
        const char* name;
        const char* text;
        const char* message;
    };
    // The last row has a good element before the bad one. Id 9 must not show up in the session, so
    // a load may only take effect once every element has been read.
    const Case cases[] = {
        // Each element also carries a fault that is checked later, so the
        // rows pin the order of the checks.
        {"root is an array", "[]", "manifest is not an object"},
        {"variations not an array", "{\"variations\": {}}", "variations is not an array"},
        {"element not an object", "{\"variations\": [5]}", "variation is not an object"},
        {"id not a number", "{\"variations\": [{\"id\": \"1\", \"prompt\": 1}]}",
         "variation id is not a number"},
        {"prompt null", "{\"variations\": [{\"prompt\": null, \"model\": 3}]}",
         "variation prompt is not a string"},
        {"model not a string", "{\"variations\": [{\"model\": 3}]}", "variation model is not a string"},
        {"no qvu", "{\"variations\": [{\"id\": 1, \"png\": {}}]}", "variation has no QVUIS"},
        {"qvu not an object", "{\"variations\": [{\"qvu\": 5, \"png\": {}}]}",
         "QVU node must be a JSON object"},
        {"qvu children not an array", "{\"variations\": [{\"qvu\": {\"children\": {}}}]}",
         "QVU children must be an array"},
        {"png not an array", "{\"variations\": [{\"qvu\": {}, \"png\": {}, \"width\": \"x\"}]}",
         "variation png is not an array"},
        {"png entry not a number", "{\"variations\": [{\"qvu\": {}, \"png\": [1, \"2\"], \"width\": \"x\"}]}",
         "variation png entry is not a number"},
        {"width not a number", "{\"variations\": [{\"qvu\": {}, \"width\": \"1\", \"height\": null}]}",
         "variation width is not a number"},
        {"height null", "{\"variations\": [{\"qvu\": {}, \"height\": null, \"ratioPreset\": true}]}",
         "variation height is not a number"},
        {"ratioPreset a boolean", "{\"variations\": [{\"qvu\": {}, \"ratioPreset\": true}]}",
         "variation ratioPreset is not a number"},
        {"second element bad", "{\"variations\": [{\"id\": 9, \"qvu\": {}}, {\"id\": 10}]}",
         "variation has no QVUIS"},
    };
    ASSERT_EQ(Generate("kept"), 1u);
    ASSERT_EQ(Generate("kept too"), 2u);
    ASSERT_NE(session.Select(2), nullptr);
    // Selection and counter are checked along with the ids, as a load could disturb any of them.
    // An ASSERT in this lambda leaves only the lambda, not the test.
    auto expectUnchanged = [&] {
        EXPECT_EQ(Ids(session), (std::vector<uint32_t>{1, 2}));
        ASSERT_NE(session.Selected(), nullptr);
        EXPECT_EQ(session.Selected()->id, 2u);
        EXPECT_EQ(session.NextId(), 3u);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir / "bad.aigen", c.text);
        auto r = session.Load(PathOf("bad.aigen"));
        ASSERT_FALSE(r.ok);
        EXPECT_EQ(r.error.message, c.message);
        // Faults in the content carry code 0, while a file that cannot be opened gives code 1
        // further down.
        EXPECT_EQ(r.error.code, 0);
        expectUnchanged();
    }

    // The text breaks off inside the array, so the JSON parser reports it. Only the part that
    // announces the position is compared.
    WriteFile(dir / "bad.aigen", "{\"variations\": [");
    auto notJson = session.Load(PathOf("bad.aigen"));
    ASSERT_FALSE(notJson.ok);
    EXPECT_NE(notJson.error.message.find(" at offset "), std::string::npos) << notJson.error.message;
    expectUnchanged();

    auto missing = session.Load(PathOf("missing.aigen"));
    ASSERT_FALSE(missing.ok);
    EXPECT_EQ(missing.error.message, "cannot open for read");
    EXPECT_EQ(missing.error.code, 1);
    expectUnchanged();
}

TEST_F(GenerationSessionTest, RefusesAPictureStoredAsNumbersInsteadOfGrowingWithoutBound) {
    // A few megabytes of numbers would cost a hundred times that parsed; the
    // same count of values spread over a written history loads.
    constexpr size_t kNumbers = 1'200'000;
    std::string dense = "{\"variations\": [{\"id\": 1, \"qvu\": {}, \"png\": [";
    // Each number takes two characters, a digit and a comma, which makes about 2.4 million in all;
    // the extra 8 leave room for the closing brackets.
    dense.reserve(dense.size() + 2 * kNumbers + 8);
    for (size_t i = 0; i < kNumbers; ++i) dense += i ? ",7" : "7";
    dense += "]}]}";
    WriteFile(dir / "dense.aigen", dense);

    ASSERT_EQ(Generate("kept"), 1u);
    auto r = session.Load(PathOf("dense.aigen"));
    ASSERT_FALSE(r.ok);
    EXPECT_NE(r.error.message.find("too many values"), std::string::npos) << r.error.message;
    EXPECT_EQ(Ids(session), (std::vector<uint32_t>{1}));
    // Refusing the load must leave the file on disk as it was.
    EXPECT_EQ(ReadFile(dir / "dense.aigen"), dense);

    // Here each value sits on its own indented line, so far more text stands behind each number
    // than in the dense form.
    std::string spread = "{\"variations\": [{\"id\": 1, \"qvu\": {}, \"png\": [";
    for (size_t i = 0; i < 1000; ++i) spread += i ? ",\n          7" : "7";
    spread += "]}]}";
    WriteFile(dir / "spread.aigen", spread);
    auto loaded = session.Load(PathOf("spread.aigen"));
    ASSERT_TRUE(loaded.ok) << loaded.error.message;
    EXPECT_EQ(session.Variations().front().png.size(), 1000u);
}

TEST_F(GenerationSessionTest, FailedSaveKeepsThePreviousHistory) {
    ASSERT_EQ(Generate("kept"), 1u);
    auto intoMissingFolder = session.Save(PathOf("no-such-folder/history.aigen"));
    ASSERT_FALSE(intoMissingFolder.ok);
    EXPECT_EQ(intoMissingFolder.error.message, "cannot open for write");
    EXPECT_EQ(intoMissingFolder.error.code, 1);

    // The name itself is valid, but no sibling file with a longer name can be
    // made beside it: the save fails before the old file is touched.
    const std::string longName = std::string(242, 'h') + ".aigen";
    WriteFile(dir / longName, "old history");
    ASSERT_EQ(ReadFile(dir / longName), "old history");
    auto failed = session.Save(PathOf(longName.c_str()));
    ASSERT_FALSE(failed.ok);
    EXPECT_FALSE(failed.error.message.empty());
    EXPECT_EQ(ReadFile(dir / longName), "old history");
    // The old file is the only entry, so neither failed save left a partial file or a new folder
    // behind.
    EXPECT_EQ(folder.EntryCount(), 1u);

    // The second save has to replace an existing file. Two entries afterwards, the long name and
    // this one, mean that no temporary file remains.
    ASSERT_TRUE(session.Save(PathOf("history.aigen")).ok);
    ASSERT_TRUE(session.Save(PathOf("history.aigen")).ok);
    EXPECT_EQ(folder.EntryCount(), 2u);
}

} // namespace
