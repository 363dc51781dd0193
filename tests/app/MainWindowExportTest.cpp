/*
 * Drives the main window's export and IDE launch through its menu, buttons and status bar, and
 * checks the files, settings and questions that result. A test builds the window, sets fields of
 * the live project directly, fills in the scripted answers and then triggers a command. The prompt
 * object works both ways: it hands out the prepared answers and records what was asked. Launched
 * programs are scripts that leave a record of their arguments, which the tests read back.
 */
#include <memory>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <gtest/gtest.h>

#include "app/MainWindow.h"
#include "app/pages/ExporterPage.h"
#include "app/pages/SidebarWidget.h"
#include "tests/app/LaunchFixture.h"

namespace qv::designer::test {
namespace {

// The window's export and IDE launch, with the user's answers scripted and
// the code editor standing in on the test's search path.
class MainWindowExportTest : public LaunchTest {
protected:
    // The window looks for IDEs once, when it is built, so the programs must
    // be in place first.
    void MakeWindow() {
        window = std::make_unique<MainWindow>();
        auto scripted = std::make_unique<ScriptedPrompt>();
        // The raw pointer is taken before the move, because the window owns the prompt from then
        // on. It is valid only while the window keeps that prompt.
        answers = scripted.get();
        window->SetLaunchPrompt(std::move(scripted));
        qv::plugin::PluginDescription& description = Project().description;
        description.name = "My Synth";
    }

    // "code" on the search path answers the extension listing with every
    // extension the check wants; the editor it belongs to is one folder up.
    void InstallCodeEditor() {
        // The ids are printed one per line, and only when the first argument is --list-extensions.
        // The closing exit 0 makes the script succeed for other arguments too.
        WriteProgram("bin/code",
                     "[ \"$1\" = --list-extensions ] && "
                     "printf 'ms-vscode.cmake-tools\\nms-vscode.cpptools\\nvadimcn.vscode-lldb\\n'; "
                     "exit 0");
        WriteProgram("Code.exe");
    }

    // Returns the live project by reference, so an assignment in a test changes what the next
    // export reads without passing through the setup page.
    qv::Project& Project() { return window->Controller().Project(); }
    QString Status() const { return window->statusBar()->currentMessage(); }

    // Finds the entry by its texts, so a renamed menu or entry ends in a test failure here and not
    // in a confusing status later on.
    void TriggerExport() {
        for (QAction* top : window->menuBar()->actions()) {
            if (top->text() != "Project" || !top->menu()) continue;
            for (QAction* action : top->menu()->actions())
                if (action->text() == "Export Build Bundle") return action->trigger();
        }
        ADD_FAILURE() << "no Export Build Bundle entry";
    }

    // The three spaces after the name end the match: "Visual Studio" alone would also fit the row
    // of "Visual Studio Code". The result is null when no row fits, so callers that click rely on
    // the row being there.
    QPushButton* IdeRow(const QString& name) const {
        for (QPushButton* button : window->findChild<ExporterPage*>()->findChildren<QPushButton*>())
            if (button->text().startsWith(name + "   ")) return button;
        return nullptr;
    }
    QPushButton* LaunchButton() const { return window->findChild<SidebarWidget*>()->launchButton; }
    QString IdeLabel() const { return window->findChild<QLabel*>("ideStatusLabel")->text(); }

    // The editor starts detached: its record appears once it has run.
    QStringList EditorRuns() const {
        // qWaitFor keeps the event loop running while it waits. After ten seconds without a record
        // the expectation fails and the returned list is empty.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !Runs("Code.exe").isEmpty(); }, 10000));
        return Runs("Code.exe");
    }

