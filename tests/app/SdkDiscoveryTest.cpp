/*
 * Builds fixture SDK folders in a temporary tree, installs an environment that tells where the
 * program lies and which variables are set, and compares the folder that discovery returns with
 * the expected one. The folders and the environment have to be in place before a search is asked
 * for. The installed environment and the download folder are shared by the whole process, so the
 * fixture resets both after a test. The copy tests at the end stand apart: they work on their own
 * temporary folders and need no environment.
 */
#include "app/SdkDiscovery.h"

#include <map>
#include <string>

#include <QDir>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include "app/CopyTreeRecursive.h"
#include "app/QtConvert.h"
#include "app/ShellEnvironment.h"
#include "project/DesignerController.h"
#include "tests/app/PrintQString.h"
#include "tests/support/TestFiles.h"

namespace qv::designer {
namespace {

// The program lies eight folders deep in a fixture tree; the variables are
// the test's own.
class FixtureEnvironment : public ShellEnvironment {
public:
    // Inside the parentheses the names mean the parameters, which hide the members of the same
    // name, so the arguments are moved into the members.
    FixtureEnvironment(QString app, std::map<std::string, QString> variables)
        : app(std::move(app)), variables(std::move(variables)) {}
    QString ApplicationFolder() const override { return app; }
    QString InstallTreeTop() const override { return installTop; }
    // The lookup builds a std::string from the name, so a null name is not allowed. An unset
    // variable gives a null QString, which compares equal to one set to "".
    QString Variable(const char* name) const override {
        const auto found = variables.find(name);
        return found == variables.end() ? QString() : found->second;
    }
    QString app;
    std::map<std::string, QString> variables;
    // Stays null unless a test sets it before installing the environment; the tests that leave it
    // null see the search go up six ancestors.
    QString installTop;
};

class SdkDiscoveryTest : public ::testing::Test {
protected:
    void TearDown() override {
        ShellEnvironment::Install(nullptr);
        // The downloaded copy wins over the variable and the ancestors, so one left behind would
        // change the result of later VST3 searches.
        QDir(DownloadedVst3SdkDir()).removeRecursively();
    }

    // Every case of a table builds its tree in a folder of its own.
    void NewTree(const std::string& name) { tree = name + "/"; }
    // The tree prefix is empty until NewTree is called, so a test without a table works directly
    // in the temporary folder.
    QString Folder(const std::string& relative) const { return QString::fromStdString(root / (tree + relative)); }

    // Makes the two things the search looks for: CMakeLists.txt and a public.sdk folder. What the
    // files hold does not matter, as the download test gets by with an empty CMakeLists.txt.
    void MakeVst3(const std::string& relative) const {
        root.Write(tree + relative + "/CMakeLists.txt", "project(vst3sdk)\n");
        root.Write(tree + relative + "/public.sdk/source/main.cpp", "");
    }
    void MakeAax(const std::string& relative) const { root.Write(tree + relative + "/Interfaces/AAX.h", ""); }
    // The path given is the include folder itself, the one that contains clap/clap.h, and not the
    // top of the SDK.
    void MakeClap(const std::string& relative) const { root.Write(tree + relative + "/clap/clap.h", ""); }

    // Installs the environment for the current tree, so in a table it has to follow NewTree. The
    // program's folder is made too, since the fixtures put SDKs beside or above it.
    void Use(std::map<std::string, QString> variables = {}) const {
        QDir().mkpath(Folder(kApp));
        ShellEnvironment::Install(std::make_unique<FixtureEnvironment>(Folder(kApp), std::move(variables)));
    }

