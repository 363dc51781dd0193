#include "app/ExportRunner.h"

#include <QFileInfo>
#include <QStringList>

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
    return QFileInfo::exists(path) ? ToQvPath(path) : qv::Path();
}

qv::String ExportFolderName(std::string_view pluginName) {
    if (ToQt(std::string(pluginName)).trimmed().isEmpty()) return "Plugin";
    return qv::plugin::FileNameElement(pluginName);
}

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
    if (start.isEmpty() && !projectFile.Text().empty()) start = ToQt(projectFile.Parent());
    const QString chosen = prompt.ChooseFolder(QStringLiteral("Choose Export Folder"), start);
    if (chosen.isEmpty()) return;

    const qv::Path output = ToQvPath(chosen).Child(ExportFolderName(project.description.name));
    (void)qv::File::CreateDirectories(output);
    EnsureStarterParameter();
    const std::optional<IdeChoice> ide = host.SelectedIde();
    const auto exported =
        qv::ExportBundle::Export(BuildExportRequest(host, output, ide ? ide->id : QString()));
    if (exported.ok)
        host.SetStatus(QStringLiteral("Exported build skeleton to ") + ToQt(output));
    else
        host.SetStatus(QStringLiteral("Export failed: ") + ToQt(exported.error.message));
}

qv::Path ExportRunner::ExportForIde(const qv::Path& folder, const QString& ide, QString* error) {
    (void)qv::File::CreateDirectories(folder);
    EnsureStarterParameter();
    const auto exported = qv::ExportBundle::Export(BuildExportRequest(host, folder, ide));
    if (exported.ok) return folder;
    if (error) *error = ToQt(exported.error.message);
    return {};
}

void ExportRunner::EnsureStarterParameter() {
    if (host.Design().EnsureStarterParameter()) host.MarkDirty();
}

} // namespace qv::designer
