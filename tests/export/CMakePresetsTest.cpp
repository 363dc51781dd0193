/*
 * Checks the text CMakePresetsJson builds from a build type and four folders. Whole documents are
 * compared with golden texts, while the special cases compare two results, search the text or
 * parse it back.
 */
#include <gtest/gtest.h>

#include "core/Json.h"
#include "export/ExportGenerators.h"
#include "tests/support/TestFiles.h"

namespace qv::exporting {
namespace {

// What Golden returns lacks the final line feed that the generator writes, so it is added here.
std::string GoldenText(const char* name) {
    return qv::test::Golden(QV_EXPORT_TEST_DATA, name) + "\n";
}

TEST(CMakePresetsJson, WithoutFoldersReadsTheSdksFromTheEnvironment) {
    EXPECT_EQ(CMakePresetsJson("", "", "", "", ""), GoldenText("CMakePresets-default.json"));
}

TEST(CMakePresetsJson, WithEveryFolderAndDebugBuilds) {
    EXPECT_EQ(CMakePresetsJson("Debug", "C:\\SDKs\\vst3sdk", "/opt/aax", "/opt/clap/include", "/opt/au"),
              GoldenText("CMakePresets-debug-folders.json"));
}

TEST(CMakePresetsJson, OnlyTheExactDebugSelectsDebug) {
    const String release = CMakePresetsJson("Release", "", "", "", "");
    // Case, a longer name and a space on either side each spoil the match, and the result must
    // then equal the Release text in full.
    for (const char* type : {"debug", "DEBUG", "RelWithDebInfo", " Debug", "Debug "}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(CMakePresetsJson(type, "", "", "", ""), release);
    }
}

TEST(CMakePresetsJson, FolderTextIsEscapedAndNeverTakenForAMarker) {
    const String vst3 = "/sdk/\"quoted\" @CFG@ @SDK_LINE@\x01";
    const String text = CMakePresetsJson("Debug", vst3, "", "", "");
    EXPECT_NE(text.find("\"QV_VST3_SDK_DIR\": \"/sdk/\\\"quoted\\\" @CFG@ @SDK_LINE@\\u0001\""),
              String::npos);
    // The folder does not contain this marker, so finding it would mean the generator left one of
    // its own unfilled.
    EXPECT_EQ(text.find("@SDK_ONLY@"), String::npos);

    auto parsed = Json::Parse(text);
    ASSERT_TRUE(parsed.ok) << parsed.error.message;
    const Json& presets = *parsed.value.Find("configurePresets");
    ASSERT_EQ(presets.items.size(), 3u);
    // Parsing undoes the escapes, so each of the three presets must give back the folder exactly.
    for (const Json& preset : presets.items) {
        const Json* value = preset.Find("cacheVariables")->Find("QV_VST3_SDK_DIR");
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->stringValue, vst3);
    }
    EXPECT_EQ(presets.items[1].Find("cacheVariables")->Find("CMAKE_BUILD_TYPE")->stringValue, "Debug");
}

} // namespace
} // namespace qv::exporting