    std::unique_ptr<MainWindow> window;
    ScriptedPrompt* answers = nullptr;
};

TEST_F(MainWindowExportTest, ExportMenuWritesTheProjectIntoTheNamedSubFolder) {
    MakeWindow();
    // The outer spaces test the folder name: the export trims them and writes to exports/My Synth,
    // while the project keeps the name as it was given.
    Project().description.name = "  My Synth  ";
    Project().build.projectFolder = ToQv(Path("project"));
    Write("project/UI Generation/Custom Ui Elements/knob.png", "knob");
    QDir().mkpath(Path("exports"));
    answers->folders = {Path("exports")};

    TriggerExport();

    const QString output = Path("exports/My Synth");
    EXPECT_EQ(Status(), "Exported build skeleton to " + output);
    // The recorded question holds the dialog's title and, after the @, the folder it starts in,
    // here the project's own.
    EXPECT_EQ(answers->folderQuestions, QStringList({"Choose Export Folder @ " + Path("project")}));
    EXPECT_TRUE(QFileInfo::exists(output + "/CMakeLists.txt"));
    // With no IDE picked the code editor's workspace comes along.
    EXPECT_TRUE(QFileInfo::exists(output + "/My Synth.code-workspace"));
    EXPECT_EQ(qv::test::ReadFile((output + "/UI Generation/Custom Ui Elements/knob.png").toStdString()),
              "knob");
    EXPECT_TRUE(answers->warnings.isEmpty());
    // The design had no control: the starter knob went in and is a change.
    EXPECT_TRUE(window->Dirty());
    // The title keeps the untrimmed name. The mark and its space, then the two leading spaces of
    // the name, make three before "My Synth"; the two trailing ones and the separator's make three
    // after it.
    EXPECT_EQ(window->windowTitle(), "*   My Synth   - Quorvel");
}

TEST_F(MainWindowExportTest, SdkFoldersOfTheProjectAreRefusedInsideItAndConfirmedOnceElsewhere) {
    InstallCodeEditor();
    MakeWindow();
    Project().build.projectFolder = ToQv(Path("project"));
    QDir().mkpath(Path("exports"));
    const QString presets = Path("exports/My Synth/CMakePresets.json");
    // Sets the same destination before each export, so the status depends on the SDK folders
    // alone.
    const auto exportTo = [&] {
        answers->folders = {Path("exports")};
        TriggerExport();
    };

    // An SDK shipped inside the shared project's own library.
    const QString planted = Path("project/UI Generation/Ui Elements/sdk");
    Write("project/UI Generation/Ui Elements/sdk/CMakeLists.txt", "message(FATAL_ERROR planted)");
    for (const char* field : {"vst3", "aax"}) {
        SCOPED_TRACE(field);
        // One field is filled per pass, so the refusal has to come from that field. The second
        // path ends in "/..", which leads back to the Ui Elements folder and is therefore still
        // inside the project.
        Project().build.vst3SdkDir = std::string(field) == "vst3" ? ToQv(planted) : "";
        Project().build.aaxSdkDir = std::string(field) == "aax" ? ToQv(planted + "/..") : "";
        exportTo();
        EXPECT_TRUE(Status().startsWith("Cannot export - the ")) << Status().toStdString();
        EXPECT_TRUE(Status().endsWith(" lies inside the project; choose an SDK folder of your own"));
        EXPECT_FALSE(QFileInfo::exists(presets));
    }
    Project().build.vst3SdkDir = ToQv(planted);
    Project().build.aaxSdkDir.clear();
    // The launch button exports into the project folder itself and asks for no destination, so the
    // same refusal has to hold on this path as well.
    IdeRow("Visual Studio Code")->click();
    LaunchButton()->click();
    EXPECT_EQ(Status(), "Export failed - cannot launch IDE: the VST3 SDK folder " + planted +
                            " lies inside the project; choose an SDK folder of your own");
    EXPECT_FALSE(QFileInfo::exists(Path("project/CMakePresets.json")));
    // The refusal comes before the confirmation: a folder inside the project is not something the
    // user can agree to.
    EXPECT_TRUE(answers->sdkQuestions.isEmpty());

    // A folder elsewhere that this machine never set is shown first.
    const QString elsewhere = Path("shared-sdk");
    QDir().mkpath(elsewhere);
    Project().build.vst3SdkDir = ToQv(elsewhere);
    answers->sdkAnswer = false;
    exportTo();
    EXPECT_EQ(Status(), "Cannot export - the project's SDK folders were not confirmed");
    // One question adds two entries, the second ending in the folder list. Size 2 is therefore the
    // question just declined, and the 4 further down is that one plus the one that was confirmed.
    ASSERT_EQ(answers->sdkQuestions.size(), 2);
    EXPECT_TRUE(answers->sdkQuestions[1].endsWith("\n\nVST3 SDK: " + elsewhere))
        << answers->sdkQuestions[1].toStdString();
    EXPECT_FALSE(QFileInfo::exists(presets));

    answers->sdkAnswer = true;
    exportTo();
    EXPECT_EQ(Status(), "Exported build skeleton to " + Path("exports/My Synth"));
    // The confirmed folder has to end up in the written presets, not just pass the check.
    EXPECT_NE(qv::test::ReadFile(presets.toStdString()).find(elsewhere.toStdString()), std::string::npos);
    // Confirmed once: the next export does not ask again.
    exportTo();
    EXPECT_EQ(Status(), "Exported build skeleton to " + Path("exports/My Synth"));
    EXPECT_EQ(answers->sdkQuestions.size(), 4);

    // A folder typed in the setup page is this machine's own.
    const QString typed = Path("typed-sdk");
    // The SDK fields were set straight on the project until now, so the page is brought in line
    // before it is edited.
    window->RefreshSetup();
    window->findChild<QLineEdit*>("vst3SdkDirEdit")->setText(typed);
    // Without this check an edit that never reached the project would go unnoticed: the export
    // would use the folder confirmed earlier and ask nothing either.
    ASSERT_EQ(ToQt(Project().build.vst3SdkDir), typed);
    exportTo();
    EXPECT_EQ(Status(), "Exported build skeleton to " + Path("exports/My Synth"));
    EXPECT_EQ(answers->sdkQuestions.size(), 4);
}

TEST_F(MainWindowExportTest, LibraryLinksLeadingOutOfItAreLeftOutAndShown) {
    MakeWindow();
    Project().build.projectFolder = ToQv(Path("project"));
    Write("home/.ssh/id_ed25519", "secret key");
    Write("project/UI Generation/Ui Elements/knob.png", "knob");
    // The link has a picture's name but leads outside the library, so a copy that followed it
    // would put the key file's contents into the export.
    QFile::link(Path("home/.ssh/id_ed25519"), Path("project/UI Generation/Ui Elements/notes.png"));
    QDir().mkpath(Path("exports"));
    answers->folders = {Path("exports")};

    TriggerExport();

    EXPECT_EQ(Status(), "Exported build skeleton to " + Path("exports/My Synth"));
    EXPECT_TRUE(QFileInfo::exists(Path("exports/My Synth/UI Generation/Ui Elements/knob.png")));
    EXPECT_FALSE(QFileInfo::exists(Path("exports/My Synth/UI Generation/Ui Elements/notes.png")));
    // The three entries belong to one warning: the title comes first, then the text, which lists
    // the path that was left out after a blank line.
    ASSERT_EQ(answers->warnings.size(), 3);
    EXPECT_EQ(answers->warnings[0], "Links left out of the export");
    EXPECT_TRUE(answers->warnings[1].endsWith(":\n\n" + Path("project/UI Generation/Ui Elements/notes.png")))
        << answers->warnings[1].toStdString();
}

TEST_F(MainWindowExportTest, AnInvalidDescriptionIsRefusedWithItsIssues) {
    MakeWindow();
    // Two problems at once show that the check gathers its issues and does not stop at the first.
    // The bundle id is bad because it has no dots.
    Project().description.vendor.clear();
    Project().description.bundleId = "mysynth";

    TriggerExport();

    EXPECT_EQ(Status(),
              "Cannot export - MissingVendor, BadBundleId (use reverse-DNS like com.vendor.plugin)");
    EXPECT_EQ(window->findChild<QLabel*>("validationLabel")->text(),
              QString::fromUtf8("\u26a0 Fix before export:\n\u2022 MissingVendor\n\u2022 BadBundleId (use "
                                "reverse-DNS like com.vendor.plugin)"));
    EXPECT_TRUE(answers->folderQuestions.isEmpty());
    // This design has no control either, so an export that went ahead would have added the starter
    // knob and marked the project changed. The check therefore runs before that step.
    EXPECT_FALSE(window->Dirty());
}

TEST_F(MainWindowExportTest, ChoosingAnInstalledIdeRecordsItInTheBuildSettings) {
    InstallCodeEditor();
    MakeWindow();
    ASSERT_NE(IdeRow("Visual Studio Code"), nullptr);
    ASSERT_TRUE(IdeRow("Visual Studio Code")->isEnabled());

    IdeRow("Visual Studio Code")->click();

    // The build settings name the target CMake for this editor, while the status and the button
    // show the editor's own name.
    EXPECT_EQ(Project().build.ideTarget, "CMake");
    EXPECT_EQ(Status(), "Selected IDE: Visual Studio Code");
    EXPECT_EQ(window->windowTitle(), "* My Synth - Quorvel");
    EXPECT_TRUE(LaunchButton()->isEnabled());
    EXPECT_EQ(LaunchButton()->text(), "Launch Visual Studio Code");

    // A row that is not installed records nothing.
    emit window->findChild<ExporterPage*>()->ideSelected(2);
    // The signal was sent by hand because click() does nothing on a disabled button. Both values
    // still belong to the earlier choice.
    EXPECT_EQ(Project().build.ideTarget, "CMake");
    EXPECT_EQ(Status(), "Selected IDE: Visual Studio Code");
}

TEST_F(MainWindowExportTest, TheSetupPagesIdeLabelFollowsTheBuildSettings) {
    MakeWindow();
    struct Case {
        const char* folder;
        const char* activeIde;
        const char* label;
    };
    // The rows cover no folder, a folder without an IDE, an id that has a display name (vs2026
    // becomes Visual Studio) and one shown as it is.
    constexpr Case kCases[] = {
        {"", "",
         "No project folder yet - you'll be asked to choose one on first IDE launch. Plugin sources, "
         "workspace file and builds live there."},
        {"/p", "", "Folder: /p - no IDE attached yet."},
        {"/p", "vs2026", "Folder: /p - set up for Visual Studio."},
        {"/p", "CMake", "Folder: /p - set up for CMake."},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        Project().build.projectFolder = c.folder;
        Project().build.activeIde = c.activeIde;
        // The assignments above go past the window, so the label has to be refreshed by hand.
        window->RefreshProjectIdeLabel();
        EXPECT_EQ(IdeLabel(), c.label);
    }
}

TEST_F(MainWindowExportTest, LaunchingTheCodeEditorOpensTheExportedWorkspace) {
    InstallCodeEditor();
    MakeWindow();
    const QString folder = Path("project");
    Project().build.projectFolder = ToQv(folder);
    IdeRow("Visual Studio Code")->click();

    LaunchButton()->click();

    const QString workspace = folder + "/My Synth.code-workspace";
    EXPECT_EQ(Status(), "Exported to " + folder + " and launched Visual Studio Code");
    EXPECT_TRUE(QFileInfo::exists(folder + "/CMakeLists.txt"));
    // The record puts brackets around an argument, so this also proves that the path with its
    // space arrived as a single argument.
    EXPECT_EQ(EditorRuns(), QStringList({"[" + workspace + "]"}));
    // The listing ran exactly once, and the setting checked next remembers that the check was
    // made.
    EXPECT_EQ(Runs("code"), QStringList({"[--list-extensions]"}));
    EXPECT_EQ(QSettings("Quorvel", "Designer").value("vscode/extensionsChecked"), true);
    // Choosing the IDE only set ideTarget; activeIde follows from the launch and is what the setup
    // page's label reads.
    EXPECT_EQ(Project().build.activeIde, "vscode");
    EXPECT_EQ(IdeLabel(), "Folder: " + folder + " - set up for Visual Studio Code.");
}

TEST_F(MainWindowExportTest, ARelativeProjectFolderIsReadAgainstTheProjectFile) {
    InstallCodeEditor();
    MakeWindow();
    // A shared project whose folder reads like an option to a program.
    Project().build.projectFolder = "-n";
    Write("shared/UI Generation/Custom Ui Elements/knob.png", "knob");
    const QString file = Path("shared/My Synth.qvproj");
    // Saving and loading gives the project a file path, which the relative folder needs as its
    // base: "-n" beside shared/My Synth.qvproj becomes shared/-n.
    ASSERT_TRUE(window->Controller().SaveProject(ToQvPath(file)).ok);
    window->LoadProjectPath(ToQvPath(file));
    IdeRow("Visual Studio Code")->click();

    LaunchButton()->click();

    const QString folder = Path("shared/-n");
    EXPECT_EQ(EditorRuns(), QStringList({"[" + folder + "/My Synth.code-workspace]"}));
    EXPECT_TRUE(QFileInfo::exists(folder + "/CMakeLists.txt"));
    EXPECT_TRUE(QFileInfo::exists(folder + "/UI Generation/Custom Ui Elements/knob.png"));
    // The folder would appear here if it had been resolved against the working directory.
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath("-n")));
    // Only the use of the folder is absolute; the stored setting stays relative, so the project
    // can still be moved.
    EXPECT_EQ(window->Controller().Project().build.projectFolder, "-n");
}

