/*
 * Checks the distribution manifest at two levels: BuildManifest makes the JSON value in memory
 * from an export manifest, a project and a target, and Pack puts it on disk as distribution.json
 * under the export root. Synth and Manifest supply fixed inputs, so results can be compared with
 * golden texts. The tests that write work inside a TempFolder. The failure cases also look at what
 * is left on disk, since a failed Pack must not disturb what was there.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/Json.h"
#include "export/DistributionPackager.h"
#include "tests/support/TestFiles.h"

namespace fs = std::filesystem;
using qv::DistributionPackager;

namespace {

// Three formats, of which AU is not buildable, so Pack reports a formatCount of 3 and a
// buildableCount of 2 for this mask.
constexpr uint32_t kVst3ClapAu = 1 | 2 | 8;

qv::Project Synth(uint32_t formats) {
    qv::Project project;
    project.description.name = "Synth";
    project.description.vendor = "Quorvel Audio";
    project.description.bundleId = "com.quorvel.synth";
    project.description.uniqueId = "QvSy";
    project.description.formats = formats;
    return project;
}

// Composes the paths as text and creates nothing on disk, so a test that needs the root to exist
// must make it first.
qv::ExportManifest Manifest(const std::string& root) {
    qv::ExportManifest manifest;
    manifest.root = root;
    manifest.projectFile = root + "/Synth.qvproj";
    manifest.cmakeLists = root + "/CMakeLists.txt";
    manifest.pluginCmake = root + "/cmake/QVPlugin.cmake";
    manifest.assetsManifest = root + "/assets/manifest.json";
    manifest.widgetCount = 6;
    return manifest;
}

// No temporary file of a write is left beside the manifest.
size_t EntryCount(const fs::path& folder) {
    // The iterator skips the dot entries and does not descend into subfolders, so a count of 1
    // means a single entry stands directly in the folder.
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++count;
    return count;
}

} // namespace

TEST(DistributionPackagerTest, ManifestGoldens) {
    struct Case {
        const char* platform;
        const char* arch;
        const char* golden;
    };
    constexpr Case kCases[] = {
        {"mac", "arm64", "distribution-mac-arm64.json"},
        {"linux", "x86_64", "distribution-linux-x86_64.json"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.golden);
        auto manifest = DistributionPackager::BuildManifest(Manifest("/exports/Synth"), Synth(kVst3ClapAu),
                                                            c.platform, c.arch);
        ASSERT_TRUE(manifest.ok) << manifest.error.message;
        EXPECT_EQ(manifest.value.Dump(true), qv::test::Golden(QV_EXPORT_TEST_DATA, c.golden));
    }
}

// The helper builds the CLAP module and the standalone program everywhere;
// AU and AAX need their SDKs.
TEST(DistributionPackagerTest, ClapAndStandaloneAreBuildableOnEveryTarget) {
    for (const char* platform : {"win", "mac", "linux"}) {
        SCOPED_TRACE(platform);
        auto manifest =
            DistributionPackager::BuildManifest(Manifest("/exports/Synth"), Synth(31), platform, "x86_64");
        ASSERT_TRUE(manifest.ok) << manifest.error.message;
        const qv::Json* formats = manifest.value.Find("formats");
        ASSERT_NE(formats, nullptr);
        // The pairs are compared in order, and the expected list is the same for the three
        // platforms. A format that cannot be built stays in the manifest with buildable set to
        // false instead of being left out.
        std::vector<std::pair<std::string, bool>> buildable;
        for (const qv::Json& format : formats->items)
            buildable.emplace_back(format.Find("format")->stringValue, format.Find("buildable")->boolValue);
        EXPECT_EQ(buildable, (std::vector<std::pair<std::string, bool>>{
                                 {"VST3", true}, {"AU", false}, {"AAX", false}, {"CLAP", true}, {"Standalone", true}}));
    }
}

TEST(DistributionPackagerTest, NoFormatsAndEmptyPaths) {
    auto manifest = DistributionPackager::BuildManifest(qv::ExportManifest(), Synth(0), "win", "x86_64");
    ASSERT_TRUE(manifest.ok);
    const qv::Json* formats = manifest.value.Find("formats");
    ASSERT_NE(formats, nullptr);
    // With a mask of 0 the member must still be an array, neither null nor absent, so that a
    // reader can loop over it without a special case.
    EXPECT_EQ(formats->kind, qv::Json::Kind::Array);
    EXPECT_TRUE(formats->items.empty());
    const qv::Json* artifacts = manifest.value.Find("artifacts");
    ASSERT_NE(artifacts, nullptr);
    // Empty paths keep their places: each of the four artifacts becomes an empty string and none
    // is dropped.
    ASSERT_EQ(artifacts->items.size(), 4u);
    for (const qv::Json& name : artifacts->items) EXPECT_EQ(name.stringValue, "");
    EXPECT_EQ(manifest.value.Find("target")->stringValue, "win/x86_64");
}

TEST(DistributionPackagerTest, MissingTargetNamesAreRefused) {
    qv::test::TempFolder folder;
    const std::string root = folder / "out";
    struct Case {
        const char* platform;
        const char* arch;
        const char* error;
    };
    // Null and empty both count as a missing name. Each case lacks one name only, so which of the
    // two is checked first is not fixed here.
    constexpr Case kCases[] = {
        {nullptr, "x86_64", "distribution target has no platform name"},
        {"", "x86_64", "distribution target has no platform name"},
        {"mac", nullptr, "distribution target has no architecture name"},
        {"mac", "", "distribution target has no architecture name"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.error);
        auto built = DistributionPackager::BuildManifest(Manifest(root), Synth(kVst3ClapAu), c.platform, c.arch);
        EXPECT_FALSE(built.ok);
        EXPECT_EQ(built.error.message, c.error);
        auto packed = DistributionPackager::Pack(Manifest(root), Synth(kVst3ClapAu), c.platform, c.arch);
        EXPECT_FALSE(packed.ok);
        EXPECT_EQ(packed.error.message, c.error);
        // A refused target carries code 0, unlike the failed writes tested further down, whose
        // codes are not 0.
        EXPECT_EQ(packed.error.code, 0);
    }
    // The refusal has to come before Pack creates any folder, or the root would exist by now.
    EXPECT_FALSE(fs::exists(root));
}

TEST(DistributionPackagerTest, PackCreatesTheRootAndReplacesTheManifest) {
    qv::test::TempFolder folder;
    const std::string root = folder / "exports/Synth";
    auto first = DistributionPackager::Pack(Manifest(root), Synth(1 | 8), "win", "x86_64");
    ASSERT_TRUE(first.ok) << first.error.message;
    EXPECT_EQ(first.value.exportRoot, root);
    EXPECT_EQ(first.value.manifestPath, root + "/distribution.json");
    EXPECT_EQ(first.value.formatCount, 2u);
    EXPECT_EQ(first.value.buildableCount, 2u) << "VST3 and CLAP";
    EXPECT_EQ(first.value.widgetCount, 6u);

    auto second = DistributionPackager::Pack(Manifest(root), Synth(kVst3ClapAu), "mac", "arm64");
    ASSERT_TRUE(second.ok) << second.error.message;
    EXPECT_EQ(second.value.formatCount, 3u);
    EXPECT_EQ(second.value.buildableCount, 2u) << "VST3 and CLAP, not AU";
    // BuildManifest matches this same golden text with the root /exports/Synth. The manifest must
    // therefore hold nothing of the absolute root, or the temporary folder's path would break the
    // match.
    EXPECT_EQ(qv::test::ReadFile(root + "/distribution.json"),
              qv::test::Golden(QV_EXPORT_TEST_DATA, "distribution-mac-arm64.json"));
    EXPECT_EQ(EntryCount(root), 1u);
}

TEST(DistributionPackagerTest, PackReplacesAManifestLinkLeadingOutOfTheExport) {
    qv::test::TempFolder folder;
    const std::string root = folder / "exports/Synth";
    std::filesystem::create_directories(root);
    // The link is resolved from its own folder, so from exports/Synth it leads two levels up, to a
    // file in the temporary folder that does not exist. A write that followed the link would
    // create that file.
    std::filesystem::create_symlink("../../.bash_aliases", root + "/distribution.json");
    auto packed = DistributionPackager::Pack(Manifest(root), Synth(1 | 8), "win", "x86_64");
    ASSERT_TRUE(packed.ok) << packed.error.message;
    EXPECT_FALSE(std::filesystem::exists(folder / ".bash_aliases"));
    // symlink_status looks at the entry itself. Following the link instead could report a regular
    // file while the link was still in place.
    EXPECT_TRUE(
        std::filesystem::is_regular_file(std::filesystem::symlink_status(root + "/distribution.json")));
}

TEST(DistributionPackagerTest, PackWhereTheFileCannotBeWritten) {
    qv::test::TempFolder folder;
    const std::string root = folder / "Synth";
    // A folder already stands under the manifest's name, and a file cannot take its place.
    fs::create_directories(fs::path(root) / "distribution.json");
    auto packed = DistributionPackager::Pack(Manifest(root), Synth(kVst3ClapAu), "mac", "arm64");
    EXPECT_FALSE(packed.ok);
    EXPECT_FALSE(packed.error.message.empty());
    EXPECT_NE(packed.error.code, 0);
    EXPECT_TRUE(fs::is_directory(fs::path(root) / "distribution.json"));
    // The one entry is that folder; a leftover temporary file would make it two.
    EXPECT_EQ(EntryCount(root), 1u);

    // A root that cannot be made, or none, is the file layer's error too.
    const std::string file = folder.Write("file", "x");
    auto underFile = DistributionPackager::Pack(Manifest(file + "/Synth"), Synth(8), "mac", "arm64");
    EXPECT_FALSE(underFile.ok);
    // rfind with position 0 can match only at the start of the text, so this tests for a prefix
    // and leaves the rest of the message open.
    EXPECT_EQ(underFile.error.message.rfind("create_directories: ", 0), 0u) << underFile.error.message;
    auto noRoot = DistributionPackager::Pack(qv::ExportManifest(), Synth(8), "mac", "arm64");
    EXPECT_FALSE(noRoot.ok);
    EXPECT_EQ(noRoot.error.message.rfind("create_directories: ", 0), 0u) << noRoot.error.message;
}

TEST(DistributionPackagerTest, FailedPackKeepsThePreviousManifest) {
    qv::test::TempFolder folder;
    const std::string root = folder / "Synth";
    auto first = DistributionPackager::Pack(Manifest(root), Synth(8), "linux", "x86_64");
    ASSERT_TRUE(first.ok) << first.error.message;
    const std::string before = qv::test::ReadFile(first.value.manifestPath);

    // The limit is too small for the manifest text, so the write itself fails although the folder
    // is usable. The second call has other formats and another target, so its text would differ
    // from the first and even a partial replacement would show below.
    qv::test::WithFileSizeLimit(16, [&] {
        auto failed = DistributionPackager::Pack(Manifest(root), Synth(kVst3ClapAu), "mac", "arm64");
        EXPECT_FALSE(failed.ok);
        EXPECT_EQ(failed.error.code, 3) << failed.error.message;
    });
    // The old text survives only if the new one is completed elsewhere before it takes over the
    // name; writing in place would already have cut the old file short.
    EXPECT_EQ(qv::test::ReadFile(first.value.manifestPath), before);
    EXPECT_EQ(EntryCount(root), 1u);
}
