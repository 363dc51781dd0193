/*
 * LaunchTest builds a temporary folder, installs a LaunchEnvironment that points into it and fills
 * in the project's description. Tests hand its host and prompt to the code they check. Answers are
 * public fields set beforehand, and calls end up in lists and counters that are read afterwards.
 * Programs are real shell scripts that log their arguments to files, so detached processes can be
 * checked as well. SetUp and TearDown bracket the use of the environment, which is installed
 * through a static call and not passed along.
 */
#pragma once

// Stand-ins for the export and IDE launch tests: an environment whose search
// path holds only the test's own programs, a window that records what it is
// asked, a prompt that answers from a script, and recording programs.

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include "app/ExportHost.h"
#include "app/IdeChoice.h"
#include "app/LaunchPrompt.h"
#include "app/QtConvert.h"
#include "app/ShellEnvironment.h"
#include "project/DesignerController.h"
#include "tests/app/PrintQString.h"
#include "tests/support/TestFiles.h"

namespace qv::designer::test {

// The lookups overridden here answer from the fields alone, so the PATH, variables and CMake of
// the machine running the tests do not reach them. Fields left unset mean that nothing is found.
class LaunchEnvironment : public ShellEnvironment {
public:
    QString ApplicationFolder() const override { return app; }
    QString InstallTreeTop() const override { return installTop; }
    QStringList ExecutableSearchPath() const override { return searchPath; }
    QString Variable(const char* name) const override {
        const auto found = variables.find(name);
        // An unknown name gives a null string. The lookup uses find, as the index operator would
        // insert an entry and is not available in a const method.
        return found == variables.end() ? QString() : found->second;
    }
    QStringList FixedCMakePaths() const override { return fixedCMake; }

    QString app;
    QString installTop;
    QStringList searchPath;
    std::map<std::string, QString> variables;
    QStringList fixedCMake;
};

// Stands in for the window. Requests to show, save or refresh something are only logged, while the
// IDE lookups really work on rows, so a test can change a row and see the effect.
class RecordingHost : public ExportHost {
public:
    DesignerController& Design() override { return controller; }
    qv::Path ProjectFile() const override { return projectFile; }
    qv::Path UiGenerationRoot() const override { return uiGenerationRoot; }
    bool IsJobRunning() const override { return jobRunning; }
    void SetStatus(const QString& text) override { statuses << text; }
    void MarkDirty() override { dirty = true; }
    void UpdateWindowTitle() override { ++titleUpdates; }
    void RefreshValidation() override { ++validationRefreshes; }
    void ShowProjectFolder(const QString& folder) override { shownFolders << folder; }
    void RefreshProjectIdeLabel() override { ++ideLabelRefreshes; }
    void ReloadAssetsFromDisk() override { ++assetReloads; }
    void PersistBuildSettings() override { ++persists; }
    qv::Path ResolveProjectFolder() override {
        qv::ProjectBuildConfig& build = controller.Project().build;
        // A folder already set is kept. Otherwise folderToChoose plays the user's choice, and the
        // active IDE is cleared because the new folder is not set up for one yet. If both are
        // empty the returned path is empty, as after a cancelled choice.
        if (build.projectFolder.empty() && !folderToChoose.isEmpty()) {
            build.projectFolder = ToQv(folderToChoose);
            build.activeIde.clear();
        }
        return qv::Path(build.projectFolder);
    }
    std::optional<IdeChoice> SelectedIde() const override {
        const std::optional<IdeChoice> row = IdeAt(selectedIndex);
        // A row that is not installed counts as no selection here, while IdeAt returns it as it
        // is.
        return row && row->installed ? row : std::nullopt;
    }
    std::optional<IdeChoice> IdeAt(int index) const override {
        // Also catches -1, the value of selectedIndex until a test or the launcher sets it.
        if (index < 0 || index >= rows.size()) return std::nullopt;
        return rows[index];
    }
    // The first match wins when two rows share an id, and -1 means that there is none.
    int IndexOfIde(const QString& id) const override {
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i].id == id) return i;
        return -1;
    }
    QString DisplayName(const QString& id) const override {
        const int index = IndexOfIde(id);
        // An id without a row is shown as it stands.
        return index < 0 ? id : rows[index].name;
    }
    void SetSelectedIndex(int index) override { selectedIndex = index; }

    // Gives a null string before the first status, since last() must not be called on an empty
    // list.
    QString LastStatus() const { return statuses.isEmpty() ? QString() : statuses.last(); }

    DesignerController controller;
    qv::Path projectFile;
    qv::Path uiGenerationRoot;
    bool jobRunning = false;
    QString folderToChoose;
    QList<IdeChoice> rows;
    int selectedIndex = -1;

    QStringList statuses;
    QStringList shownFolders;
    bool dirty = false;
    int titleUpdates = 0;
    int validationRefreshes = 0;
    int ideLabelRefreshes = 0;
    int assetReloads = 0;
    int persists = 0;
};

// Answers without opening a window. Questions are logged before they are answered, so cancelled
// ones show up too. ChooseFolder uses up its queue one answer at a time, while the other answers
// stay the same until a test changes them.
class ScriptedPrompt : public LaunchPrompt {
public:
    ScriptedPrompt() : LaunchPrompt(nullptr) {}