TEST_F(MainWindowExportTest, AFolderSetUpForAnotherIdeCanMoveToANewFolder) {
    InstallCodeEditor();
    MakeWindow();
    // This folder is never created on disk. The conflict comes from the build settings alone, and
    // the launch must not create the folder either.
    Project().build.projectFolder = ToQv(Path("old"));
    Project().build.activeIde = "xcode";
    const QString fresh = Path("fresh");
    QDir().mkpath(fresh);
    // This answer leads on to a folder question, which takes the fresh folder from the scripted
    // list.
    answers->conflictAnswer = LaunchPrompt::FolderConflictAnswer::NewFolder;
    answers->folders = {fresh};
    IdeRow("Visual Studio Code")->click();

    LaunchButton()->click();

    ASSERT_FALSE(answers->conflictQuestions.isEmpty());
    EXPECT_EQ(answers->conflictQuestions[0], "Project folder already set up for Xcode");
    EXPECT_EQ(answers->folderQuestions, QStringList({"Choose New Project Folder @ " + Path("old")}));
    EXPECT_EQ(Status(), "Exported to " + fresh + " and launched Visual Studio Code");
    EXPECT_EQ(EditorRuns(), QStringList({"[" + fresh + "/My Synth.code-workspace]"}));
    EXPECT_FALSE(QFileInfo::exists(Path("old")));
    EXPECT_EQ(Project().build.projectFolder, ToQv(fresh));
    EXPECT_EQ(Project().build.activeIde, "vscode");
    // The setup page and the launch button show the new folder.
    EXPECT_EQ(window->findChild<QLineEdit*>("projectFolderEdit")->text(), fresh);
    EXPECT_EQ(IdeLabel(), "Folder: " + fresh + " - set up for Visual Studio Code.");
    EXPECT_EQ(LaunchButton()->toolTip(), "Export to " + fresh + " and open Visual Studio Code");
}

} // namespace
} // namespace qv::designer::test
