/*
 * Checks how the page detects installed IDEs, lists them as rows, keeps a selection and mirrors it
 * in a launcher button. The fixture installs a replacement environment whose search path and
 * folders lead into a temporary folder, where tests fake installations with small files, folders
 * and shell scripts. A test fills that environment first, then calls ScanForIdes, then selects a
 * row by click or index and reads SelectedIde, which is null without a usable selection. Row order
 * is fixed: 0 is Visual Studio, 1 is Visual Studio Code and 2 is Xcode.
 */
#include "app/pages/ExporterPage.h"

#include <map>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "app/ShellEnvironment.h"
#include "tests/app/PrintQString.h"
#include "tests/app/ShownText.h"
#include "tests/support/TestFiles.h"

namespace qv::designer {
namespace {

using Folder = ShellEnvironment::Folder;

// IDE detection reads only these: a PATH and the install folders, all inside
// the test's temporary folder.
class IdeEnvironment : public ShellEnvironment {
public:
    QStringList ExecutableSearchPath() const override { return searchPath; }
    QString StandardFolder(Folder folder) const override {
        // A folder the test did not set comes back as an empty string, so each test names just the
        // places it needs and the others count as absent.
        const auto found = folders.find(folder);
        return found == folders.end() ? QString() : found->second;
    }

    QStringList searchPath;
    std::map<Folder, QString> folders;
};

class ExporterPageTest : public ::testing::Test {
protected:
    ExporterPageTest() {
        auto environment = std::make_unique<IdeEnvironment>();
        // The raw pointer is taken before the move, because Install receives the ownership. Tests
        // change the environment through it while the page reads the same object.
        env = environment.get();
        ShellEnvironment::Install(std::move(environment));
    }
    // The installed environment is shared state outside the fixture, so it is withdrawn after each
    // test. env must not be used after this.
    ~ExporterPageTest() override { ShellEnvironment::Install(nullptr); }