    // Counted upwards from app, a7 is the parent, a6 the second ancestor, a2 the sixth and a1 the
    // seventh.
    static constexpr const char* kApp = "a1/a2/a3/a4/a5/a6/a7/app";
    qv::test::TempFolder root;
    std::string tree;
};

TEST_F(SdkDiscoveryTest, Vst3SearchStartsAtTheParentAndEndsAtTheSixthAncestor) {
    struct Case {
        const char* name;
        const char* sdk;
        const char* found;
    };
    // The program's own folder is no candidate for VST3, unlike for the CLAP headers. The sixth
    // ancestor, a2, is still searched and the seventh, a1, is not.
    constexpr Case kCases[] = {
        {"own", "a1/a2/a3/a4/a5/a6/a7/app/third_party/vst3sdk", nullptr},
        {"parent", "a1/a2/a3/a4/a5/a6/a7/third_party/vst3sdk", "a1/a2/a3/a4/a5/a6/a7/third_party/vst3sdk"},
        {"sixth", "a1/a2/third_party/vst3sdk", "a1/a2/third_party/vst3sdk"},
        {"seventh", "a1/third_party/vst3sdk", nullptr},
        {"incomplete", "a1/a2/a3/third_party/vst3sdk/public.sdk", nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        NewTree(c.name);
        // This row's path ends in public.sdk, so making just that folder leaves vst3sdk without
        // its CMakeLists.txt, and the search has to pass it by.
        if (std::string(c.name) == "incomplete")
            QDir().mkpath(Folder(c.sdk));
        else
            MakeVst3(c.sdk);
        Use();
        EXPECT_EQ(FindVst3SdkDir(), c.found ? Folder(c.found) : QString());
    }
}

TEST_F(SdkDiscoveryTest, NoAncestorAboveTheInstallTreesTopIsSearched) {
    // The grandparent stands for a drive's root, where anyone may make folders.
    MakeVst3("a1/a2/a3/a4/a5/a6/third_party/vst3sdk");
    MakeAax("a1/a2/a3/a4/a5/a6/third_party/aaxsdk");
    QDir().mkpath(Folder(kApp));
    // Built by hand because Use gives no access to installTop, which must be set before the
    // environment is handed over.
    auto environment = std::make_unique<FixtureEnvironment>(Folder(kApp), std::map<std::string, QString>{});
    environment->installTop = Folder("a1/a2/a3/a4/a5/a6/a7");
    ShellEnvironment::Install(std::move(environment));
    // The SDK lies at a6, the second ancestor and well within the limit of six; the top at a7
    // alone keeps it from being found.
    EXPECT_EQ(FindVst3SdkDir(), QString());
    DesignerController controller;
    ApplyDefaultSdkDirs(controller);
    EXPECT_TRUE(controller.Project().build.vst3SdkDir.empty());
    EXPECT_TRUE(controller.Project().build.aaxSdkDir.empty());
    // The top itself is searched.
    MakeVst3("a1/a2/a3/a4/a5/a6/a7/third_party/vst3sdk");
    EXPECT_EQ(FindVst3SdkDir(), Folder("a1/a2/a3/a4/a5/a6/a7/third_party/vst3sdk"));
}

TEST_F(SdkDiscoveryTest, Vst3DownloadedCopyComesBeforeTheVariableAndTheVariableBeforeAncestors) {
    MakeVst3("variable");
    MakeVst3("a1/a2/a3/a4/a5/a6/third_party/vst3sdk");
    // The detour through ".." and the trailing slash check that the result is a cleaned path:
    // "variable/../variable/" has to come back as "variable".
    Use({{"QV_VST3_SDK_DIR", Folder("variable/../variable/")}});
    EXPECT_EQ(FindVst3SdkDir(), Folder("variable"));

    QDir().mkpath(DownloadedVst3SdkDir() + "/public.sdk");
    qv::test::WriteFile((DownloadedVst3SdkDir() + "/CMakeLists.txt").toStdString(), "");
    // Three complete copies exist now, and the downloaded one is taken although the variable still
    // names a valid folder.
    EXPECT_EQ(FindVst3SdkDir(), DownloadedVst3SdkDir());
    EXPECT_TRUE(DownloadedVst3SdkDir().startsWith(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)));
    EXPECT_TRUE(DownloadedVst3SdkDir().endsWith("/Quorvex/third_party/vst3sdk"));
}

TEST_F(SdkDiscoveryTest, DefaultSdkFoldersFillOnlyEmptySettings) {
    MakeVst3("a1/a2/a3/a4/a5/third_party/vst3sdk");
    MakeAax("a1/a2/a3/a4/a5/a6/third_party/aaxsdk");
    MakeAax("aax-variable");
    // An Interfaces folder without AAX.h, so that a variable pointing here has to be turned down
    // for want of the header.
    QDir().mkpath(Folder("no-aax/Interfaces"));

    struct Case {
        const char* name;
        const char* presetVst3;
        const char* aaxVariable;
        std::string vst3, aax;
    };
    const Case cases[] = {
        {"both found", "", "", "a1/a2/a3/a4/a5/third_party/vst3sdk", "a1/a2/a3/a4/a5/a6/third_party/aaxsdk"},
        {"variable without AAX.h falls back", "", "no-aax", "a1/a2/a3/a4/a5/third_party/vst3sdk",
         "a1/a2/a3/a4/a5/a6/third_party/aaxsdk"},
        {"valid variable wins", "", "aax-variable", "a1/a2/a3/a4/a5/third_party/vst3sdk", "aax-variable"},
        {"set folder stays", "/my/own/vst3", "", "", "a1/a2/a3/a4/a5/a6/third_party/aaxsdk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<std::string, QString> variables;
        // An empty entry leaves the variable out of the map, which makes it unset rather than set
        // to nothing.
        if (*c.aaxVariable) variables["QV_AAX_SDK_DIR"] = Folder(c.aaxVariable);
        Use(variables);
        DesignerController controller;
        // The preset path is not created by the test, so a folder already set is kept without a
        // look at whether it holds an SDK.
        controller.Project().build.vst3SdkDir = c.presetVst3;
        ApplyDefaultSdkDirs(controller);
        const qv::String expectedVst3 = *c.presetVst3 ? qv::String(c.presetVst3) : ToQv(Folder(c.vst3));
        EXPECT_EQ(controller.Project().build.vst3SdkDir, expectedVst3);
        EXPECT_EQ(controller.Project().build.aaxSdkDir, ToQv(Folder(c.aax)));
        EXPECT_TRUE(controller.Project().build.clapSdkDir.empty());
    }
}

TEST_F(SdkDiscoveryTest, NothingFoundLeavesTheSettingsEmpty) {
    // One variable is set but empty and the other names a folder that was not made; both count as
    // nothing found, and no error is raised.
    Use({{"QV_AAX_SDK_DIR", ""}, {"QV_VST3_SDK_DIR", Folder("missing")}});
    DesignerController controller;
    ApplyDefaultSdkDirs(controller);
    EXPECT_TRUE(controller.Project().build.vst3SdkDir.empty());
    EXPECT_TRUE(controller.Project().build.aaxSdkDir.empty());
}

TEST_F(SdkDiscoveryTest, ClapHeadersAreLookedForInOrder) {
    // Lower rows hold headers in more candidate places; the first wins.
    struct Case {
        const char* name;
        const char* variable; // relative to the tree, "" for unset
        std::vector<std::string> made;
        const char* found; // null: nothing
    };
    // The rows pin these pairs: the variable and the engine folder each before the program's
    // third_party, the parent's third_party before its include, and that before the include of a5,
    // the third ancestor.
    const Case cases[] = {
        {"none", "", {}, nullptr},
        {"variable", "clap-var", {"clap-var", "a1/a2/a3/a4/a5/a6/a7/app/third_party/clap/include"}, "clap-var"},
        {"variable without clap.h", "empty-var",
         {"a1/a2/a3/a4/a5/a6/a7/app/third_party/clap/include"}, "a1/a2/a3/a4/a5/a6/a7/app/third_party/clap/include"},
        {"engine beside the program", "",
         {"a1/a2/a3/a4/a5/engine/Plugin/third_party/clap/include", "a1/a2/a3/a4/a5/a6/a7/app/third_party/clap/include"},
         "a1/a2/a3/a4/a5/engine/Plugin/third_party/clap/include"},
        {"parent's third_party", "",
         {"a1/a2/a3/a4/a5/a6/a7/third_party/clap/include", "a1/a2/a3/a4/a5/a6/a7/include"},
         "a1/a2/a3/a4/a5/a6/a7/third_party/clap/include"},
        {"parent's include", "", {"a1/a2/a3/a4/a5/a6/a7/include", "a1/a2/a3/a4/a5/include"},
         "a1/a2/a3/a4/a5/a6/a7/include"},
        {"third ancestor's include", "", {"a1/a2/a3/a4/a5/include"}, "a1/a2/a3/a4/a5/include"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The row's index names the tree, as in "clap-0". This needs c to be a reference into the
        // array; a copy would make the subtraction meaningless.
        NewTree(std::string("clap-") + std::to_string(&c - cases));
        for (const std::string& folder : c.made) MakeClap(folder);
        std::map<std::string, QString> variables;
        if (*c.variable) {
            // The folder exists in both rows that set the variable, so in "variable without
            // clap.h" it is the missing header that makes the search go on.
            QDir().mkpath(Folder(c.variable));
            variables["QV_CLAP_INCLUDE_DIR"] = Folder(c.variable);
        } else {
            variables["QV_CLAP_INCLUDE_DIR"] = "";
        }
        Use(variables);
        EXPECT_EQ(ToQt(FindClapIncludeDir()), c.found ? Folder(c.found) : QString());
    }
}

TEST(CopyTreeRecursiveTest, OverwritesFilesOfTheSameNameAndKeepsOthers) {
    qv::test::TempFolder root;
    root.Write("from/top.txt", "new top");
    root.Write("from/sub/deep/leaf.txt", "leaf");
    // A copy that looked at files alone would lose this folder, since nothing in it would cause it
    // to be made.
    QDir().mkpath(QString::fromStdString(root / "from/empty"));
    root.Write("to/top.txt", "old top");
    root.Write("to/keep.txt", "kept");

    ASSERT_TRUE(CopyTreeRecursive(qv::Path(root / "from"), qv::Path(root / "to")));
    EXPECT_EQ(qv::test::ReadFile(root / "to/top.txt"), "new top");
    EXPECT_EQ(qv::test::ReadFile(root / "to/keep.txt"), "kept");
    EXPECT_EQ(qv::test::ReadFile(root / "to/sub/deep/leaf.txt"), "leaf");
    EXPECT_TRUE(QDir(QString::fromStdString(root / "to/empty")).exists());

    // Neither fresh nor nested exists yet, so the copy has to create the missing parents of its
    // destination.
    EXPECT_TRUE(CopyTreeRecursive(qv::Path(root / "from"), qv::Path(root / "fresh/nested")));
    EXPECT_EQ(qv::test::ReadFile(root / "fresh/nested/sub/deep/leaf.txt"), "leaf");
    EXPECT_FALSE(CopyTreeRecursive(qv::Path(root / "missing"), qv::Path(root / "elsewhere")));
}

TEST(CopyTreeRecursiveTest, LinksLeadingOutOfTheSourceAreLeftOut) {
    qv::test::TempFolder root;
    root.Write("home/.ssh/id_ed25519", "secret key");
    root.Write("from/Ui Elements/knob.png", "knob");
    std::filesystem::create_symlink(root / "home/.ssh/id_ed25519", root / "from/Ui Elements/notes.png");
    // A relative link is resolved from the folder it lies in: two steps up from "from/Ui Elements"
    // is the root, so this one leads to home/.ssh, a folder outside the source.
    std::filesystem::create_symlink("../../home/.ssh", root / "from/Ui Elements/keys");
    std::filesystem::create_symlink("knob.png", root / "from/Ui Elements/alias.png");

    ASSERT_TRUE(CopyTreeRecursive(qv::Path(root / "from"), qv::Path(root / "to")));
    // Reading follows links, so this holds whether the alias arrives as a link or as a file with
    // the knob's content.
    EXPECT_EQ(qv::test::ReadFile(root / "to/Ui Elements/alias.png"), "knob");
    // symlink_status looks at the link itself, so a link copied over would be noticed even if its
    // target were gone.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(root / "to/Ui Elements/notes.png")));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(root / "to/Ui Elements/keys")));
}

} // namespace
} // namespace qv::designer
