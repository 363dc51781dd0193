/*
 * Runs IdeLauncher against a recording window, a scripted prompt and shell scripts that stand in
 * for the IDEs, CMake and open. Tests arrange rows, programs and project fields, call SelectIde or
 * Launch, then read back the status texts, the recorded arguments and the files on disk. They
 * cover which rows can be chosen, when CMake runs before the IDE, how failures are reported and
 * what happens when the folder belongs to another IDE. IDEs start detached, so their records must
 * be waited for, while those of CMake are read as soon as Launch returns.
 */
#include "app/IdeLauncher.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

#include "tests/app/LaunchFixture.h"

namespace qv::designer::test {
namespace {

class IdeLauncherTest : public LaunchTest {
protected:
    // The base SetUp comes first because it creates the records folder that the scripts written
    // below append to when they run.
    void SetUp() override {
        LaunchTest::SetUp();
        // Tests address these rows by position: 0 is Visual Studio, 1 the code editor, 2 Xcode,
        // and a row that a test appends becomes 3. The Xcode path is not created on disk, as it is
        // only handed to open as an argument.
        host.rows = {
            {"Visual Studio", "vs2026", WriteProgram("ide/devenv.exe"), "VS", true},
            {"Visual Studio Code", "vscode", WriteProgram("ide/Code.exe"), "<>", true},
            {"Xcode", "xcode", Path("ide/Xcode.app"), "XC", true},
        };
        // The folder is named but not created, so a test can tell from its existence whether an
        // export got as far as writing.
        host.controller.Project().build.projectFolder = ToQv(Path("project"));
        // The code editor's extensions are all there.
        QSettings("Quorvel", "Designer").setValue("vscode/extensionsDismissed", true);
    }