    QString Path(const std::string& name) const { return QString::fromStdString(temp / name); }
    QString Write(const std::string& name, const std::string& bytes = "stand-in") const {
        return QString::fromStdString(temp.Write(name, bytes));
    }
    QString Program(const std::string& name, const std::string& script) const {
        const QString path = Write(name, script);
        // Without the execute permission the script could not be started as a process, and a test
        // would see a failed start instead of the script's answer.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    // The rows as they stand once the rows replaced by the last refresh are gone.
    static QList<QPushButton*> Rows(ExporterPage& page) {
        // Deferred deletions are processed by the event loop, which does not run between the steps
        // of a test. Unless they are flushed here, findChildren could return the replaced rows
        // along with the new ones and shift the indices.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QList<QPushButton*> rows;
        for (QPushButton* button : page.findChildren<QPushButton*>()) {
            // The Rescan button is a child of the page as well; leaving it out makes the list
            // index equal the IDE index.
            if (button->text() != "Rescan") rows.append(button);
        }
        return rows;
    }

    qv::test::TempFolder temp;
    IdeEnvironment* env = nullptr;
    // Held by the fixture so that it outlives the page, which each test creates as a local and
    // which is given this pointer.
    QPushButton launcher;
};

TEST_F(ExporterPageTest, NothingInstalledGivesThreeDisabledRowsAndADisabledLauncher) {
    ExporterPage page;
    page.SetLauncherButton(&launcher);
    // Rows come from a scan, not from the constructor.
    EXPECT_TRUE(Rows(page).isEmpty());
    page.ScanForIdes();

    const QList<QPushButton*> rows = Rows(page);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0]->text(), "Visual Studio     (not installed)");
    EXPECT_EQ(rows[1]->text(), "Visual Studio Code     (not installed)");
    EXPECT_EQ(rows[2]->text(), "Xcode     (not installed)");
    for (QPushButton* row : rows) {
        EXPECT_FALSE(row->isEnabled());
        EXPECT_FALSE(row->isChecked());
        EXPECT_FALSE(row->icon().isNull()) << "the drawn badge";
    }
    EXPECT_EQ(launcher.text(), "No IDE selected");
    EXPECT_EQ(launcher.toolTip(), "Open the Exporter page and pick an installed IDE");
    EXPECT_FALSE(launcher.isEnabled());
    EXPECT_TRUE(launcher.icon().isNull());
    EXPECT_EQ(page.SelectedIde(), nullptr);
}

TEST_F(ExporterPageTest, FolderScanTakesTheFirstVersionFolderAndItsFirstEdition) {
    env->folders[Folder::ProgramFiles] = Path("pf");
    // Written first and newer, yet the 2019 folder is expected below: the scan does not look for
    // the highest version.
    Write("pf/Microsoft Visual Studio/2022/Community/Common7/IDE/devenv.exe");
    Write("pf/Microsoft Visual Studio/2019/Enterprise/Common7/IDE/devenv.exe");
    // By name "BuildTools" would sort before "Enterprise". Expecting Enterprise shows that the
    // edition is not simply the alphabetically first folder.
    Write("pf/Microsoft Visual Studio/2019/BuildTools/Common7/IDE/devenv.exe");
    ExporterPage page;
    page.SetLauncherButton(&launcher);
    page.ScanForIdes();

    const QList<QPushButton*> rows = Rows(page);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0]->text(), "Visual Studio     ✓ found");
    EXPECT_TRUE(rows[0]->isEnabled());
    EXPECT_FALSE(rows[1]->isEnabled());

    // Connected after the scan, so the count covers the click alone. The signal's argument is the
    // row index.
    QSignalSpy selected(&page, &ExporterPage::ideSelected);
    rows[0]->click();
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected[0][0].toInt(), 0);
    ASSERT_NE(page.SelectedIde(), nullptr);
    EXPECT_EQ(page.SelectedIde()->path,
              Path("pf/Microsoft Visual Studio/2019/Enterprise/Common7/IDE/devenv.exe"));
    // The rows are fetched again instead of reusing the earlier list, so the check holds even if
    // selecting rebuilds the buttons.
    EXPECT_TRUE(Rows(page)[0]->isChecked());

    EXPECT_EQ(launcher.text(), "Launch Visual Studio");
    EXPECT_EQ(launcher.toolTip(), "Export and open Visual Studio");
    EXPECT_TRUE(launcher.isEnabled());
    EXPECT_FALSE(launcher.icon().isNull());

    // The destination goes into the tooltip alone; the button text stays the same.
    page.RefreshIdeLauncher("/work/My Synth");
    EXPECT_EQ(launcher.toolTip(), "Export to /work/My Synth and open Visual Studio");
    EXPECT_EQ(launcher.text(), "Launch Visual Studio");
    // A folder name that looks like markup shows as written.
    page.RefreshIdeLauncher("/work/<b>Synth</b> &amp; Co");
    EXPECT_EQ(test::ShownText(launcher.toolTip()),
              QString("Export to /work/<b>Synth</b> &amp; Co and open Visual Studio"));
}

TEST_F(ExporterPageTest, InstallerQueryRunsTheToolWithItsArgumentsAndWinsOverTheFolderScan) {
    // Lies apart from the "pf" tree, so the selected path tells which of the two sources was used.
    const QString installation = Path("vs/Preview");
    Write("vs/Preview/Common7/IDE/devenv.exe");
    env->folders[Folder::ProgramFilesX86] = Path("x86");
    env->folders[Folder::ProgramFiles] = Path("pf");
    Write("pf/Microsoft Visual Studio/2022/Community/Common7/IDE/devenv.exe");
    const QString arguments = Path("arguments.txt");
    // The script writes its arguments one per line, which makes the boundaries between them
    // visible, and then prints the installation folder with two spaces on each side. The expected
    // path has no spaces, so the output must be trimmed before it is used.
    Program("x86/Microsoft Visual Studio/Installer/vswhere.exe", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" +
                                                                     arguments.toStdString() + "'\necho '  " +
                                                                     installation.toStdString() + "  '\n");
    ExporterPage page;
    page.ScanForIdes();

    page.SetSelectedIndex(0);
    ASSERT_NE(page.SelectedIde(), nullptr);
    EXPECT_EQ(page.SelectedIde()->path, installation + "/Common7/IDE/devenv.exe");
    EXPECT_EQ(QString::fromStdString(qv::test::ReadFile(arguments.toStdString())),
              "-latest\n-requires\n-property\ninstallationPath\n");
}

