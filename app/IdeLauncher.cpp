/*
 * Takes the designed project from an IDE choice to a started IDE. Launch leads: it settles which
 * IDE and folder to use, exports there, records the IDE in the project's build settings and hands
 * over to StartIde, which opens the workspace file, the generated project or, failing those, the
 * plain folder. SettleFolderConflict can change both the IDE and the folder, so it has to run
 * before the export. What differs between IDEs comes from the kIdeBehaviours table, looked up by
 * id.
 */
#include "app/IdeLauncher.h"

#include <optional>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

#include "app/CMakeConfigure.h"
#include "app/ExportHost.h"
#include "app/ExportRunner.h"
#include "app/IdeChoice.h"
#include "app/LaunchPrompt.h"
#include "app/QtConvert.h"
#include "app/ShellEnvironment.h"
#include "project/DesignerController.h"
#include "project/PluginFileName.h"

namespace qv::designer {

// The result points into the constant table, so it stays valid and nobody frees it. Ids match
// exactly, case included.
const IdeBehaviour* FindIdeBehaviour(const QString& id) {
    for (const IdeBehaviour& behaviour : kIdeBehaviours)
        if (id == QLatin1String(behaviour.id)) return &behaviour;
    return nullptr;
}

// The recorded name can differ from the id: "vscode" gives "CMake", while an id outside the table
// gives "none".
QString IdeTargetFor(const QString& id) {
    const IdeBehaviour* behaviour = FindIdeBehaviour(id);
    return behaviour ? QString::fromLatin1(behaviour->ideTarget) : QStringLiteral("none");
}

// An index without a row, or a row not installed, is ignored without a status text. This sets
// ideTarget only; activeIde is left to Launch, which writes it after a successful export.
void IdeLauncher::SelectIde(int index) {
    const std::optional<IdeChoice> row = host.IdeAt(index);
    if (!row || !row->installed) return;
    host.Design().Project().build.ideTarget = ToQv(IdeTargetFor(row->id));
    host.MarkDirty();
    host.UpdateWindowTitle();
    host.SetStatus(QStringLiteral("Selected IDE: ") + row->name);
}

// Both parameters are in and out: Continue replaces launchId, NewFolder replaces folder. No
// question is asked when no IDE is recorded or the recorded one is being launched. Each path that
// returns false has set the status first.
bool IdeLauncher::SettleFolderConflict(QString& launchId, qv::Path& folder) {
    qv::ProjectBuildConfig& build = host.Design().Project().build;
    const QString active = ToQt(build.activeIde);
    if (active.isEmpty() || active == launchId) return true;

    const QString activeName = host.DisplayName(active);
    const QString launchName = host.DisplayName(launchId);
    const LaunchPrompt::FolderConflictAnswer answer = prompt.AskFolderConflict(
        QStringLiteral("Project folder already set up for %1").arg(activeName),
        QStringLiteral(
            "This project folder is already being developed in %1.\n\nSwitching to %2 in the same folder "
            "can leave stale build files behind (out/, .vscode/, generated solution).\n\nContinue in %1, "
            "switch this folder to %2, or pick a new project folder to start from scratch.")
            .arg(activeName, launchName),
        QStringLiteral("Continue in %1").arg(activeName), QStringLiteral("Switch to %1").arg(launchName));

    switch (answer) {
    case LaunchPrompt::FolderConflictAnswer::Continue: {
        const int index = host.IndexOfIde(active);
        const std::optional<IdeChoice> row = host.IdeAt(index);
        // Checked before launchId and the selection change, so a refusal leaves both as they were.
        if (!row || !row->installed) {
            host.SetStatus(activeName + QStringLiteral(" is not installed - cannot continue there"));
            return false;
        }
        launchId = active;
        host.SetSelectedIndex(index);
        SelectIde(index);
        return true;
    }
    // Nothing is recorded yet: Launch overwrites activeIde once the export has succeeded, so a
    // failed export keeps the old IDE on record.
    case LaunchPrompt::FolderConflictAnswer::Switch:
        return true;
    case LaunchPrompt::FolderConflictAnswer::NewFolder: {
        const QString chosen = prompt.ChooseFolder(QStringLiteral("Choose New Project Folder"), ToQt(folder));
        // Closing the folder dialog counts as cancelling the whole launch.
        if (chosen.isEmpty()) break;
        build.projectFolder = ToQv(chosen);
        // Otherwise a failed export would leave the new folder recorded as set up for the old IDE.
        build.activeIde.clear();
        // Launch exports to its own copy of the path and does not read projectFolder again, so the
        // copy must follow.
        folder = ToQvPath(chosen);
        host.ShowProjectFolder(chosen);
        host.RefreshProjectIdeLabel();
        host.ReloadAssetsFromDisk();
        return true;
    }
    case LaunchPrompt::FolderConflictAnswer::Cancel:
        break;
    }
    host.SetStatus(QStringLiteral("IDE launch cancelled"));
    return false;
}

// Looks for a generated project, runs CMake only when there is none, then looks again. For
// "vs2026" and folder C:/P it searches C:/P/out/build/vs2026-x64 for *.slnx and *.sln. An empty
// result, also after a configure that produced no match, makes StartIde open the folder itself.
QString IdeLauncher::ProjectEntry(const IdeBehaviour& behaviour, const QString& folder) {
    if (!behaviour.preset) return {};
    QStringList patterns;
    for (const char* pattern : behaviour.entryPatterns)
        if (pattern) patterns << QLatin1String(pattern);
    const QDir buildDir(folder + QLatin1String(behaviour.buildFolder));
    // An .xcodeproj is a directory, so a search among files would miss it; solutions are plain
    // files.
    const QDir::Filters filters =
        behaviour.entriesAreFolders ? QDir::Dirs | QDir::NoDotAndDotDot : QDir::Files;
    auto first = [&]() -> QString {
        const QStringList found = buildDir.entryList(patterns, filters, QDir::Unsorted);
        return found.isEmpty() ? QString() : buildDir.absoluteFilePath(found.first());
    };
    QString entry = first();
    if (!entry.isEmpty()) return entry;

    QString error;
    QString output;
    if (RunCMakeConfigure(folder, QLatin1String(behaviour.preset), &error, &output)) return first();
    const QString failure = QStringLiteral("CMake configure failed (%1) - opening folder instead").arg(error);
    host.SetStatus(failure);
    // The one line in the status bar rarely says enough to mend the build.
    if (!output.trimmed().isEmpty()) prompt.Warn(QStringLiteral("CMake configure failed"), failure, output);
    return {};
}

// True means that the process was started, not that the IDE has opened the project. The target
// begins as the folder and is replaced only when something more specific exists.
bool IdeLauncher::StartIde(const IdeBehaviour& behaviour, const IdeChoice& row, const QString& folder) {
    QString target = folder;
    if (behaviour.workspace) {
        VsCodeExtensionCheck(
            prompt, [this](const QString& text) { host.SetStatus(text); }, limits)
            .Run(row.path);
        // The export names the workspace file by the same rule.
        const QString workspace =
            folder + QLatin1Char('/') +
            ToQt(qv::plugin::FileNameElement(host.Design().Project().description.name)) +
            QStringLiteral(".code-workspace");
        if (QFileInfo::exists(workspace)) target = workspace;
    } else {
        const QString entry = ProjectEntry(behaviour, folder);
        if (!entry.isEmpty()) target = entry;
    }

    switch (behaviour.start) {
    case IdeBehaviour::Start::Program:
        if (row.path.isEmpty()) return false;
        // An absolute path: no program reads it as one of its options.
        return QProcess::startDetached(row.path, {QFileInfo(target).absoluteFilePath()});
    case IdeBehaviour::Start::OpenApplication: {
        // An application bundle is a directory and cannot be run as a program, so the system's
        // open command starts it; the result then tells only whether open itself started.
        const QString open = ShellEnvironment::Current().FindExecutable(QStringLiteral("open"));
        if (open.isEmpty()) return false;
        return QProcess::startDetached(
            open, {QStringLiteral("-a"), row.path, QFileInfo(target).absoluteFilePath()});
    }
    }
    return false;
}

void IdeLauncher::Launch() {
    if (host.IsJobRunning()) {
        host.SetStatus(
            QStringLiteral("IDE launch waits for the running job - try again when it has finished"));
        return;
    }
    const std::optional<IdeChoice> selected = host.SelectedIde();
    if (!selected) {
        host.SetStatus(QStringLiteral("Choose an installed IDE in the Exporter first"));
        return;
    }
    QString launchId = selected->id;
    qv::Path folder = host.ResolveProjectFolder();
    if (folder.Text().empty()) {
        host.SetStatus(QStringLiteral("No project folder chosen - IDE launch cancelled"));
        return;
    }
    // The status already tells why the launch ended.
    if (!SettleFolderConflict(launchId, folder)) return;

    QString error;
    const qv::Path exported = ExportRunner(host, prompt).ExportForIde(folder, launchId, &error);
    if (exported.Text().empty()) {
        host.SetStatus(QStringLiteral("Export failed - cannot launch IDE: ") + error);
        host.RefreshValidation();
        return;
    }
    // Recorded only after the export succeeded, and saved only when the IDE differs from the one
    // on record.
    qv::ProjectBuildConfig& build = host.Design().Project().build;
    if (ToQt(build.activeIde) != launchId) {
        build.activeIde = ToQv(launchId);
        host.RefreshProjectIdeLabel();
        host.PersistBuildSettings();
    }

    const QString folderText = ToQt(exported);
    // Looked up again by id, because SettleFolderConflict may have replaced launchId and the row
    // selected at the start would then be another IDE's.
    const std::optional<IdeChoice> row = host.IdeAt(host.IndexOfIde(launchId));
    if (!row) {
        host.SetStatus(QStringLiteral("Exported to ") + folderText + QStringLiteral(" but IDE not found"));
        return;
    }
    const IdeBehaviour* behaviour = FindIdeBehaviour(launchId);
    // An id outside the table still gets its export; only the start is reported as failed.
    const bool started = behaviour && StartIde(*behaviour, *row, folderText);
    host.SetStatus(QStringLiteral("Exported to ") + folderText +
                   (started ? QStringLiteral(" and launched ") : QStringLiteral(" but could not launch ")) +
                   row->name);
}

} // namespace qv::designer
