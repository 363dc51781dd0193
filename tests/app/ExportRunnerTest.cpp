/*
 * Runs the export against a fixture host and a scripted folder prompt, then checks the status
 * text, the dirty flag, the recorded dialog questions and the files on disk. ExportFolderName
 * turns the plugin's display name into one folder name, and the export writes into that folder
 * below the one the prompt returns. Refusals for a running job or for validation issues come
 * before the prompt, so those tests also check that no question was asked. Settings on the host
 * and the queued answers must be in place before Export is called.
 */
#include "app/ExportRunner.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "project/ExportValidation.h"
#include "project/QvuNode.h"
#include "tests/app/LaunchFixture.h"

namespace qv::designer::test {
namespace {

// Knobs and sliders count as one, other kinds as zero, but the walk goes into the children of
// every kind. A plain root holding one knob gives 0 + 1 = 1.
int CountControls(const qv::QvuNode& node) {
    int count = node.kind == qv::QvuNode::Knob || node.kind == qv::QvuNode::Slider ? 1 : 0;
    for (const qv::QvuNode& child : node.children) count += CountControls(child);
    return count;
}

TEST(ExportFolderNameTest, TrimmedNameAsOneFileNameElementOrPlugin) {
    struct Case {
        const char* name;
        const char* folder;
    };
    // Blank names and names made of dots end in different fallbacks. In "../../etc" the slashes
    // become underscores and the leading dots go, which leaves "_.._etc"; dots further in stay.
    constexpr Case kCases[] = {
        {"  My Synth  ", "My Synth"},
        {"", "Plugin"},
        {" \t ", "Plugin"},
        {"..", "Untitled"},
        {"../../etc", "_.._etc"},
        {"a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j"},
        {"/abs", "_abs"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExportFolderName(c.name), c.folder);
    }
}

class ExportRunnerTest : public LaunchTest {};

TEST_F(ExportRunnerTest, ExportsIntoTheNamedSubFolderAndKeepsTheUsersFiles) {
    host.controller.Project().description.name = "  My Synth  ";
    const QString chosen = Path("exports");
    QDir().mkpath(chosen);
    Write("exports/My Synth/notes.txt", "mine");
    // One answer for each of the two Export calls below.
    prompt.folders = {chosen, chosen};

    ExportRunner(host, prompt).Export();

    // The name was set with two spaces on either side; the folder and the workspace file both use
    // the trimmed form.
    const QString output = chosen + "/My Synth";
    EXPECT_EQ(host.LastStatus(), "Exported build skeleton to " + output);
    EXPECT_TRUE(QFileInfo::exists(output + "/CMakeLists.txt"));
    EXPECT_TRUE(QFileInfo::exists(output + "/My Synth.code-workspace"));
    EXPECT_EQ(qv::test::ReadFile((output + "/notes.txt").toStdString()), "mine");
    // The design had no control: the starter knob went in, once.
    EXPECT_TRUE(host.dirty);
    EXPECT_EQ(CountControls(host.controller.Qvu().root), 1);

    // Resetting the flag isolates the second run: the design now has its knob, so exporting again
    // must not modify it.
    host.dirty = false;
    ExportRunner(host, prompt).Export();
    EXPECT_EQ(host.LastStatus(), "Exported build skeleton to " + output);
    EXPECT_FALSE(host.dirty);
    EXPECT_EQ(CountControls(host.controller.Qvu().root), 1);
    // The start folder follows the "@". It is empty here because this test sets neither a project
    // folder nor a project file.
    EXPECT_EQ(prompt.folderQuestions, QStringList({"Choose Export Folder @ ", "Choose Export Folder @ "}));
}

TEST_F(ExportRunnerTest, HostileNamesStayInsideTheChosenFolder) {
    const QString chosen = Path("exports");
    QDir().mkpath(chosen);
    for (const char* name : {"..", "../escape", "  "}) {
        SCOPED_TRACE(name);
        host.controller.Project().description.name = name;
        prompt.folders = {chosen};
        ExportRunner(host, prompt).Export();
        const QString expected = chosen + "/" + ToQt(ExportFolderName(name));
        // Compares the 26 characters of the fixed prefix; the folder itself is checked on disk
        // below.
        EXPECT_EQ(host.LastStatus().left(26), "Exported build skeleton to")
            << host.LastStatus().toStdString();
        EXPECT_TRUE(QFileInfo::exists(expected + "/CMakeLists.txt"));
    }
    // Joining "../escape" to the chosen folder unchanged would land here, beside "exports".
    EXPECT_FALSE(QFileInfo::exists(Path("escape")));
    // Hidden entries are listed too, so a folder starting with a dot would show up. QDir sorts by
    // name without regard to case by default, which puts "_" before "p".
    EXPECT_EQ(QDir(chosen).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"_escape", "Plugin", "Untitled"}));
}