TEST_F(ExporterPageTest, InstallerQueryThatPrintsARelativeFolderFallsBackToTheFolderScan) {
    env->folders[Folder::ProgramFilesX86] = Path("x86");
    env->folders[Folder::ProgramFiles] = Path("pf");
    Program("x86/Microsoft Visual Studio/Installer/vswhere.exe", "#!/bin/sh\necho here\n");
    // The script's answer "here" would resolve against the working folder. A matching editor file
    // is put there, because without it the fallback could happen merely since the file was
    // missing, and the test would not prove that relative answers are rejected.
    QDir().mkpath("here/Common7/IDE");
    QFile trap("here/Common7/IDE/devenv.exe");
    ASSERT_TRUE(trap.open(QIODevice::WriteOnly));
    trap.close();
    Write("pf/Microsoft Visual Studio/2022/Community/Common7/IDE/devenv.exe");
    ExporterPage page;
    page.ScanForIdes();
    page.SetSelectedIndex(0);
    ASSERT_NE(page.SelectedIde(), nullptr);
    EXPECT_EQ(page.SelectedIde()->path,
              Path("pf/Microsoft Visual Studio/2022/Community/Common7/IDE/devenv.exe"));
}

TEST_F(ExporterPageTest, RelativeProgramFoldersAreNeverSearched) {
    // As "C:/Program Files" would be read away from Windows.
    env->folders[Folder::ProgramFiles] = "pf";
    // The trap makes the relative folder "pf" resolve to a complete installation below the working
    // folder, so an empty selection can come just from refusing the relative path.
    QDir().mkpath("pf/Microsoft Visual Studio/2022/Community/Common7/IDE");
    QFile trap("pf/Microsoft Visual Studio/2022/Community/Common7/IDE/devenv.exe");
    ASSERT_TRUE(trap.open(QIODevice::WriteOnly));
    trap.close();
    ExporterPage page;
    page.ScanForIdes();
    page.SetSelectedIndex(0);
    EXPECT_EQ(page.SelectedIde(), nullptr);
}