    QString ChooseFolder(const QString& title, const QString& start) override {
        folderQuestions << title + QStringLiteral(" @ ") + start;
        // An empty queue acts as a cancelled chooser.
        if (folders.empty()) return {};
        const QString answer = folders.front();
        folders.pop_front();
        return answer;
    }
    FolderConflictAnswer AskFolderConflict(const QString& title, const QString& text,
                                           const QString& continueLabel,
                                           const QString& switchLabel) override {
        // Adds four entries for each question, so a second question continues the same list.
        conflictQuestions << title << text << continueLabel << switchLabel;
        return conflictAnswer;
    }
    ExtensionsAnswer AskInstallExtensions(const QString& title, const QString& text) override {
        extensionQuestions << title << text;
        return extensionsAnswer;
    }
    bool ConfirmSdkFolders(const QString& title, const QString& text) override {
        sdkQuestions << title << text;
        return sdkAnswer;
    }
    void Warn(const QString& title, const QString& text, const QString& details) override {
        // Adds three entries for each warning, even when the details are empty.
        warnings << title << text << details;
    }
    void BeginProgress(const QString& title, int maximum) override {
        // Begin, steps and end share one list, which keeps their order, such as "begin Title 3",
        // "1 Label", "end".
        progress << QStringLiteral("begin %1 %2").arg(title).arg(maximum);
    }
    void SetProgress(const QString& label, int value) override {
        progress << QStringLiteral("%1 %2").arg(value).arg(label);
    }
    void EndProgress() override { progress << QStringLiteral("end"); }

    std::deque<QString> folders;
    // With nothing set, a folder conflict cancels, extensions are skipped and the SDK folders are
    // accepted.
    FolderConflictAnswer conflictAnswer = FolderConflictAnswer::Cancel;
    ExtensionsAnswer extensionsAnswer = ExtensionsAnswer::Skip;
    bool sdkAnswer = true;

    QStringList folderQuestions;
    QStringList conflictQuestions;
    QStringList extensionQuestions;
    QStringList sdkQuestions;
    QStringList warnings;
    QStringList progress;
};

// A temporary folder with a "bin" of stand-in programs that the installed
// environment's search path holds, and nothing else.
class LaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        QDir().mkpath(Path("bin"));
        QDir().mkpath(Path("app"));
        // The scripts create their record files but not the folder, so it has to exist before any
        // of them runs.
        QDir().mkpath(Path("records"));
        auto environment = std::make_unique<LaunchEnvironment>();
        environment->app = Path("app");
        environment->searchPath = {Path("bin")};
        // Taken before the move, so a test can still change the environment. The pointer must not
        // be used after TearDown.
        env = environment.get();
        ShellEnvironment::Install(std::move(environment));

        // These values let the export's validation pass; a test clears one of them to make it
        // fail.
        qv::plugin::PluginDescription& description = host.controller.Project().description;
        description.name = "My Synth";
        description.vendor = "Quorvel";
        description.bundleId = "com.quorvel.mysynth";
        description.uniqueId = "QvPl";
    }
    // Takes this environment out again, so the next test does not meet paths from this one. A
    // derived TearDown has to call it.
    void TearDown() override { ShellEnvironment::Install(nullptr); }

    QString Path(const QString& relative) const {
        return QString::fromStdString(root / relative.toStdString());
    }

    // A program that appends one line per run to "<name>.args": each
    // argument in brackets. The body runs after the record is written.
    QString WriteProgram(const QString& relative, const QString& body = {}) const {
        const QString path = Path(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        // Named after the file alone, so "ide/devenv.exe" logs to "records/devenv.exe.args". Two
        // programs with the same file name share a record, even from different folders.
        const QString record = RecordPath(QFileInfo(path).fileName());
        // A run with the arguments --preset and xcode adds the line "[--preset][xcode]", so the
        // bounds of an argument with spaces stay visible. The script's exit code is that of the
        // body's last command, or 0 when the body is empty.
        const std::string script =
            "#!/bin/sh\n{ for a in \"$@\"; do printf '[%s]' \"$a\"; done; printf '\\n'; } >> '" +
            record.toStdString() + "'\n" + body.toStdString() + "\n";
        root.Write(relative.toStdString(), script);
        // The system starts a script directly only if it is executable, so that right is added to
        // those the file already has.
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner | QFileDevice::ExeUser);
        return path;
    }
    // Writes a file below the test's folder, with its parent folders.
    void Write(const QString& relative, const std::string& bytes) const {
        root.Write(relative.toStdString(), bytes);
    }
    QString RecordPath(const QString& program) const {
        return Path(QStringLiteral("records/") + program + ".args");
    }
    // The recorded runs of a program, one line each.
    QStringList Runs(const QString& program) const {
        QFile file(RecordPath(program));
        // No record file means that the program has not run, which is a valid answer and not an
        // error.
        if (!file.open(QIODevice::ReadOnly)) return {};
        // The text ends in a newline, which would leave an empty last entry if empty parts were
        // kept.
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Declared first and so destroyed last, after host and prompt.
    qv::test::TempFolder root;
    LaunchEnvironment* env = nullptr;
    RecordingHost host;
    ScriptedPrompt prompt;
};

} // namespace qv::designer::test
