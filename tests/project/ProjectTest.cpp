/*
 * Tests how a project becomes JSON text and a file, and how it comes back. EveryFieldSet builds a
 * project with awkward values, ExpectSameProject compares two projects, and FromText runs the
 * parser and then the project reader without a file. The ProjectFileTest cases work in a temporary
 * folder, and several count its entries so that a file left beside the project is noticed. The
 * remaining cases pin down which odd input falls back to a default, which is converted and which
 * is an error.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "core/File.h"
#include "core/Json.h"
#include "project/Project.h"
#include "project/QvuNode.h"
#include "tests/support/TestFiles.h"

namespace fs = std::filesystem;
using qv::plugin::PluginDescription;

namespace {

std::string Golden(const char* name) { return qv::test::Golden(QV_PROJECT_TEST_DATA, name); }

// Gives each test its own temporary folder, reached as a qv::Path through At and as a filesystem
// path through dir_.
class ProjectFileTest : public testing::Test {
protected:
    qv::Path At(const char* name) const { return qv::Path(folder_ / name); }

    qv::test::TempFolder folder_;
    // Refers into folder_, so it must stay declared after it: members are initialised in the order
    // of their declaration.
    const fs::path& dir_ = folder_.Root();
};

// Fills the project with values chosen to stress the writer and the reader. A field added to the
// project has to be set here and compared in ExpectSameProject, or the round trip does not cover
// it.
qv::Project EveryFieldSet() {
    qv::Project p;
    PluginDescription& d = p.description;
    // C3 BC is the UTF-8 form of a u with two dots, and the quotes have to be escaped in JSON, as
    // do the backslash, line break and tabs in the texts below.
    d.name = "Gr\xC3\xBC" "n \"Delay\"";
    d.vendor = "Acme\\Audio";
    d.version = "2.10.3";
    d.bundleId = "com.acme.delay";
    d.uniqueId = "GrDl";
    // 31 is 1+2+4+8+16, so the five lowest format bits are set.
    d.formats = 31;
    d.numInputs = 1;
    // Does not fit a signed 32-bit number, so it is saved as -1 and must come back unsigned.
    d.numOutputs = 4294967295u;
    d.copyright = "(c) 2026 Acme";
    d.website = "https://acme.example";
    d.email = "dev@acme.example";
    d.pluginDescription = "A delay\nwith\ttabs";
    d.manufacturerCode = "Acme";
    d.auExportPrefix = "AcmeDelayAU";
    d.auMainType = "kAudioUnitType_MusicEffect";
    d.auSubtype = "GrDl";
    // 2 to the power 31, the first value whose signed form is negative: it is saved as
    // -2147483648.
    d.aaxManufacturerId = 2147483648u;
    d.aaxProductId = 123456789;
    d.vst3Category = "Fx, Delay";
    d.aaxCategory = "Delay, Modulation";
    d.lv2Uri = "urn:acme:delay";
    d.isSynth = true;
    d.midiInput = true;
    d.midiOutput = true;
    d.midiInputs = 16;
    d.midiOutputs = 3;
    d.channelLayout = "5.1";
    d.latencySamples = 512;
    d.tailSamples = 48000;
    d.clapFeatures = "audio-effect, delay";
    d.teamId = "ABCDE12345";
    d.minMacOs = "11.0";
    d.minWindows = "10";
    d.supportsPresets = true;
    qv::ProjectBuildConfig& b = p.build;
    b.format = "ninja";
    b.ideTarget = "vscode";
    b.headlessBuild = false;
    b.projectFolder = "/home/user/Plugins/Grun Delay";
    b.activeIde = "vscode";
    b.buildType = "Debug";
    b.vst3SdkDir = "/sdk/vst3";
    b.aaxSdkDir = "/sdk/aax";
    b.clapSdkDir = "/sdk/clap";
    b.auSdkDir = "/sdk/au";
    // The largest version the reader accepts; one more is reported as out of range.
    p.version = 2147483647u;
    return p;
}

// Compares member by member, so that a failure names the field that was lost.
void ExpectSameProject(const qv::Project& a, const qv::Project& b) {
    const PluginDescription& x = a.description;
    const PluginDescription& y = b.description;
    EXPECT_EQ(x.name, y.name);
    EXPECT_EQ(x.vendor, y.vendor);
    EXPECT_EQ(x.version, y.version);
    EXPECT_EQ(x.bundleId, y.bundleId);
    EXPECT_EQ(x.uniqueId, y.uniqueId);
    EXPECT_EQ(x.formats, y.formats);
    EXPECT_EQ(x.numInputs, y.numInputs);
    EXPECT_EQ(x.numOutputs, y.numOutputs);
    EXPECT_EQ(x.copyright, y.copyright);
    EXPECT_EQ(x.website, y.website);
    EXPECT_EQ(x.email, y.email);
    EXPECT_EQ(x.pluginDescription, y.pluginDescription);
    EXPECT_EQ(x.manufacturerCode, y.manufacturerCode);
    EXPECT_EQ(x.auExportPrefix, y.auExportPrefix);
    EXPECT_EQ(x.auMainType, y.auMainType);
    EXPECT_EQ(x.auSubtype, y.auSubtype);
    EXPECT_EQ(x.aaxManufacturerId, y.aaxManufacturerId);
    EXPECT_EQ(x.aaxProductId, y.aaxProductId);
    EXPECT_EQ(x.vst3Category, y.vst3Category);
    EXPECT_EQ(x.aaxCategory, y.aaxCategory);
    EXPECT_EQ(x.lv2Uri, y.lv2Uri);
    EXPECT_EQ(x.isSynth, y.isSynth);
    EXPECT_EQ(x.midiInput, y.midiInput);
    EXPECT_EQ(x.midiOutput, y.midiOutput);
    EXPECT_EQ(x.midiInputs, y.midiInputs);
    EXPECT_EQ(x.midiOutputs, y.midiOutputs);
    EXPECT_EQ(x.channelLayout, y.channelLayout);
    EXPECT_EQ(x.latencySamples, y.latencySamples);
    EXPECT_EQ(x.tailSamples, y.tailSamples);
    EXPECT_EQ(x.clapFeatures, y.clapFeatures);
    EXPECT_EQ(x.teamId, y.teamId);
    EXPECT_EQ(x.minMacOs, y.minMacOs);
    EXPECT_EQ(x.minWindows, y.minWindows);
    EXPECT_EQ(x.supportsPresets, y.supportsPresets);
    EXPECT_EQ(a.build.format, b.build.format);
    EXPECT_EQ(a.build.ideTarget, b.build.ideTarget);
    EXPECT_EQ(a.build.headlessBuild, b.build.headlessBuild);
    EXPECT_EQ(a.build.projectFolder, b.build.projectFolder);
    EXPECT_EQ(a.build.activeIde, b.build.activeIde);
    EXPECT_EQ(a.build.buildType, b.build.buildType);
    EXPECT_EQ(a.build.vst3SdkDir, b.build.vst3SdkDir);
    EXPECT_EQ(a.build.aaxSdkDir, b.build.aaxSdkDir);
    EXPECT_EQ(a.build.clapSdkDir, b.build.clapSdkDir);
    EXPECT_EQ(a.build.auSdkDir, b.build.auSdkDir);
    EXPECT_EQ(a.version, b.version);
}

// A parse failure is recorded without stopping, and the reader then still runs on whatever value
// the parser returned. Callers therefore pass valid JSON and look only at the reader's result.
qv::Result<qv::Project> FromText(const std::string& text) {
    auto json = qv::Json::Parse(text);
    EXPECT_TRUE(json.ok) << json.error.message;
    return qv::Project::FromJson(json.value);
}

} // namespace

TEST_F(ProjectFileTest, DefaultProjectMatchesGoldenByteForByte) {
    const std::string golden = Golden("default-project.json");
    EXPECT_EQ(qv::Project().ToJson().Dump(true), golden);
    // The saved file must hold the very text of the indented dump, with nothing added at the end
    // or converted on the way.
    ASSERT_TRUE(qv::Project().Save(At("Untitled.qvproj")).ok);
    EXPECT_EQ(qv::test::ReadFile(dir_ / "Untitled.qvproj"), golden);
}

TEST_F(ProjectFileTest, EveryFieldSurvivesSaveAndLoad) {
    const qv::Project original = EveryFieldSet();
    ASSERT_TRUE(original.Save(At("Delay.qvproj")).ok);
    const std::string text = qv::test::ReadFile(dir_ / "Delay.qvproj");
    // The signed forms are looked for in the text itself, since the round trip below would also
    // pass if the numbers were written unsigned.
    EXPECT_NE(text.find("\"numOutputs\": -1,"), std::string::npos);
    EXPECT_NE(text.find("\"aaxManufacturerId\": -2147483648,"), std::string::npos);
    auto loaded = qv::Project::Load(At("Delay.qvproj"));
    ASSERT_TRUE(loaded.ok) << loaded.error.message;
    ExpectSameProject(loaded.value, original);
    // Writing the loaded project again must give the same bytes, which also covers members that
    // ExpectSameProject does not compare.
    EXPECT_EQ(loaded.value.ToJson().Dump(true), text);
}

TEST_F(ProjectFileTest, SaveReplacesTheOldFileAndLeavesNothingBesideIt) {
    qv::test::WriteFile(dir_ / "Old.qvproj", "old content");
    ASSERT_TRUE(EveryFieldSet().Save(At("Old.qvproj")).ok);
    EXPECT_TRUE(qv::Project::Load(At("Old.qvproj")).ok);
    // Just the project itself may be left in the folder, with no temporary or backup file.
    EXPECT_EQ(folder_.EntryCount(), 1u);
}

TEST_F(ProjectFileTest, FailedSaveKeepsThePreviousFile) {
    const std::string previous = qv::Project().ToJson().Dump(true);
    qv::test::WriteFile(dir_ / "Keep.qvproj", previous);
    // A file-size limit below the new document makes the write itself fail,
    // as a full disk would.
    qv::Result<void> saved;
    // The old file is written before the limit applies and read back after it, so that only the
    // save runs into it. The result leaves the lambda through the captured variable.
    qv::test::WithFileSizeLimit(64, [&] { saved = EveryFieldSet().Save(At("Keep.qvproj")); });

    ASSERT_FALSE(saved.ok);
    EXPECT_EQ(saved.error.message, "write error");
    EXPECT_EQ(saved.error.code, 3);
    // The old bytes must be intact, so a save may not truncate the target before the new content
    // has been written in full.
    EXPECT_EQ(qv::test::ReadFile(dir_ / "Keep.qvproj"), previous);
    EXPECT_EQ(folder_.EntryCount(), 1u);
}

TEST_F(ProjectFileTest, SaveOntoAFolderFailsAndKeepsIt) {
    // The entry inside keeps the folder from being empty, so it cannot simply be replaced by a
    // file.
    fs::create_directories(dir_ / "Busy.qvproj" / "inside");
    auto saved = qv::Project().Save(At("Busy.qvproj"));
    ASSERT_FALSE(saved.ok);
    EXPECT_FALSE(saved.error.message.empty());
    EXPECT_TRUE(fs::is_directory(dir_ / "Busy.qvproj" / "inside"));
    // Only the top level is counted: Busy.qvproj is the one entry, and a leftover temporary file
    // would make two.
    EXPECT_EQ(folder_.EntryCount(), 1u);
}

TEST_F(ProjectFileTest, LoadErrors) {
    auto missing = qv::Project::Load(At("missing.qvproj"));
    ASSERT_FALSE(missing.ok);
    EXPECT_EQ(missing.error.message, "cannot open for read");
    // A file that cannot be opened has code 1, while wrong content, as in the table below, has
    // code 0.
    EXPECT_EQ(missing.error.code, 1);

    struct Case {
        const char* name;
        std::string text;
        const char* error;
    };
    const std::string valid = qv::Project().ToJson().Dump(true);
    // Offsets count bytes from 0: in {"version": } the closing brace is byte 12, where a value
    // should start. A byte-order mark is not skipped, so the otherwise valid document already
    // fails at byte 0.
    const Case kCases[] = {
        {"array root", "[1, 2]", "project root must be a JSON object"},
        {"byte-order mark", "\xEF\xBB\xBF" + valid, "invalid value at offset 0"},
        {"malformed", "{\"version\": }", "invalid value at offset 12"},
        {"negative version", R"({"version": -1})", "negative project version"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // One file is overwritten for each row, so a row does not see the text of the one before.
        qv::test::WriteFile(dir_ / "case.qvproj", c.text);
        auto r = qv::Project::Load(At("case.qvproj"));
        ASSERT_FALSE(r.ok);
        EXPECT_EQ(r.error.message, c.error);
        EXPECT_EQ(r.error.code, 0);
    }

    // Puts a carriage return before each line feed, as an editor on Windows may do. JSON counts it
    // as white space, so the file must still load.
    std::string crlf;
    for (char ch : valid) {
        if (ch == '\n') crlf += '\r';
        crlf += ch;
    }
    qv::test::WriteFile(dir_ / "crlf.qvproj", crlf);
    EXPECT_TRUE(qv::Project::Load(At("crlf.qvproj")).ok);
}

// Input that is valid JSON but of the wrong kind or size must not stop the load. Each row holds a
// text and a check of the fields it should lead to.
TEST(ProjectTest, LenientReader) {
    struct Case {
        const char* name;
        const char* text;
        std::function<void(const qv::Project&)> check;
    };
    // A version of 0 or of the wrong kind becomes 1, and fractions are cut off, so 1.9 gives 1 and
    // 2147483647.5 still fits. Minus zero is not less than zero and so is no error. In the token
    // list, 24 is 8+16: the second "clap" changes nothing, and the number 4 and the upper-case
    // "VST3" are passed over.
    const Case kCases[] = {
        {"empty object", "{}", [](const qv::Project& p) { EXPECT_EQ(p.version, 1u); }},
        {"version 0", R"({"version": 0})", [](const qv::Project& p) { EXPECT_EQ(p.version, 1u); }},
        {"version 7", R"({"version": 7})", [](const qv::Project& p) { EXPECT_EQ(p.version, 7u); }},
        {"version 1.9", R"({"version": 1.9})", [](const qv::Project& p) { EXPECT_EQ(p.version, 1u); }},
        {"version string", R"({"version": "2"})", [](const qv::Project& p) { EXPECT_EQ(p.version, 1u); }},
        {"version -0", R"({"version": -0.0})", [](const qv::Project& p) { EXPECT_EQ(p.version, 1u); }},
        {"version largest", R"({"version": 2147483647.5})",
         [](const qv::Project& p) { EXPECT_EQ(p.version, 2147483647u); }},
        {"description array", R"({"description": [1], "build": "x"})",
         [](const qv::Project& p) {
             // A description that is an array and a build that is a string count as absent, so the
             // defaults remain.
             EXPECT_EQ(p.description.formats, 9u);
             EXPECT_EQ(p.build.buildType, "Release");
         }},
        {"formats tokens", R"({"description": {"formats": ["clap", "VST3", 4, "clap", "standalone"]}})",
         [](const qv::Project& p) { EXPECT_EQ(p.description.formats, 24u); }},
        {"formats empty", R"({"description": {"formats": []}})",
         [](const qv::Project& p) { EXPECT_EQ(p.description.formats, 0u); }},
        {"formats string", R"({"description": {"formats": "vst3"}})",
         [](const qv::Project& p) { EXPECT_EQ(p.description.formats, 0u); }},
        {"formats absent", R"({"description": {"name": "X"}})",
         [](const qv::Project& p) {
             // Only a missing list keeps the default 9; a list that is empty or not an array gives
             // 0, as the rows above show.
             EXPECT_EQ(p.description.formats, 9u);
             EXPECT_EQ(p.description.name, "X");
         }},
        {"numbers", R"({"description": {"numInputs": 2.9, "numOutputs": -1, "midiInputs": 4294967296,
                                         "latencySamples": "2", "isSynth": 1, "name": 3}})",
         [](const qv::Project& p) {
             // Numbers lose their fraction and then wrap at 32 bits: 2.9 gives 2, -1 gives
             // 4294967295 and 4294967296 gives 0. A value of the wrong kind is not converted, so
             // the 1 does not count as true.
             EXPECT_EQ(p.description.numInputs, 2u);
             EXPECT_EQ(p.description.numOutputs, 4294967295u);
             EXPECT_EQ(p.description.midiInputs, 0u);
             EXPECT_EQ(p.description.latencySamples, 0u);
             EXPECT_FALSE(p.description.isSynth);
             EXPECT_EQ(p.description.name, "");
         }},
        {"numbers out of range", R"({"description": {"numInputs": 1e999, "numOutputs": -1e999, "tailSamples": 1e19}})",
         [](const qv::Project& p) {
             EXPECT_EQ(p.description.numInputs, 0u);
             EXPECT_EQ(p.description.numOutputs, 0u);
             // 1e19 lies beyond the signed 64-bit range, whose end is near 9.2e18. It gives 0
             // rather than its low 32 bits, which are not zero.
             EXPECT_EQ(p.description.tailSamples, 0u);
         }},
        {"build and unknown members",
         R"({"qvu": {"kind": 3}, "extra": 1, "build": {"headlessBuild": false, "buildType": "Debug", "x": 1}})",
         [](const qv::Project& p) {
             EXPECT_FALSE(p.build.headlessBuild);
             EXPECT_EQ(p.build.buildType, "Debug");
         }},
        {"repeated key keeps the last", R"({"description": {"name": "A", "name": "B"}})",
         [](const qv::Project& p) { EXPECT_EQ(p.description.name, "B"); }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        auto r = FromText(c.text);
        // Stops the whole test at the first row that fails to load, so check sees only projects
        // that were really read.
        ASSERT_TRUE(r.ok) << r.error.message;
        c.check(r.value);
    }
}

TEST(ProjectTest, ReaderErrors) {
    struct Case {
        const char* text;
        const char* error;
    };
    // The sign is tested before the fraction is cut off, so -0.5 is an error although it would
    // become 0. The upper limit is 2147483647, although the field could hold 4294967295.
    constexpr Case kCases[] = {
        {"[]", "project root must be a JSON object"},
        {"\"text\"", "project root must be a JSON object"},
        {"null", "project root must be a JSON object"},
        {R"({"version": -1, "description": {"name": "x"}})", "negative project version"},
        {R"({"version": -0.5})", "negative project version"},
        {R"({"version": -1e999})", "negative project version"},
        {R"({"version": 2147483648})", "project version out of range"},
        {R"({"version": 4294967295})", "project version out of range"},
        {R"({"version": 1e999})", "project version out of range"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        auto r = FromText(c.text);
        ASSERT_FALSE(r.ok);
        EXPECT_EQ(r.error.message, c.error);
        EXPECT_EQ(r.error.code, 0);
        // A failed read hands back no half-filled project: the row with the name "x" must still
        // give an empty name.
        EXPECT_EQ(r.value.description.name, "");
    }
}

TEST(ProjectTest, WritesNumbersAsSignedAndNoFormats) {
    qv::Project p;
    p.description.aaxProductId = 4294967295u;
    p.description.formats = 0;
    const std::string text = p.ToJson().Dump(true);
    EXPECT_NE(text.find("\"aaxProductId\": -1,"), std::string::npos);
    EXPECT_NE(text.find("\"formats\": [],"), std::string::npos);
    auto back = qv::Project::FromJson(p.ToJson());
    ASSERT_TRUE(back.ok);
    // The -1 in the JSON turns back into the largest unsigned value, so nothing is lost by writing
    // it signed.
    EXPECT_EQ(back.value.description.aaxProductId, 4294967295u);

    // Migrating with 0 as the second argument sets the version to 1, whatever the project held
    // before.
    p.version = 5;
    EXPECT_TRUE(qv::Project::Migrate(p, 0).ok);
    EXPECT_EQ(p.version, 1u);
}

// Truncated and mutated project files must load as a project or fail with a
// message, never crash.
TEST_F(ProjectFileTest, DamagedFilesNeverCrashTheLoader) {
    qv::Json document = EveryFieldSet().ToJson();
    qv::QvuNode knob;
    knob.kind = qv::QvuNode::Knob;
    knob.text = "Gain";
    qv::QvuNode root;
    root.children.push_back(knob);
    // Adds a small node tree under "qvu", so that the damage also falls on nested objects and
    // arrays.
    document.Set("qvu", root.ToJson());
    const std::string full = document.Dump(true);
    const qv::Path path = At("damaged.qvproj");

    // Either outcome is accepted, because an edit may leave a valid document. The one demand is
    // that a failure carries a message.
    auto check = [&](const std::string& bytes) {
        qv::test::WriteFile(dir_ / "damaged.qvproj", bytes);
        auto r = qv::Project::Load(path);
        if (!r.ok) {
            EXPECT_FALSE(r.error.message.empty());
        }
    };
    // Cuts the text at each third length, beginning with an empty file and stopping short of the
    // full document.
    for (size_t length = 0; length < full.size(); length += 3) check(full.substr(0, length));

    // A fixed seed repeats the same edits in each run, so a failure can be reproduced. The plain
    // modulo keeps this true across standard libraries, whose distributions may differ.
    std::mt19937 random(20261219);
    // Mostly bytes that matter to a JSON parser, plus a zero byte and 0x80, which on its own is
    // not valid UTF-8.
    const char kBytes[] = {'{', '}', '[', ']', '"', ',', ':', '-', '\\', '0', '9', 'e', '.', ' ', '\0', '\x80'};
    for (int round = 0; round < 400; ++round) {
        std::string bytes = full;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) {
            // The text cannot run empty, which would make this a division by zero: four edits
            // remove at most 32 bytes, and the document is far longer.
            const size_t at = random() % bytes.size();
            const char byte = kBytes[random() % sizeof(kBytes)];
            switch (random() % 3) {
            case 0: bytes[at] = byte; break;
            case 1: bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), byte); break;
            // Removes one to eight bytes; erase stops at the end of the string when fewer are
            // left.
            default: bytes.erase(at, 1 + random() % 8); break;
            }
        }
        check(bytes);
    }
}