TEST_F(ExporterPageTest, CodeOnThePathIsUsedOnlyBesideTheEditorOrAsAnExe) {
    struct Case {
        const char* name;
        const char* launcher;
        const char* editor; // a file one folder above the launcher's, or null
        bool found;
    };
    constexpr Case kCases[] = {
        {"launcher beside the editor", "a/bin/code", "a/Code.exe", true},
        {"launcher alone", "b/bin/code", nullptr, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const QString program = Program(c.launcher, "#!/bin/sh\n");
        if (c.editor) Write(c.editor);
        // The first entry is never created, so the search has to go on past a missing folder to
        // reach the launcher.
        env->searchPath = {Path("empty"), QFileInfo(program).absolutePath()};
        ExporterPage page;
        page.ScanForIdes();
        EXPECT_EQ(Rows(page)[1]->isEnabled(), c.found);
        if (c.found) {
            page.SetSelectedIndex(1);
            ASSERT_NE(page.SelectedIde(), nullptr);
            // The result is the editor's own file, not the launcher found on the path. It is
            // compared in canonical form because a temporary folder may be reached through
            // symbolic links.
            EXPECT_EQ(page.SelectedIde()->path, QFileInfo(Path(c.editor)).canonicalFilePath());
        }
    }
}

TEST_F(ExporterPageTest, CodeAndXcodeInTheirApplicationFolders) {
    env->folders[Folder::Home] = Path("home");
    env->folders[Folder::UserApplications] = Path("apps");
    env->folders[Folder::SystemApplications] = Path("system");
    QDir().mkpath(Path("apps/Visual Studio Code.app"));
    QDir().mkpath(Path("system/Xcode.app"));
    ExporterPage page;
    page.ScanForIdes();
    page.SetSelectedIndex(1);
    ASSERT_NE(page.SelectedIde(), nullptr);
    EXPECT_EQ(page.SelectedIde()->path, Path("apps/Visual Studio Code.app"));

    // The per-user Windows installation comes before the bundle.
    Write("home/AppData/Local/Programs/Microsoft VS Code/Code.exe");
    // No new selection is made: index 1 stays selected across the scan while its path changes to
    // the installation found now.
    page.ScanForIdes();
    ASSERT_NE(page.SelectedIde(), nullptr);
    EXPECT_EQ(page.SelectedIde()->path, Path("home/AppData/Local/Programs/Microsoft VS Code/Code.exe"));

    page.SetSelectedIndex(2);
    ASSERT_NE(page.SelectedIde(), nullptr);
    EXPECT_EQ(page.SelectedIde()->path, Path("system/Xcode.app"));
    EXPECT_EQ(Rows(page)[2]->text(), "Xcode     ✓ found");
}

TEST_F(ExporterPageTest, RescanDropsASelectionThatIsNoLongerInstalled) {
    env->folders[Folder::SystemApplications] = Path("system");
    QDir().mkpath(Path("system/Xcode.app"));
    ExporterPage page;
    page.SetLauncherButton(&launcher);
    page.ScanForIdes();
    Rows(page)[2]->click();
    EXPECT_EQ(launcher.text(), "Launch Xcode");

    QDir(Path("system/Xcode.app")).removeRecursively();
    // The selection was valid before this scan. It is dropped because row 2 is no longer
    // installed, and the launcher has to follow without another call.
    page.ScanForIdes();
    EXPECT_EQ(page.SelectedIde(), nullptr);
    EXPECT_EQ(launcher.text(), "No IDE selected");
    EXPECT_FALSE(launcher.isEnabled());
    for (QPushButton* row : Rows(page)) EXPECT_FALSE(row->isChecked());
}

TEST_F(ExporterPageTest, SelectingARowThatIsNotInstalledShowsNoSelection) {
    ExporterPage page;
    page.SetLauncherButton(&launcher);
    page.ScanForIdes();
    QSignalSpy selected(&page, &ExporterPage::ideSelected);
    // Row 1 exists but is not installed, 7 is past the end and -3 is negative; all three end in
    // the same empty state.
    for (int index : {1, 7, -3}) {
        page.SetSelectedIndex(index);
        EXPECT_EQ(page.SelectedIde(), nullptr);
        EXPECT_EQ(launcher.text(), "No IDE selected");
        for (QPushButton* row : Rows(page)) EXPECT_FALSE(row->isChecked());
    }
    // A refused selection is not announced, so listeners do not hear of an index they could not
    // use.
    EXPECT_EQ(selected.count(), 0);
}

TEST_F(ExporterPageTest, NamesAndIndicesOfIdes) {
    ExporterPage page;
    // Before a scan there are no rows to search, so even a known id gives -1, while DisplayName
    // can already name one.
    EXPECT_EQ(page.IndexOfIde("vscode"), -1);
    EXPECT_EQ(page.DisplayName("vs2026"), "Visual Studio 2026");
    page.ScanForIdes();
    // Nothing is installed in this test: the indices depend on the rows being listed, not on the
    // IDEs being found.
    EXPECT_EQ(page.IndexOfIde("vs2026"), 0);
    EXPECT_EQ(page.IndexOfIde("vscode"), 1);
    EXPECT_EQ(page.IndexOfIde("xcode"), 2);
    // Ids are compared with regard to case.
    EXPECT_EQ(page.IndexOfIde("VSCode"), -1);
    // Once rows exist, the row's name replaces the "Visual Studio 2026" given before the scan.
    EXPECT_EQ(page.DisplayName("vs2026"), "Visual Studio");
    EXPECT_EQ(page.DisplayName("vscode"), "Visual Studio Code");
    // An id that matches no row is returned unchanged.
    EXPECT_EQ(page.DisplayName("CMake"), "CMake");
}

#ifndef _WIN32
TEST(ExporterPageDefaultsTest, WindowsFoldersAreNotLookedForElsewhere) {
    // Away from Windows "C:/Program Files" would be a folder below the
    // working folder, and whatever lies there would be taken for an IDE.
    const ShellEnvironment environment;
    EXPECT_TRUE(environment.StandardFolder(Folder::ProgramFiles).isEmpty());
    EXPECT_TRUE(environment.StandardFolder(Folder::ProgramFilesX86).isEmpty());
    // Shows that the empty results above are specific to the Windows folders.
    EXPECT_FALSE(environment.StandardFolder(Folder::Home).isEmpty());
}
#endif

} // namespace
} // namespace qv::designer
