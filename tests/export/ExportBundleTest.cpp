/*
 * Runs ExportBundle::Export on real temporary folders and checks three things against each other:
 * the returned manifest or error, the files found on disk, and their contents. A test usually
 * takes a request from SampleRequest, changes one aspect, exports, and compares what FilesBelow
 * lists with an expected set. That set mostly comes from kWriteOrder, which also fixes the order
 * of the writes, so moving an entry there changes what several tests mean. Several tests export
 * twice into one folder, where the second run depends on what the first left behind.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "core/File.h"
#include "core/FileSync.h"
#include "core/Json.h"
#include "export/ExportBundle.h"
#include "export/ExportGenerators.h"
#include "project/ExportValidation.h"
#include "project/PluginMetadata.h"
#include "tests/export/ExportTestRequest.h"
#include "tests/support/TestFiles.h"

#include <sys/stat.h>

namespace qv {
namespace {

namespace fs = std::filesystem;
using qv::test::Node;
using qv::test::ReadFile;
using qv::test::SampleRequest;
using qv::test::TempFolder;

// Every file below the folder, relative, sorted.
std::vector<std::string> FilesBelow(const fs::path& root) {
    std::vector<std::string> files;
    // The recursive iterator throws on a missing root, so a folder that was never made gives an
    // empty list and a readable mismatch instead of an exception.
    if (!fs::exists(root)) return files;
    // Folders are not listed, so empty ones need their own check. fs::relative resolves links, so
    // a link to a file would be listed under its target's name; a copy that appears under its own
    // name is therefore a real file. A link to a folder is neither listed nor entered.
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (!entry.is_directory()) files.push_back(fs::relative(entry.path(), root).generic_string());
    // Directory iteration has no defined order; sorting makes the list comparable with the result
    // of Sorted.
    std::sort(files.begin(), files.end());
    return files;
}

// The generated files in the order they are written, for an export that
// writes the code editor's files.
const std::vector<std::string> kWriteOrder = {
    "MyDelay.qvproj",
    "CMakeLists.txt",
    "source/PluginEntry.cpp",
    "source/MyDelayPages.xml",
    "CMakePresets.json",
    "README-BUILD.md",
    "cmake/QVPlugin.cmake",
    "AGENTS.md",
    ".github/copilot-instructions.md",
    "assets/manifest.json",
    "plugin-metadata.json",
    ".vscode/extensions.json",
    ".vscode/settings.json",
    "MyDelay.code-workspace",
};

// Takes its argument by value, so sorting leaves kWriteOrder in write order for the tests that
// depend on it.
std::vector<std::string> Sorted(std::vector<std::string> files) {
    std::sort(files.begin(), files.end());
    return files;
}

// Each case breaks an otherwise valid request in one way and expects the exact message, error code
// 0 and an untouched disk.
TEST(ExportBundle, RefusesWithoutCreatingAnything) {
    struct Case {
        const char* name;
        void (*change)(ExportRequest&);
        const char* message;
    };
    const Case kCases[] = {
        {"invalid description",
         [](ExportRequest& r) {
             // Two faults in one request show that validation gathers its findings into one
             // message, in a fixed order and separated by spaces, instead of stopping at the
             // first.
             r.project.description.name.clear();
             r.project.description.formats = 0;
         },
         "export validation failed: MissingName NoFormats"},
        {"inverted range",
         [](ExportRequest& r) {
             // The range runs from 2 down to 1. The knob is added beside the sample's widgets, so
             // the interface still has parameters and the range alone causes the refusal.
             QvuNode knob = Node(QvuNode::Knob, "Mix");
             knob.minValue = 2;
             knob.maxValue = 1;
             r.uiRoot.children.push_back(knob);
         },
         "export validation failed: BadParameterRange"},
        {"no widgets", [](ExportRequest& r) { r.uiRoot.children.clear(); },
         "cannot export an empty interface (no widgets)"},
        {"no knob or slider",
         [](ExportRequest& r) {
             // There are widgets here, one of them nested below the label, but none is a knob or
             // slider. This separates the missing-parameters message from the empty-interface one.
             r.uiRoot.children = {Node(QvuNode::Label, "Title"), Node(QvuNode::Button, "On")};
             r.uiRoot.children[0].children = {Node(QvuNode::Image)};
         },
         "cannot export: interface has no parameters (add at least one knob or slider)"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        ExportRequest request = SampleRequest(temp / "out");
        c.change(request);
        auto result = ExportBundle::Export(request);
        ASSERT_FALSE(result.ok);
        EXPECT_EQ(result.error.message, c.message);
        EXPECT_EQ(result.error.code, 0);
        EXPECT_EQ(result.value.root, "");
        // Counts entries in the temporary folder itself, so even an empty "out" folder left behind
        // by a refused export would fail the test.
        EXPECT_EQ(temp.EntryCount(), 0u);
    }
}

TEST(ExportBundle, WritesTheFilesOfEachIdeChoice) {
    // Relies on the three code editor files being the last entries of kWriteOrder: 14 names become
    // 11. A new entry that does not belong to the editor must go before them.
    const std::vector<std::string> withoutVsCode(kWriteOrder.begin(), kWriteOrder.end() - 3);
    struct Case {
        const char* ide;
        // A reference, not a copy, because the .vscode check below compares its address with that
        // of kWriteOrder.
        const std::vector<std::string>& files;
    };
    // An empty choice counts as the code editor, and the match is exact in letter case: "VSCode"
    // gets the shorter list, just as "xcode" does.
    const Case kCases[] = {{"", kWriteOrder},
                           {"vscode", kWriteOrder},
                           {"xcode", withoutVsCode},
                           {"vs2026", withoutVsCode},
                           {"VSCode", withoutVsCode}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.ide);
        TempFolder temp;
        ExportRequest request = SampleRequest(temp / "out");
        request.ide = c.ide;
        auto result = ExportBundle::Export(request);
        ASSERT_TRUE(result.ok) << result.error.message;
        EXPECT_EQ(FilesBelow(temp.Root() / "out"), Sorted(c.files));
        // The right side asks which list the case refers to, by address, and so whether the editor
        // folder is expected.
        EXPECT_EQ(fs::exists(temp.Root() / "out/.vscode"), &c.files == &kWriteOrder);

        const ExportManifest& m = result.value;
        const std::string out = temp / "out";
        EXPECT_EQ(m.root, out);
        EXPECT_EQ(m.projectFile, out + "/MyDelay.qvproj");
        EXPECT_EQ(m.aaxPages, out + "/source/MyDelayPages.xml");
        // These paths are filled in for all the choices, including "xcode", where the files are
        // not written. A path in the manifest is therefore no proof that the file exists.
        EXPECT_EQ(m.vscodeExtensions, out + "/.vscode/extensions.json");
        EXPECT_EQ(m.vscodeSettings, out + "/.vscode/settings.json");
        EXPECT_EQ(m.codeWorkspace, out + "/MyDelay.code-workspace");
        EXPECT_EQ(m.copilotInstructions, out + "/.github/copilot-instructions.md");
        EXPECT_EQ(m.clapHeadersDir, "");
        EXPECT_EQ(m.uiAssetsDir, "");
        EXPECT_EQ(m.sliceTool, "");
        EXPECT_EQ(m.widgetCount, 6u);
    }
}

// A folder where a file must go stops the export at that file: the files
// before it stay, none after it is made, and the error is the file layer's.
TEST(ExportBundle, StopsAtTheFirstFailedWriteInItsOrder) {
    // Asks the file layer itself what writing onto a folder reports, so the expected message and
    // code follow the platform instead of being spelled out here.
    TempFolder probe;
    fs::create_directories(probe.Root() / "folder");
    const auto expected = File::WriteAllTextAtomically(Path(probe / "folder"), "x");
    ASSERT_FALSE(expected.ok);

    for (size_t blocked = 0; blocked < kWriteOrder.size(); ++blocked) {
        SCOPED_TRACE(kWriteOrder[blocked]);
        TempFolder temp;
        // The subfolder makes the blocked name a folder that is not empty, so it can be neither
        // written as a file nor replaced by renaming a file over it.
        fs::create_directories(temp.Root() / "out" / kWriteOrder[blocked] / "inside");
        auto result = ExportBundle::Export(SampleRequest(temp / "out"));
        ASSERT_FALSE(result.ok);
        EXPECT_EQ(result.error.message, expected.error.message);
        EXPECT_EQ(result.error.code, expected.error.code);
        // A failed export returns an empty manifest, even when CMakeLists.txt was already written,
        // as it is for the later blocked entries.
        EXPECT_EQ(result.value.cmakeLists, "");
        // With blocked = 2 this is MyDelay.qvproj and CMakeLists.txt. The blocking folder does not
        // disturb the comparison, since FilesBelow leaves folders out.
        const std::vector<std::string> before(kWriteOrder.begin(), kWriteOrder.begin() + blocked);
        const std::vector<std::string> files = FilesBelow(temp.Root() / "out");
        EXPECT_EQ(files, Sorted(before));
    }
}

// The counts live outside the test because CountingSync is a plain function and cannot capture
// them. They run on for the whole process, so another test using the hook has to start from the
// values it finds.
std::atomic<int> fileFlushes{0};
std::atomic<int> folderFlushes{0};

// Stands in for the real flush: it looks at the descriptor to tell folders from files, counts it
// and reports success without flushing anything.
int CountingSync(int descriptor) {
    struct stat flushed {};
    fstat(descriptor, &flushed);
    // The conditional yields one of the two counters itself, not a copy, so the increment lands on
    // the chosen one. The parentheses are needed for that.
    ++(S_ISDIR(flushed.st_mode) ? folderFlushes : fileFlushes);
    return 0;
}

TEST(ExportBundle, FlushesEveryFileOnceAndEachFolderOnce) {
    TempFolder temp;
    const FileSyncFunction previous = SetFileSyncForTesting(CountingSync);
    const bool exported = ExportBundle::Export(SampleRequest(temp / "out")).ok;
    // Put back before the first assertion: ASSERT_TRUE returns from the test on failure, which
    // would leave the counting hook in place for later tests.
    SetFileSyncForTesting(previous);
    ASSERT_TRUE(exported);
    std::vector<std::string> folders;
    // Files at the top have an empty parent path, which stands for the export folder itself. The
    // 14 files give six folders: that one, .github, .vscode, assets, cmake and source.
    for (const std::string& file : kWriteOrder) folders.push_back(fs::path(file).parent_path().string());
    std::sort(folders.begin(), folders.end());
    // std::unique removes adjacent duplicates, hence the sort before it.
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    EXPECT_EQ(fileFlushes.load(), static_cast<int>(kWriteOrder.size()));
    EXPECT_EQ(folderFlushes.load(), static_cast<int>(folders.size()));
}

// The helper has two possible places relative to the include folder: cmake three levels up, here
// sdk/cmake, and lib/cmake/qv beside it. The different contents show which one was taken.
TEST(ExportBundle, CopiesTheHelperFoundBesideTheClapHeadersWithThem) {
    TempFolder temp;
    temp.Write("sdk/third_party/clap/include/clap/clap.h", "// clap");
    temp.Write("sdk/third_party/clap/LICENSE", "MIT");
    temp.Write("sdk/cmake/QVPlugin.cmake", "# first\n");
    temp.Write("sdk/third_party/clap/lib/cmake/qv/QVPlugin.cmake", "# second\n");
    ExportRequest request = SampleRequest(temp / "out");
    request.clapIncludeDir = temp / "sdk/third_party/clap/include";

    auto result = ExportBundle::Export(request);
    ASSERT_TRUE(result.ok) << result.error.message;
    // Both candidates exist at this point, so this fixes their order of precedence.
    EXPECT_EQ(ReadFile(temp / "out/cmake/QVPlugin.cmake"), "# first\n");
    EXPECT_EQ(result.value.clapHeadersDir, temp / "out/third_party/clap/include");
    EXPECT_EQ(ReadFile(temp / "out/third_party/clap/include/clap/clap.h"), "// clap");
    EXPECT_EQ(ReadFile(temp / "out/third_party/clap/LICENSE"), "MIT");

    // The headers of that export, with its helper beside them, are already in
    // place for the next export into the same folder.
    ExportRequest again = request;
    // Three levels up from this include folder is "out", so the helper found is
    // out/cmake/QVPlugin.cmake, the very file the export would write. Headers and helper are both
    // source and target, and must come through with their contents intact.
    again.clapIncludeDir = temp / "out/third_party/clap/include";
    result = ExportBundle::Export(again);
    ASSERT_TRUE(result.ok) << result.error.message;
    EXPECT_EQ(ReadFile(temp / "out/cmake/QVPlugin.cmake"), "# first\n");
    EXPECT_EQ(ReadFile(temp / "out/third_party/clap/include/clap/clap.h"), "// clap");
    EXPECT_EQ(ReadFile(temp / "out/third_party/clap/LICENSE"), "MIT");

    // An existing first candidate that cannot be read gives way to the second.
    fs::remove(temp.Root() / "sdk/cmake/QVPlugin.cmake");
    // A folder with the helper's name exists but has no text to read, which tells "exists" apart
    // from "can be read".
    fs::create_directories(temp.Root() / "sdk/cmake/QVPlugin.cmake");
    // The licence is optional: without it beside the headers the export must still succeed.
    fs::remove(temp.Root() / "sdk/third_party/clap/LICENSE");
    result = ExportBundle::Export(request);
    ASSERT_TRUE(result.ok) << result.error.message;
    EXPECT_EQ(ReadFile(temp / "out/cmake/QVPlugin.cmake"), "# second\n");
    // The helper changed from the first candidate's text to the second's, so the earlier one is
    // kept as a backup like any other changed file.
    EXPECT_EQ(ReadFile(temp / "out/cmake/QVPlugin.cmake.bak"), "# first\n");
}

TEST(ExportBundle, CopiesOnlyTheClapFolderOfAnInstallationPrefix) {
    TempFolder temp;
    temp.Write("prefix/include/clap/clap.h", "// clap");
    // An installation prefix shares its include folder with other libraries. Copying the whole
    // folder would bring this header along and show up in the list below.
    temp.Write("prefix/include/zlib.h", "// not ours");
    // The helper's second place, lib/cmake/qv beside the include folder; the first candidate does
    // not exist here.
    temp.Write("prefix/lib/cmake/qv/QVPlugin.cmake", "# installed\n");
    ExportRequest request = SampleRequest(temp / "out");
    request.clapIncludeDir = temp / "prefix/include";

    auto result = ExportBundle::Export(request);
    ASSERT_TRUE(result.ok) << result.error.message;
    EXPECT_EQ(ReadFile(temp / "out/cmake/QVPlugin.cmake"), "# installed\n");
    EXPECT_EQ(FilesBelow(temp.Root() / "out/third_party"),
              std::vector<std::string>{"clap/include/clap/clap.h"});
}

TEST(ExportBundle, WritesThePlaceholderWhenNoHelperIsFoundButKeepsTheUsersOwn) {
    // The two rounds cover no CLAP folder at all, and a folder that has the headers but no helper
    // in either place.
    for (const bool withClap : {false, true}) {
        SCOPED_TRACE(withClap);
        TempFolder temp;
        temp.Write("include/clap/clap.h", "// clap");
        ExportRequest request = SampleRequest(temp / "out");
        if (withClap) request.clapIncludeDir = temp / "include";

        auto result = ExportBundle::Export(request);
        ASSERT_TRUE(result.ok) << result.error.message;
        EXPECT_EQ(ReadFile(temp / "out/cmake/QVPlugin.cmake"), exporting::QvPluginCMakePlaceholder());
        // Headers are not copied without a helper, even when they were found, and the manifest
        // field stays empty to match.
        EXPECT_FALSE(fs::exists(temp.Root() / "out/third_party"));
        EXPECT_EQ(result.value.clapHeadersDir, "");

        // Replaces the placeholder with a helper of the user's own. A second export that again
        // finds no helper must leave it alone, and the missing backup shows it was not replaced.
        qv::test::WriteFile(temp / "out/cmake/QVPlugin.cmake", "function(qv_add_plugin)\nendfunction()\n");
        result = ExportBundle::Export(request);
        ASSERT_TRUE(result.ok) << result.error.message;
        EXPECT_EQ(ReadFile(temp / "out/cmake/QVPlugin.cmake"), "function(qv_add_plugin)\nendfunction()\n");
        EXPECT_FALSE(fs::exists(temp.Root() / "out/cmake/QVPlugin.cmake.bak"));
    }
}

TEST(ExportBundle, SecondExportKeepsAddedFilesAndBacksUpChangedOnes) {
    TempFolder temp;
    const ExportRequest request = SampleRequest(temp / "out");
    ASSERT_TRUE(ExportBundle::Export(request).ok);
    // Kept from the first export, since the same request must produce the same text again after
    // the hand edit.
    const std::string generated = ReadFile(temp / "out/CMakeLists.txt");
    temp.Write("out/source/MyDsp.cpp", "// mine");
    qv::test::WriteFile(temp / "out/CMakeLists.txt", "# edited by hand\n");

    auto result = ExportBundle::Export(request);
    ASSERT_TRUE(result.ok) << result.error.message;
    EXPECT_EQ(ReadFile(temp / "out/source/MyDsp.cpp"), "// mine");
    EXPECT_EQ(ReadFile(temp / "out/CMakeLists.txt"), generated);
    EXPECT_EQ(ReadFile(temp / "out/CMakeLists.txt.bak"), "# edited by hand\n");
    // One backup is expected, for the one file that was edited. Files whose contents did not
    // change get none, or the list would hold many more names.
    std::vector<std::string> expected = kWriteOrder;
    expected.push_back("source/MyDsp.cpp");
    expected.push_back("CMakeLists.txt.bak");
    EXPECT_EQ(FilesBelow(temp.Root() / "out"), Sorted(expected));

    // Files only an earlier export made stay.
    ExportRequest xcode = request;
    // This choice does not write the editor's three files, yet they must survive from the earlier
    // export.
    xcode.ide = "xcode";
    ASSERT_TRUE(ExportBundle::Export(xcode).ok);
    EXPECT_EQ(FilesBelow(temp.Root() / "out"), Sorted(expected));

    // A backup that cannot be made stops the export before the file is touched.
    qv::test::WriteFile(temp / "out/CMakeLists.txt", "# edited again\n");
    fs::remove(temp.Root() / "out/CMakeLists.txt.bak");
    // A folder that is not empty cannot be replaced by a rename, so moving CMakeLists.txt aside
    // fails.
    fs::create_directories(temp.Root() / "out/CMakeLists.txt.bak/inside");
    result = ExportBundle::Export(request);
    ASSERT_FALSE(result.ok);
    // rfind with position 0 tests for a prefix. The rest of the message is left open and printed
    // on failure.
    EXPECT_EQ(result.error.message.rfind("rename: ", 0), 0u) << result.error.message;
    EXPECT_EQ(ReadFile(temp / "out/CMakeLists.txt"), "# edited again\n");
}

TEST(ExportBundle, FailedWriteLeavesTheOldFileWhole) {
    TempFolder temp;
    const ExportRequest request = SampleRequest(temp / "out");
    ASSERT_TRUE(ExportBundle::Export(request).ok);
    qv::test::WriteFile(temp / "out/MyDelay.qvproj", "{}");

    // Starts as an error so that the variable exists outside the lambda, which assigns the real
    // result.
    Result<ExportManifest> result = Error{};
    // The project file is written first and is longer than 64 bytes, so the export fails there.
    // Its old text "{}" fits the limit and has already been backed up, which is why both files
    // hold it below.
    qv::test::WithFileSizeLimit(64, [&] { result = ExportBundle::Export(request); });
    ASSERT_FALSE(result.ok);
    EXPECT_EQ(result.error.message, "write error");
    EXPECT_EQ(ReadFile(temp / "out/MyDelay.qvproj"), "{}");
    EXPECT_EQ(ReadFile(temp / "out/MyDelay.qvproj.bak"), "{}");
}

TEST(ExportBundle, WorksOnACopyWithDerivedIdentifiers) {
    TempFolder temp;
    ExportRequest request = SampleRequest(temp / "out");
    request.project.description.formats = 1 | 4;
    request.uiRoot.children = {Node(QvuNode::Panel), Node(QvuNode::Knob), Node(QvuNode::Label)};
    request.uiRoot.children[0].children = {Node(QvuNode::Image), Node(QvuNode::Label)};
    request.project.build.buildType = "Debug";
    // Taken before the export, so the identifiers derived further down start from the description
    // the caller passed in.
    const ExportRequest original = request;

    auto result = ExportBundle::Export(request);
    ASSERT_TRUE(result.ok) << result.error.message;
    // Five nodes lie below the root: the panel with its image and label, the knob and the last
    // label. The sixth is the root itself.
    EXPECT_EQ(result.value.widgetCount, 6u);
    // The derived identifiers go into the export's own copy; the caller's request keeps its unset
    // values.
    EXPECT_EQ(request.project.description.aaxManufacturerId, 0u);
    EXPECT_EQ(request.project.description.auSubtype, "");

    // Repeats the derivation on the untouched description, so the test compares against the
    // function's result and not against fixed numbers.
    plugin::PluginDescription derived = original.project.description;
    plugin::EnsureDerivedIds(derived);
    auto project = Json::Parse(ReadFile(result.value.projectFile));
    ASSERT_TRUE(project.ok);
    const Json& description = *project.value.Find("description");
    EXPECT_EQ(description.Find("aaxManufacturerId")->numberValue, derived.aaxManufacturerId);
    EXPECT_EQ(description.Find("aaxProductId")->numberValue, derived.aaxProductId);
    // Compares the whole widget tree as text, so a lost, reordered or altered node shows up.
    EXPECT_EQ(project.value.Find("qvu")->Dump(true), request.uiRoot.ToJson().Dump(true));
    EXPECT_NE(
        ReadFile(result.value.cmakeLists).find("  AAX_PRODUCT_ID " + std::to_string(derived.aaxProductId)),
        std::string::npos);
    EXPECT_NE(ReadFile(result.value.cmakePresets).find("\"CMAKE_BUILD_TYPE\": \"Debug\""), std::string::npos);
    EXPECT_EQ(ReadFile(result.value.pluginMetadata), plugin::PluginMetadataJson(derived));
}

TEST(ExportBundle, NamesThatAreNoFileNamesStayInsideTheFolder) {
    struct Case {
        const char* name;
        const char* stem;
    };
    // Slashes, colons and question marks become underscores and leading dots are dropped, so
    // "../../evil" ends as "_.._evil". Nothing remains of "..", which falls back to "Untitled".
    constexpr Case kCases[] = {
        {"../../evil", "_.._evil"}, {"..", "Untitled"},          {"/abs/x", "_abs_x"},
        {"My: Synth?", "My_ Synth_"}, {".Hidden Synth", "Hidden Synth"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        // The export folder lies deep enough that a name climbing two levels would still land
        // inside the temporary folder.
        ExportRequest request = SampleRequest(temp / "a/b/out");
        request.project.description.name = c.name;
        auto result = ExportBundle::Export(request);
        ASSERT_TRUE(result.ok) << result.error.message;
        const std::string stem = c.stem;
        EXPECT_EQ(result.value.projectFile, temp / ("a/b/out/" + stem + ".qvproj"));
        EXPECT_EQ(result.value.aaxPages, temp / ("a/b/out/source/" + stem + "Pages.xml"));
        EXPECT_EQ(result.value.codeWorkspace, temp / ("a/b/out/" + stem + ".code-workspace"));
        EXPECT_TRUE(fs::exists(std::string(result.value.projectFile)));
        // Counts from the temporary root and not from the export folder, so an extra file written
        // outside it is noticed too.
        EXPECT_EQ(FilesBelow(temp.Root()).size(), kWriteOrder.size());
    }
}

TEST(ExportBundle, CopiesTheAssetLibrary) {
    TempFolder temp;
    temp.Write("lib/Ui Backgrounds/bg.png", "png");
    temp.Write("lib/Ui Elements/knobs/knob.png", "knob");
    // An empty folder in the library must be recreated as well. FilesBelow cannot show that, hence
    // the separate is_directory check.
    fs::create_directories(temp.Root() / "lib/Custom Ui Elements");
    fs::create_symlink(temp.Root() / "lib/Ui Elements", temp.Root() / "lib/linked");
    ExportRequest request = SampleRequest(temp / "out");
    // The trailing slash is deliberate: it must not change where the library's contents end up.
    request.uiAssetsDir = temp / "lib/";

    auto result = ExportBundle::Export(request);
    ASSERT_TRUE(result.ok) << result.error.message;
    EXPECT_EQ(result.value.uiAssetsDir, temp / "out/UI Generation");
    EXPECT_EQ(FilesBelow(temp.Root() / "out/UI Generation"),
              (std::vector<std::string>{"Ui Backgrounds/bg.png", "Ui Elements/knobs/knob.png"}));
    EXPECT_TRUE(fs::is_directory(temp.Root() / "out/UI Generation/Custom Ui Elements"));
    // A link to a folder becomes a folder, not a second copy of its files.
    EXPECT_TRUE(fs::is_directory(temp.Root() / "out/UI Generation/linked"));
    EXPECT_FALSE(fs::is_symlink(temp.Root() / "out/UI Generation/linked"));
}

TEST(ExportBundle, CopiesOnlyTheLinksOfTheAssetLibraryThatStayInsideIt) {
    TempFolder temp;
    temp.Write("home/.ssh/id_ed25519", "secret key");
    temp.Write("lib/Ui Elements/knob.png", "knob");
    fs::create_directories(temp.Root() / "lib/Ui Backgrounds");
    // Four kinds of link follow: an absolute one to a file outside, a relative one to a folder
    // outside, one whose target does not exist, and one to a neighbour inside the library. A
    // relative target is resolved from the link's own folder.
    fs::create_symlink(temp.Root() / "home/.ssh/id_ed25519", temp.Root() / "lib/Ui Elements/notes.png");
    fs::create_symlink("../../home/.ssh", temp.Root() / "lib/Ui Backgrounds/keys");
    fs::create_symlink("../home/nothing", temp.Root() / "lib/dangling.png");
    fs::create_symlink("knob.png", temp.Root() / "lib/Ui Elements/alias.png");
    ExportRequest request = SampleRequest(temp / "out");
    request.uiAssetsDir = temp / "lib";

    auto result = ExportBundle::Export(request);
    ASSERT_TRUE(result.ok) << result.error.message;
    EXPECT_EQ(FilesBelow(temp.Root() / "out/UI Generation"),
              (std::vector<std::string>{"Ui Elements/alias.png", "Ui Elements/knob.png"}));
    // The inner link arrives as a file of its own with the target's contents.
    EXPECT_EQ(ReadFile(temp / "out/UI Generation/Ui Elements/alias.png"), "knob");
    // Skipped links are reported by their place in the library, not by their target. Both lists
    // are in byte order, where capitals sort before "dangling.png".
    EXPECT_EQ(Sorted({result.value.skippedLinks.begin(), result.value.skippedLinks.end()}),
              (std::vector<std::string>{temp / "lib/Ui Backgrounds/keys", temp / "lib/Ui Elements/notes.png",
                                        temp / "lib/dangling.png"}));
}

TEST(ExportBundle, WritesThatMeetALinkOutOfTheExportFolderReplaceIt) {
    TempFolder temp;
    temp.Write("home/.bashrc", "mine");
    const ExportRequest request = SampleRequest(temp / "out");
    fs::create_directories(temp.Root() / "out");
    // An export folder shared by someone else, with links where files go.
    fs::create_symlink("../home/.bashrc", temp.Root() / "out/CMakeLists.txt");
    // The target does not exist, so writing through this link would create a new file in "home";
    // the listing of "home" below would show it.
    fs::create_symlink("../home/.bash_aliases", temp.Root() / "out/README-BUILD.md");
    // This link sits at a backup name. AGENTS.md itself does not exist yet, so no backup is due
    // and the link must simply not be followed.
    fs::create_symlink("../home/.profile", temp.Root() / "out/AGENTS.md.bak");

    auto result = ExportBundle::Export(request);
    ASSERT_TRUE(result.ok) << result.error.message;
    EXPECT_EQ(FilesBelow(temp.Root() / "home"), std::vector<std::string>{".bashrc"});
    EXPECT_EQ(ReadFile(temp / "home/.bashrc"), "mine");
    for (const char* name : {"out/CMakeLists.txt", "out/README-BUILD.md"}) {
        SCOPED_TRACE(name);
        // symlink_status looks at the name itself without following it, so this holds only if the
        // link was replaced by a real file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(temp.Root() / name)));
    }
    // Nothing of the linked file was read into a backup.
    EXPECT_FALSE(fs::exists(temp.Root() / "out/CMakeLists.txt.bak"));
}

TEST(ExportBundle, AssetLibraryAlreadyInPlaceIsNotCopied) {
    TempFolder temp;
    temp.Write("out/UI Generation/bg.png", "png");
    // The folder has to exist for the path through "out/x/.." to resolve.
    fs::create_directories(temp.Root() / "out/x");
    fs::create_directory_symlink(temp.Root() / "out", temp.Root() / "link");
    // Three spellings of one folder: direct, through "..", and through a linked parent. Comparing
    // the paths as text would miss the last one.
    for (const std::string& assets :
         {temp / "out/UI Generation", temp / "out/x/../UI Generation", temp / "link/UI Generation"}) {
        SCOPED_TRACE(assets);
        ExportRequest request = SampleRequest(temp / "out");
        request.uiAssetsDir = assets;
        auto result = ExportBundle::Export(request);
        ASSERT_TRUE(result.ok) << result.error.message;
        EXPECT_EQ(result.value.uiAssetsDir, temp / "out/UI Generation");
        EXPECT_EQ(FilesBelow(temp.Root() / "out/UI Generation"), std::vector<std::string>{"bg.png"});
    }
}

TEST(ExportBundle, FolderDifferingOnlyInLetterCaseIsAnotherPlace) {
    TempFolder temp;
    temp.Write("out/ui generation/bg.png", "png");
    ExportRequest request = SampleRequest(temp / "out");
    request.uiAssetsDir = temp / "out/ui generation";
    auto result = ExportBundle::Export(request);
    ASSERT_TRUE(result.ok) << result.error.message;
    // Holds on both kinds of file system: where letter case counts, the file must have been
    // copied, and elsewhere both names reach the same file, which must keep its contents.
    EXPECT_EQ(ReadFile(temp / "out/UI Generation/bg.png"), "png");
}

TEST(ExportBundle, ExportInsideTheAssetLibraryDoesNotCopyItselfIntoItself) {
    TempFolder temp;
    temp.Write("lib/bg.png", "png");
    ExportRequest request = SampleRequest(temp / "lib/exports/MyDelay");
    request.uiAssetsDir = temp / "lib";

    auto result = ExportBundle::Export(request);
    ASSERT_TRUE(result.ok) << result.error.message;
    // The target lies inside its own source, so a copy that walked into it would keep finding its
    // own output.
    const fs::path copy = temp.Root() / "lib/exports/MyDelay/UI Generation";
    EXPECT_EQ(ReadFile((copy / "bg.png").string()), "png");
    EXPECT_FALSE(fs::exists(copy / "exports/MyDelay/UI Generation"));
    // Just the target folder is left out, not the whole export around it. CMakeLists.txt is
    // written before the library is copied, so the copy picks it up.
    EXPECT_TRUE(fs::exists(copy / "exports/MyDelay/CMakeLists.txt"));
}

TEST(ExportBundle, FailedFolderCopyNamesItsSource) {
    TempFolder temp;
    temp.Write("sdk/third_party/clap/include/clap/clap.h", "// clap");
    temp.Write("sdk/cmake/QVPlugin.cmake", "# helper\n");
    temp.Write("lib/bg.png", "png");
    ExportRequest request = SampleRequest(temp / "out");
    request.clapIncludeDir = temp / "sdk/third_party/clap/include";
    request.uiAssetsDir = temp / "lib";

    // A regular file takes the name of the target folder, so the folder cannot be made.
    temp.Write("out/UI Generation", "a file where the copy goes");
    auto result = ExportBundle::Export(request);
    ASSERT_FALSE(result.ok);
    EXPECT_EQ(result.error.message, "failed to copy UI assets from " + request.uiAssetsDir);
    EXPECT_EQ(result.error.code, 0);
    // Together these two checks place the asset copy after the helper and before AGENTS.md in the
    // order of the export.
    EXPECT_EQ(ReadFile(temp / "out/cmake/QVPlugin.cmake"), "# helper\n");
    EXPECT_FALSE(fs::exists(temp.Root() / "out/AGENTS.md"));

    // Clears the first obstacle, and the headers the first run copied, so that the second run can
    // fail at the headers alone.
    fs::remove(temp.Root() / "out/UI Generation");
    fs::remove_all(temp.Root() / "out/third_party");
    temp.Write("out/third_party/clap/include/clap", "a file where the headers go");
    result = ExportBundle::Export(request);
    ASSERT_FALSE(result.ok);
    EXPECT_EQ(result.error.message, "failed to copy CLAP headers from " + request.clapIncludeDir);
    EXPECT_EQ(result.value.clapHeadersDir, "");
}

// The library's files are copied side by side; each one must arrive whole,
// and one that cannot be copied must fail the export.
TEST(ExportBundle, CopiesEveryFileOfALibraryAndFailsOnAnyOneThatCannotBeCopied) {
    TempFolder temp;
    constexpr int kFiles = 64;
    // File i holds i * 997 copies of one letter: el_0 is empty, el_37 has 36889 times "l", el_63
    // has 62811 bytes. Letters repeat after 26 files but lengths never do, so a cut-off or swapped
    // copy is noticed.
    for (int i = 0; i < kFiles; ++i)
        temp.Write("lib/Ui Elements/el_" + std::to_string(i) + ".png", std::string(size_t(i) * 997, char('a' + i % 26)));
    ExportRequest request = SampleRequest(temp / "out");
    request.uiAssetsDir = temp / "lib";

    auto result = ExportBundle::Export(request);
    ASSERT_TRUE(result.ok) << result.error.message;
    for (int i = 0; i < kFiles; ++i)
        EXPECT_EQ(ReadFile(temp / ("out/UI Generation/Ui Elements/el_" + std::to_string(i) + ".png")),
                  std::string(size_t(i) * 997, char('a' + i % 26)));

    // One file from the middle is blocked, so its failure has to be carried out of a batch in
    // which the others succeed.
    const fs::path blocked = temp.Root() / "out/UI Generation/Ui Elements/el_37.png";
    fs::remove(blocked);
    temp.Write("out/UI Generation/Ui Elements/el_37.png/inside", "a folder where a file goes");
    result = ExportBundle::Export(request);
    ASSERT_FALSE(result.ok);
    EXPECT_EQ(result.error.message, "failed to copy UI assets from " + request.uiAssetsDir);
}

TEST(ExportBundle, SkipsAnAssetLibraryThatIsNoFolder) {
    TempFolder temp;
    temp.Write("lib.png", "png");
    // A file and a missing path are both treated as no library: the export succeeds and leaves the
    // manifest field empty.
    for (const std::string& assets : {temp / "lib.png", temp / "missing"}) {
        SCOPED_TRACE(assets);
        ExportRequest request = SampleRequest(temp / "out");
        request.uiAssetsDir = assets;
        auto result = ExportBundle::Export(request);
        ASSERT_TRUE(result.ok) << result.error.message;
        EXPECT_EQ(result.value.uiAssetsDir, "");
        EXPECT_FALSE(fs::exists(temp.Root() / "out/UI Generation"));
    }
}

TEST(ExportBundle, CopiesTheSlicingToolWithItsExtension) {
    struct Case {
        const char* tool;
        const char* copy;
    };
    // The tool keeps its file name, with or without an extension, whatever system the test runs
    // on.
    constexpr Case kCases[] = {{"bin/qv_ui_slice", "tools/qv_ui_slice"},
                               {"bin/qv_ui_slice.exe", "tools/qv_ui_slice.exe"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.tool);
        TempFolder temp;
        temp.Write(c.tool, "tool");
        ExportRequest request = SampleRequest(temp / "out");
        request.sliceToolPath = temp / c.tool;
        auto result = ExportBundle::Export(request);
        ASSERT_TRUE(result.ok) << result.error.message;
        EXPECT_EQ(result.value.sliceTool, temp / (std::string("out/") + c.copy));
        EXPECT_EQ(ReadFile(result.value.sliceTool), "tool");
    }

    TempFolder temp;
    fs::create_directories(temp.Root() / "bin");
    ExportRequest request = SampleRequest(temp / "out");
    // A folder is no tool, so it is skipped without an error, and no empty "tools" folder is left
    // behind.
    request.sliceToolPath = temp / "bin";
    auto result = ExportBundle::Export(request);
    ASSERT_TRUE(result.ok) << result.error.message;
    EXPECT_EQ(result.value.sliceTool, "");
    EXPECT_FALSE(fs::exists(temp.Root() / "out/tools"));
}

} // namespace
} // namespace qv