TEST_F(ExportRunnerTest, StartsTheFolderDialogAtTheProjectFolderThenTheProjectFilesFolder) {
    host.projectFile = qv::Path(ToQv(Path("projects/p.qvproj")));
    // No folder answer is queued, so the prompt counts as cancelled. With just the project file
    // set, the dialog starts in that file's folder.
    ExportRunner(host, prompt).Export();
    // The project file stays set, which shows that the project folder wins when both are present.
    host.controller.Project().build.projectFolder = ToQv(Path("work"));
    ExportRunner(host, prompt).Export();
    EXPECT_EQ(prompt.folderQuestions, QStringList({"Choose Export Folder @ " + Path("projects"),
                                                   "Choose Export Folder @ " + Path("work")}));
    // Cancelling says nothing and writes nothing.
    EXPECT_TRUE(host.statuses.isEmpty());
    EXPECT_FALSE(host.dirty);
}

TEST_F(ExportRunnerTest, ValidationIssuesRefuseBeforeAnyDialog) {
    qv::plugin::PluginDescription& description = host.controller.Project().description;
    // Two issues at once, to check that they are joined with a comma and that the name comes
    // first.
    description.name.clear();
    description.bundleId = "no dots";
    ExportRunner(host, prompt).Export();
    EXPECT_EQ(host.LastStatus(),
              "Cannot export - MissingName, " +
                  QString::fromUtf8(qv::plugin::ToString(qv::plugin::ExportIssue::BadBundleId)));
    EXPECT_EQ(host.validationRefreshes, 1);
    EXPECT_TRUE(prompt.folderQuestions.isEmpty());
}

TEST_F(ExportRunnerTest, ExportFailureIsReportedWithTheBundlesMessage) {
    const QString chosen = Path("exports");
    // A file where the output folder should go.
    Write("exports/My Synth", "");
    prompt.folders = {chosen};
    ExportRunner(host, prompt).Export();
    // Just the prefix is pinned, since the rest is the message of the step that failed.
    EXPECT_TRUE(host.LastStatus().startsWith("Export failed: ")) << host.LastStatus().toStdString();
}

TEST_F(ExportRunnerTest, SelectedIdeAndHelpersGoIntoTheRequest) {
    host.rows = {{"Xcode", "xcode", "/Applications/Xcode.app", "XC", true}};
    host.selectedIndex = 0;
    host.uiGenerationRoot = qv::Path(ToQv(Path("assets/UI Generation")));
    // The tool has to lie in "app", the folder where FindSliceToolPath looks.
    Write("app/qv_ui_slice", "tool");
    const qv::ExportRequest request =
        BuildExportRequest(host, qv::Path(ToQv(Path("out"))), host.SelectedIde()->id);
    EXPECT_EQ(request.ide, "xcode");
    EXPECT_EQ(request.outputDir, ToQv(Path("out")));
    EXPECT_EQ(request.uiAssetsDir, ToQv(Path("assets/UI Generation")));
    EXPECT_EQ(request.sliceToolPath, ToQv(Path("app/qv_ui_slice")));
    EXPECT_EQ(request.project.description.name, "My Synth");

    // Exported with the xcode choice: no code editor files.
    prompt.folders = {Path("exports")};
    QDir().mkpath(Path("exports"));
    ExportRunner(host, prompt).Export();
    EXPECT_FALSE(QFileInfo::exists(Path("exports/My Synth/.vscode")));
    EXPECT_TRUE(QFileInfo::exists(Path("exports/My Synth/tools/qv_ui_slice")));
}

TEST_F(ExportRunnerTest, FindSliceToolPathLooksOnlyBesideTheDesigner) {
    EXPECT_TRUE(FindSliceToolPath().Text().empty());
    // A decoy one folder above the designer's: it must not be picked up.
    Write("qv_ui_slice", "elsewhere");
    EXPECT_TRUE(FindSliceToolPath().Text().empty());
    Write("app/qv_ui_slice", "tool");
    EXPECT_EQ(ToQt(FindSliceToolPath()), Path("app/qv_ui_slice"));
}

TEST_F(ExportRunnerTest, WaitsWhileAJobRuns) {
    host.jobRunning = true;
    ExportRunner(host, prompt).Export();
    EXPECT_EQ(host.LastStatus(), "Export waits for the running job - try again when it has finished");
    EXPECT_TRUE(prompt.folderQuestions.isEmpty());
}

} // namespace
} // namespace qv::designer::test
