/*
 * Writes the open design out as a build skeleton, either into a folder the user picks or into one
 * handed in for an IDE. Both ways first settle the SDK folders, then create the output folder,
 * call EnsureStarterParameter, build a request from the host's current state and pass it to
 * ExportBundle. The first way reports in the host's status line, the second through its return
 * value and error text. Questions and warnings go through the prompt.
 */
#include "app/ExportRunner.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <utility>

#include "app/ExportHost.h"
#include "app/LaunchPrompt.h"
#include "app/QtConvert.h"
#include "app/SdkDiscovery.h"
#include "app/ShellEnvironment.h"
#include "core/File.h"
#include "project/DesignerController.h"
#include "project/ExportValidation.h"
#include "project/PluginFileName.h"

namespace qv::designer {

namespace {

#ifdef Q_OS_WIN
constexpr const char* kSliceToolFileName = "qv_ui_slice.exe";
#else
constexpr const char* kSliceToolFileName = "qv_ui_slice";
#endif

} // namespace

qv::Path FindSliceToolPath() {
    const QString path = ShellEnvironment::Current().ApplicationFolder() + QLatin1Char('/') +
                         QLatin1String(kSliceToolFileName);
    // An empty path stands for a tool that is not beside the application, and the export request
    // carries it on as empty text.
    return QFileInfo::exists(path) ? ToQvPath(path) : qv::Path();
}

qv::String ExportFolderName(std::string_view pluginName) {
    // A name of nothing but white space gets a fixed folder name and does not reach
    // FileNameElement.
    if (ToQt(std::string(pluginName)).trimmed().isEmpty()) return "Plugin";
    return qv::plugin::FileNameElement(pluginName);
}

namespace {

// canonicalFilePath resolves links but returns an empty string for a path that does not exist.
// Such a path, for instance an output folder not yet created, is made absolute and cleaned as
// text.
QString Comparable(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// A folder counts as inside itself, and an empty folder holds nothing, so callers may pass roots
// that are not set. The slash added to the base ends the match at a folder boundary: "/a/project"
// holds "/a/project/sdk" but not "/a/project2".
bool Inside(const QString& path, const QString& folder) {
    if (folder.isEmpty()) return false;
    const QString base = Comparable(folder);
    const QString inner = Comparable(path);
    return inner == base ||
           inner.startsWith(base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/'));
}

} // namespace

// Reads the design as it is at the call, so changes meant for the export, such as the starter
// parameter, have to be made before it.
qv::ExportRequest BuildExportRequest(ExportHost& host, const qv::Path& outputDir, const QString& ide) {
    const DesignerController& design = host.Design();
    qv::ExportRequest request;
    request.project = design.Project();
    request.uiRoot = design.Qvu().root;
    request.outputDir = outputDir.Text();
    request.clapIncludeDir = FindClapIncludeDir().Text();
    request.uiAssetsDir = host.UiGenerationRoot().Text();
    request.sliceToolPath = FindSliceToolPath().Text();
    request.ide = ToQv(ide);
    return request;
}

void ExportRunner::Export() {
    if (host.IsJobRunning()) {
        host.SetStatus(QStringLiteral("Export waits for the running job - try again when it has finished"));
        return;
    }
    const qv::Project& project = host.Design().Project();
    const qv::plugin::ExportValidation validation =
        qv::plugin::ValidateDesignForExport(project.description, host.Design().Qvu().root);
    // All issues are shown in one status text, and the setup page's display is refreshed to match.
    // Nothing has been asked or written at this point.
    if (!validation.issues.empty()) {
        QStringList texts;
        for (const qv::plugin::ExportIssue issue : validation.issues)
            texts << QString::fromUtf8(qv::plugin::ToString(issue));
        host.SetStatus(QStringLiteral("Cannot export - ") + texts.join(QStringLiteral(", ")));
        host.RefreshValidation();
        return;
    }

    QString start = ToQt(project.build.projectFolder);
    const qv::Path projectFile = host.ProjectFile();
    // The dialog opens at the build settings' project folder, else beside the project file, else
    // with no folder given.
    if (start.isEmpty() && !projectFile.Text().empty()) start = ToQt(projectFile.Parent());
    const QString chosen = prompt.ChooseFolder(QStringLiteral("Choose Export Folder"), start);
    if (chosen.isEmpty()) return;

    // The export gets a folder of its own below the chosen one: "/work" and a blank plug-in name
    // give "/work/Plugin".
    const qv::Path output = ToQvPath(chosen).Child(ExportFolderName(project.description.name));
    QString refused;
    // This comes before the output folder is created and the starter parameter is ensured, so a
    // refusal leaves both the disk and the design as they were.
    if (!AcceptSdkFolders(output, &refused)) {
        host.SetStatus(QStringLiteral("Cannot export - ") + refused);
        return;
    }
    (void)qv::File::CreateDirectories(output);
    EnsureStarterParameter();
    // Without an installed IDE selected, the export still runs, with an empty IDE id in its
    // request.
    const std::optional<IdeChoice> ide = host.SelectedIde();
    const auto exported =
        qv::ExportBundle::Export(BuildExportRequest(host, output, ide ? ide->id : QString()));
    if (exported.ok) {
        ReportSkippedLinks(exported.value);
        host.SetStatus(QStringLiteral("Exported build skeleton to ") + ToQt(output));
    } else
        host.SetStatus(QStringLiteral("Export failed: ") + ToQt(exported.error.message));
}

// Uses the folder as given, without adding the plug-in's name, and returns it on success. An empty
// path means failure, with the reason in `error` unless that is null.
qv::Path ExportRunner::ExportForIde(const qv::Path& folder, const QString& ide, QString* error) {
    QString refused;
    if (!AcceptSdkFolders(folder, &refused)) {
        if (error) *error = refused;
        return {};
    }
    (void)qv::File::CreateDirectories(folder);
    EnsureStarterParameter();
    const auto exported = qv::ExportBundle::Export(BuildExportRequest(host, folder, ide));
    if (exported.ok) {
        ReportSkippedLinks(exported.value);
        return folder;
    }
    if (error) *error = ToQt(exported.error.message);
    return {};
}

// Works in two passes over the same table: the first refuses a folder inside the project and
// collects those not yet confirmed, the second records them once the user has agreed. `error` is
// written without a null check, so callers have to pass a real string.
bool ExportRunner::AcceptSdkFolders(const qv::Path& output, QString* error) {
    const qv::ProjectBuildConfig& build = host.Design().Project().build;
    const std::pair<const char*, const qv::String*> folders[] = {{"VST3", &build.vst3SdkDir},
                                                                 {"AAX", &build.aaxSdkDir},
                                                                 {"CLAP", &build.clapSdkDir},
                                                                 {"AU", &build.auSdkDir}};
    const qv::Path projectFile = host.ProjectFile();
    const QString projectFolder = projectFile.Text().empty() ? QString() : ToQt(projectFile.Parent());
    const QString library = ToQt(host.UiGenerationRoot());
    // Without a file or a folder of its own the library sits in the working
    // directory, which is not the project's.
    const bool placed = !projectFile.Text().empty() || !build.projectFolder.empty();
    const QString base = placed ? QFileInfo(library).path() : QString();
    QStringList unconfirmed;
    for (const auto& [label, value] : folders) {
        if (value->empty()) continue;
        // A relative folder is read by CMake against the exported project.
        const QString folder = QDir(ToQt(output)).absoluteFilePath(ToQt(*value));
        // An absolute SDK folder is tested as it stands. A relative one starts at the output: with
        // "/work/Out", the value "sdk" becomes "/work/Out/sdk" and is refused, while "../sdk"
        // leads to "/work/sdk" and is refused only if another root holds it.
        for (const QString& root : {projectFolder, base, library, ToQt(output)}) {
            if (!Inside(folder, root)) continue;
            *error = QStringLiteral(
                         "the %1 SDK folder %2 lies inside the project; choose an SDK folder of your own")
                         .arg(QLatin1String(label), ToQt(*value));
            return false;
        }
        if (!IsTrustedSdkFolder(folder))
            unconfirmed << QStringLiteral("%1 SDK: %2").arg(QLatin1String(label), folder);
    }
    // The user is asked once for all folders together, and not at all when each is already
    // confirmed or none is set.
    if (unconfirmed.isEmpty()) return true;
    const bool confirmed = prompt.ConfirmSdkFolders(
        QStringLiteral("SDK folders named by the project"),
        QStringLiteral(
            "This project names SDK folders that were not set on this computer. Their code is built "
            "into the plug-in, so use them only if you trust them:\n\n") +
            unconfirmed.join(QLatin1Char('\n')));
    if (!confirmed) {
        *error = QStringLiteral("the project's SDK folders were not confirmed");
        return false;
    }
    // Records the same absolute form that IsTrustedSdkFolder was asked about, so that both calls
    // speak of the same folder.
    for (const auto& [label, value] : folders)
        if (!value->empty()) TrustSdkFolder(QDir(ToQt(output)).absoluteFilePath(ToQt(*value)));
    return true;
}

void ExportRunner::ReportSkippedLinks(const qv::ExportManifest& manifest) {
    // Called only after a successful export, so the warning tells of links missing from a finished
    // result and does not stop it.
    if (manifest.skippedLinks.empty()) return;
    QStringList links;
    for (const qv::String& link : manifest.skippedLinks) links << ToQt(link);
    prompt.Warn(
        QStringLiteral("Links left out of the export"),
        QStringLiteral("These links of the asset library lead outside it, so they were not copied into the "
                       "export:\n\n") +
            links.join(QLatin1Char('\n')));
}

void ExportRunner::EnsureStarterParameter() {
    // The project is marked as changed only when the design reports true, so a repeated export
    // need not make it dirty.
    if (host.Design().EnsureStarterParameter()) host.MarkDirty();
}

} // namespace qv::designer