    // A new launcher is made for each call, so what carries over between two launches in one test
    // sits in host, prompt and the files.
    void Launch(int row) {
        host.selectedIndex = row;
        IdeLauncher(host, prompt).Launch();
    }
    // IDEs start detached: their record appears once they have run.
    QStringList WaitForRuns(const QString& program, int count = 1) const {
        // Waits up to ten seconds while events are processed. A timeout is a non-fatal failure, so
        // the runs found so far are still returned and the caller's comparison shows them.
        EXPECT_TRUE(QTest::qWaitFor([&] { return Runs(program).size() >= count; }, 10000))
            << program.toStdString();
        return Runs(program);
    }
    // Without an argument this is the folder itself with no trailing slash, which matters because
    // the results are compared as exact strings.
    QString Project(const QString& relative = {}) const {
        return relative.isEmpty() ? Path("project") : Path("project/" + relative);
    }
};

TEST_F(IdeLauncherTest, SelectIdeRecordsTheTargetOfInstalledRows) {
    // These become rows 3 and 4: one installed with an id that has no target of its own, one with
    // a known id that is not installed.
    host.rows << IdeChoice{"Other", "other", "/x", "OT", true}
              << IdeChoice{"Absent", "vs2026", "", "VS", false};
    struct Case {
        int row;
        const char* target;
    };
    // The stored target is not simply the row's id: vscode gives CMake, and the id other gives
    // none.
    constexpr Case kCases[] = {{0, "vs2026"}, {1, "CMake"}, {2, "xcode"}, {3, "none"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.row);
        IdeLauncher(host, prompt).SelectIde(c.row);
        EXPECT_EQ(host.controller.Project().build.ideTarget, c.target);
        EXPECT_EQ(host.LastStatus(), "Selected IDE: " + host.rows[c.row].name);
    }
    EXPECT_TRUE(host.dirty);
    // One title update for each of the four accepted selections.
    EXPECT_EQ(host.titleUpdates, 4);

    host.statuses.clear();
    // Row 4 is not installed, 5 is one past the end and -1 is no selection. Each is ignored
    // without a status, so the target stays at none from the last accepted row, 3.
    for (int row : {4, 5, -1}) IdeLauncher(host, prompt).SelectIde(row);
    EXPECT_EQ(host.controller.Project().build.ideTarget, "none");
    EXPECT_TRUE(host.statuses.isEmpty());
}

TEST_F(IdeLauncherTest, VisualStudioOpensAnExistingSolutionWithoutCMake) {
    // CMake can be found here, so its empty record below shows that the launcher chose not to run
    // it.
    WriteProgram("bin/cmake");
    Write("project/out/build/vs2026-x64/My Synth.sln", "");
    Launch(0);
    EXPECT_EQ(host.LastStatus(), "Exported to " + Project() + " and launched Visual Studio");
    EXPECT_EQ(WaitForRuns("devenv.exe"),
              QStringList({"[" + Project("out/build/vs2026-x64/My Synth.sln") + "]"}));
    EXPECT_TRUE(Runs("cmake").isEmpty());
    // The active IDE was empty before, so this launch changes it, and the change is saved and
    // shown once.
    EXPECT_EQ(host.controller.Project().build.activeIde, "vs2026");
    EXPECT_EQ(host.persists, 1);
    EXPECT_EQ(host.ideLabelRefreshes, 1);
    // Nothing but Launch could have written this file, so the export ran as part of it.
    EXPECT_TRUE(QFileInfo::exists(Project("CMakePresets.json")));
}

TEST_F(IdeLauncherTest, VisualStudioConfiguresWhenNoSolutionIsThere) {
    // The relative paths only work if CMake is started with the project folder as its working
    // directory. The result is a .slnx here and a .sln in the test above, so both kinds of
    // solution must be found.
    WriteProgram("bin/cmake", "mkdir -p out/build/vs2026-x64 && : > 'out/build/vs2026-x64/My Synth.slnx'");
    Launch(0);
    // No wait is needed: the launcher must see the configure end before it can decide what the IDE
    // opens.
    EXPECT_EQ(Runs("cmake"), QStringList({"[--preset][vs2026-x64]"}));
    EXPECT_EQ(WaitForRuns("devenv.exe"),
              QStringList({"[" + Project("out/build/vs2026-x64/My Synth.slnx") + "]"}));
    EXPECT_EQ(host.LastStatus(), "Exported to " + Project() + " and launched Visual Studio");
}

TEST_F(IdeLauncherTest, AFailedConfigureShowsCMakesOutputAndOpensTheFolder) {
    // The script writes to both output streams, so the test can tell which of them the status text
    // and the details are taken from.
    WriteProgram("bin/cmake",
                 "echo '-- Configuring'; echo 'CMake Error: Could not create named generator' >&2; exit 1");
    Launch(0);
    // Fatal on purpose, since the next lines index the second entry from the end.
    ASSERT_GE(host.statuses.size(), 2);
    const QString failure =
        "CMake configure failed (CMake Error: Could not create named generator) - opening folder "
        "instead";
    // The failure is the last status but one, because the launch that follows still reports its
    // own.
    EXPECT_EQ(host.statuses[host.statuses.size() - 2], failure);
    // The details hold the error stream first and the normal output after it, although the script
    // printed them the other way round.
    EXPECT_EQ(prompt.warnings,
              QStringList({"CMake configure failed", failure,
                           "CMake Error: Could not create named generator\n-- Configuring\n"}));
    EXPECT_EQ(WaitForRuns("devenv.exe"), QStringList({"[" + Project() + "]"}));
    EXPECT_EQ(host.LastStatus(), "Exported to " + Project() + " and launched Visual Studio");
}

TEST_F(IdeLauncherTest, MissingCMakeOpensTheFolder) {
    // No bin/cmake was written and the list of fixed CMake paths is empty, so none can be found.
    // There is no CMake output to show either, and the failure appears as a status without a
    // warning box.
    Launch(0);
    EXPECT_TRUE(host.statuses.contains("CMake configure failed (CMake not found) - opening folder instead"));
    EXPECT_TRUE(prompt.warnings.isEmpty());
    EXPECT_EQ(WaitForRuns("devenv.exe"), QStringList({"[" + Project() + "]"}));
}

TEST_F(IdeLauncherTest, XcodeOpensTheGeneratedProjectThroughOpen) {
    WriteProgram("bin/open");
    // An .xcodeproj is a folder, so creating a directory is enough to stand in for the generated
    // project.
    WriteProgram("bin/cmake", "mkdir -p 'out/build/xcode/My Synth.xcodeproj'");
    Launch(2);
    EXPECT_EQ(Runs("cmake"), QStringList({"[--preset][xcode]"}));
    // The program that runs is open. The IDE's own path is only the value of its -a argument,
    // followed by the project.
    EXPECT_EQ(WaitForRuns("open"), QStringList({"[-a][" + Path("ide/Xcode.app") + "][" +
                                                Project("out/build/xcode/My Synth.xcodeproj") + "]"}));
    EXPECT_EQ(host.LastStatus(), "Exported to " + Project() + " and launched Xcode");
    EXPECT_EQ(host.controller.Project().build.activeIde, "xcode");
}

TEST_F(IdeLauncherTest, XcodeWithoutOpenCannotLaunch) {
    // The generated project is already there, so no configure is needed and the missing open is
    // the one thing that stops the launch.
    QDir().mkpath(Project("out/build/xcode/P.xcodeproj"));
    Launch(2);
    EXPECT_EQ(host.LastStatus(), "Exported to " + Project() + " but could not launch Xcode");
}

TEST_F(IdeLauncherTest, CodeEditorOpensTheWorkspaceTheExportNamedByTheSameRule) {
    // The outer spaces are dropped and the slash becomes an underscore, giving My_Synth. Export
    // and launcher must both arrive at that name, or the editor would be asked to open a file that
    // does not exist.
    host.controller.Project().description.name = " My/Synth ";
    Launch(1);
    const QString workspace = Project("My_Synth.code-workspace");
    EXPECT_TRUE(QFileInfo::exists(workspace));
    EXPECT_EQ(WaitForRuns("Code.exe"), QStringList({"[" + workspace + "]"}));
    EXPECT_EQ(host.LastStatus(), "Exported to " + Project() + " and launched Visual Studio Code");
    EXPECT_EQ(host.controller.Project().build.activeIde, "vscode");
}

TEST_F(IdeLauncherTest, CodeEditorChecksItsExtensionsBeforeStarting) {
    // SetUp stores this key, which keeps the extension check from running. The settings outlive
    // the fixture, but the next SetUp in this class writes the key again.
    QSettings("Quorvel", "Designer").remove("vscode/extensionsDismissed");
    // Lists two extensions as installed, which leaves one to install. The closing exit 0 makes the
    // install call succeed too, where the bracket test itself is false.
    WriteProgram(
        "bin/code",
        "[ \"$1\" = --list-extensions ] && printf 'ms-vscode.cmake-tools\\nms-vscode.cpptools\\n'; exit 0");
    prompt.extensionsAnswer = LaunchPrompt::ExtensionsAnswer::InstallAll;
    Launch(1);
    EXPECT_EQ(Runs("code"),
              QStringList({"[--list-extensions]", "[--install-extension][vadimcn.vscode-lldb]"}));
    EXPECT_EQ(QSettings("Quorvel", "Designer").value("vscode/extensionsChecked"), true);
    WaitForRuns("Code.exe");
    EXPECT_EQ(host.LastStatus(), "Exported to " + Project() + " and launched Visual Studio Code");
}

TEST_F(IdeLauncherTest, AnIdeTheDesignerCannotStartIsReported) {
    // The row is installed and its program exists, so the unknown id is all that prevents the
    // launch.
    host.rows << IdeChoice{"Other", "other", WriteProgram("ide/other"), "OT", true};
    Launch(3);
    EXPECT_EQ(host.LastStatus(), "Exported to " + Project() + " but could not launch Other");
    EXPECT_TRUE(Runs("other").isEmpty());
}

TEST_F(IdeLauncherTest, LaunchNeedsAnInstalledIdeAFolderAndNoRunningJob) {
    host.rows[0].installed = false;
    Launch(0);
    EXPECT_EQ(host.LastStatus(), "Choose an installed IDE in the Exporter first");
    // The host has no folder to choose either, so resolving the folder gives an empty path, as
    // after a cancelled chooser.
    host.controller.Project().build.projectFolder.clear();
    Launch(1);
    EXPECT_EQ(host.LastStatus(), "No project folder chosen - IDE launch cancelled");
    // The folder is still empty, so getting this status also shows that the running job is checked
    // before the folder.
    host.jobRunning = true;
    Launch(1);
    EXPECT_EQ(host.LastStatus(), "IDE launch waits for the running job - try again when it has finished");
    EXPECT_FALSE(QFileInfo::exists(Project()));
}

TEST_F(IdeLauncherTest, AFailedExportIsReportedAndTheActiveIdeStays) {
    host.controller.Project().build.activeIde = "vscode";
    // An empty vendor makes the export's validation fail.
    host.controller.Project().description.vendor.clear();
    // The active IDE differs from the one launched, so the conflict question comes first and needs
    // an answer that lets the export start.
    prompt.conflictAnswer = LaunchPrompt::FolderConflictAnswer::Switch;
    Launch(0);
    EXPECT_TRUE(host.LastStatus().startsWith("Export failed - cannot launch IDE: export validation failed:"))
        << host.LastStatus().toStdString();
    EXPECT_EQ(host.validationRefreshes, 1);
    // The switch to Visual Studio is recorded only when the export has succeeded.
    EXPECT_EQ(host.controller.Project().build.activeIde, "vscode");
}

TEST_F(IdeLauncherTest, FolderSetUpForAnotherIdeAsksFirst) {
    qv::ProjectBuildConfig& build = host.controller.Project().build;
    build.activeIde = "vscode";
    Launch(0);
    // The prompt answers Cancel by default, so this launch ends at the question, with nothing
    // exported.
    EXPECT_EQ(
        prompt.conflictQuestions,
        QStringList({"Project folder already set up for Visual Studio Code",
                     "This project folder is already being developed in Visual Studio Code.\n\nSwitching to "
                     "Visual Studio in the same folder can leave stale build files behind (out/, .vscode/, "
                     "generated solution).\n\nContinue in Visual Studio Code, switch this folder to Visual "
                     "Studio, or pick a new project folder to start from scratch.",
                     "Continue in Visual Studio Code", "Switch to Visual Studio"}));
    EXPECT_EQ(host.LastStatus(), "IDE launch cancelled");
    EXPECT_EQ(build.activeIde, "vscode");
    EXPECT_FALSE(QFileInfo::exists(Project()));

    // Continue means the IDE the folder is set up for, row 1, and not the row that was launched.
    // That row must be installed as well.
    prompt.conflictAnswer = LaunchPrompt::FolderConflictAnswer::Continue;
    host.rows[1].installed = false;
    Launch(0);
    EXPECT_EQ(host.LastStatus(), "Visual Studio Code is not installed - cannot continue there");

    host.rows[1].installed = true;
    Launch(0);
    // Continuing moves the selection to row 1 and stores its target, just as choosing it by hand
    // would.
    EXPECT_EQ(host.selectedIndex, 1);
    EXPECT_EQ(build.ideTarget, "CMake");
    EXPECT_EQ(WaitForRuns("Code.exe").size(), 1);
    EXPECT_EQ(host.LastStatus(), "Exported to " + Project() + " and launched Visual Studio Code");
    // The active IDE was already vscode, so there is no change to save. The switch below makes the
    // first one.
    EXPECT_EQ(host.persists, 0);

    prompt.conflictAnswer = LaunchPrompt::FolderConflictAnswer::Switch;
    Launch(0);
    EXPECT_EQ(build.activeIde, "vs2026");
    EXPECT_EQ(host.persists, 1);
    EXPECT_EQ(WaitForRuns("devenv.exe").size(), 1);
}

TEST_F(IdeLauncherTest, ANewProjectFolderStartsAfresh) {
    qv::ProjectBuildConfig& build = host.controller.Project().build;
    build.activeIde = "vscode";
    prompt.conflictAnswer = LaunchPrompt::FolderConflictAnswer::NewFolder;
    Launch(0);
    // The chooser starts at the current folder. No answer is queued, which counts as cancelled and
    // must leave the folder as it was.
    EXPECT_EQ(prompt.folderQuestions, QStringList({"Choose New Project Folder @ " + Project()}));
    EXPECT_EQ(host.LastStatus(), "IDE launch cancelled");
    EXPECT_EQ(build.projectFolder, ToQv(Project()));

    const QString fresh = Path("fresh");
    QDir().mkpath(fresh);
    prompt.folders = {fresh};
    Launch(0);
    EXPECT_EQ(build.projectFolder, ToQv(fresh));
    EXPECT_EQ(build.activeIde, "vs2026");
    EXPECT_EQ(host.shownFolders, QStringList({fresh}));
    EXPECT_EQ(host.assetReloads, 1);
    EXPECT_EQ(host.LastStatus(), "Exported to " + fresh + " and launched Visual Studio");
    EXPECT_TRUE(QFileInfo::exists(fresh + "/CMakeLists.txt"));
    // The export went to the new folder alone, and the old one was not even created.
    EXPECT_FALSE(QFileInfo::exists(Project()));
}

} // namespace
} // namespace qv::designer::test
