// The project lifecycle: new, open, recent, save, close, the setup page kept
// in step with the project, outside edits of the project file and the import
// of sliced controls.
#include <algorithm>
#include <optional>
#include <system_error>
#include <utility>

#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFileSystemWatcher>
#include <QStandardPaths>

#include "app/CopyTreeRecursive.h"
#include "app/MainWindow.h"
#include "app/NewProjectDialog.h"
#include "app/ProjectPrompt.h"
#include "app/QtConvert.h"
#include "app/SdkDiscovery.h"
#include "app/ShellEnvironment.h"
#include "app/library/AssetsPage.h"
#include "app/pages/AppMenuBar.h"
#include "app/pages/DesignerPage.h"
#include "app/pages/ExporterPage.h"
#include "app/pages/ProviderPage.h"
#include "app/pages/SetupPage.h"
#include "core/File.h"
#include "core/Json.h"
#include "project/ParameterNodes.h"

namespace qv::designer {

namespace {

constexpr const char* kProjectFilter = "Quorvel project (*.qvproj)";
constexpr const char* kSliceImagePrefix = "UI Generation/Custom Ui Elements";
// How long typing in the setup page pauses before its edits are saved.
constexpr std::chrono::milliseconds kSetupSavePause{600};
constexpr const char* kSetupEditsWait = "Plugin Setup changes are applied when the running job ends";
constexpr const char* kWaitingEditsKey = "waiting setup edits";

QString DocumentsFolder() { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }

// A member of a project document as compact JSON text; empty when absent.
qv::String CompactMember(const qv::Json& document, const char* key) {
    const qv::Json* member = document.Find(key);
    return member ? member->Dump(false) : qv::String();
}

bool HasFile(const qv::Path& path) { return !path.Text().empty(); }

// Why the folder of a new project could not be made, in the system's words;
// empty once it is there.
QString ProjectFolderFailure(const qv::Path& folder) {
    const auto made = qv::File::CreateDirectories(folder);
    if (!made.ok) {
        if (made.error.code == 0) return ToQt(made.error.message);
        return QString::fromStdString(std::system_category().message(made.error.code));
    }
    if (!qv::File::IsDirectory(folder)) return "it is not a folder";
    return {};
}

} // namespace

void MainWindow::SetProjectPrompt(std::unique_ptr<ProjectPrompt> prompt) { projectPrompt = std::move(prompt); }

ProjectPrompt& MainWindow::Prompt() {
    if (!projectPrompt) projectPrompt = std::make_unique<ProjectPrompt>(this);
    return *projectPrompt;
}

bool MainWindow::RefuseWhileJobRuns(const QString& what) {
    if (!IsJobRunning()) return false;
    SetStatus(QString("Cannot %1 while a job is running").arg(what));
    return true;
}

bool MainWindow::MaySetProjectAside() {
    FlushSetupSave();
    // The history still being written reaches its file before the project goes.
    const auto setAside = [this] {
        variationImages.WaitForHistory();
        return true;
    };
    if (!dirty && !ProjectEditsWaiting()) return setAside();
    switch (Prompt().AskUnsavedChanges(ToQt(controller.Project().description.name))) {
    case ProjectPrompt::UnsavedAnswer::Save:
        OnSaveProject();
        return !dirty && !ProjectEditsWaiting() && setAside();
    case ProjectPrompt::UnsavedAnswer::Discard:
        // Or the job's end would still write them into the file.
        waitingEdits.clear();
        return setAside();
    case ProjectPrompt::UnsavedAnswer::Cancel: break;
    }
    return false;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (MaySetProjectAside())
        event->accept();
    else
        event->ignore();
}

void MainWindow::ReplaceSession() {
    session.reset();
    // The cache is keyed by variation id, which the next history reuses.
    variationImages.Reset();
    UpdateSessionPath();
    session = std::make_unique<qv::ai::GenerationSession>(*pipeline);
    hasGeneratedImage = false;
}

void MainWindow::OnNewProject() {
    if (RefuseWhileJobRuns("create a project")) return;
    if (!MaySetProjectAside()) return;
    const QString root = DocumentsFolder() + "/Quorvel Projects";
    std::optional<ProjectPrompt::NewProjectAnswer> answer;
    QString name;
    QString stem;
    QString folder;
    qv::Path file;
    // A folder that cannot be made sends the user back to the dialog, with
    // what was typed, until one can be or the dialog is cancelled.
    while (true) {
        answer = Prompt().AskNewProject(root, answer);
        if (!answer) return;
        name = answer->name.trimmed();
        stem = NewProjectFileStem(name);
        folder = NewProjectFolder(answer->folder, stem);
        if (name.isEmpty() || folder.isEmpty()) return;

        file = ToQvPath(folder).Child(ToQv(stem + ".qvproj"));
        if (qv::File::Exists(file) &&
            !Prompt().AskYesNo("New Project", QString("%1 already exists. Overwrite it?").arg(ToQt(file))))
            return;
        const QString failure = ProjectFolderFailure(ToQvPath(folder));
        if (failure.isEmpty()) break;
        Prompt().Warn("New Project", QString("Could not create the project folder %1: %2.").arg(folder, failure));
    }

    controller.NewProject(ToQv(name));
    ApplyDefaultSdkDirs(controller);
    controller.Project().build.projectFolder = ToQv(folder);
    projectPath = file;
    dirty = false;
    const bool historyLoaded = ShowFreshProject();

    if (controller.SaveProject(projectPath).ok) {
        // The file did not exist when the setup refresh pointed the watcher
        // at it.
        UpdateProjectFileWatcher();
        appMenuBar->AddRecentProject(projectPath);
        if (historyLoaded) SetStatus(QString("New project created in %1").arg(folder));
        return;
    }
    dirty = true;
    UpdateWindowTitle();
    SetStatus(QString("New project created (could not save to %1)").arg(folder));
}

void MainWindow::LoadProjectPath(const qv::Path& path) {
    if (RefuseWhileJobRuns("open a project")) return;
    if (!MaySetProjectAside()) return;
    BeginLoading("Loading project...");
    UpdateLoading("Loading project file...", 0, 1);
    // The controller takes nothing over from a file it cannot load, so a
    // failure leaves the open project, its file and its history as they were.
    const auto loaded = controller.LoadProject(path);
    if (!loaded.ok) {
        EndLoading();
        Prompt().Warn("Open Project", "Could not open the selected project file.", ToQt(loaded.error.message));
        return;
    }
    UpdateLoading("Loading project file...", 1, 1);
    ApplyDefaultSdkDirs(controller);
    projectPath = path;
    dirty = false;
    appMenuBar->AddRecentProject(path);
    ReplaceSession();
    // The designer's page is the one an opened project shows; behind the
    // loading dialog the galleries are then filled out of sight, which spares
    // laying out and painting each step.
    ShowPage(0);
    UpdateLoading("Loading assets and generated images...", 0, 1);
    const bool historyLoaded = LoadSession();
    UpdateLoading("Building variation thumbnails...", 0, 1);
    RebuildVariationList(false);
    RefreshDesigner();
    RefreshSetup();
    UpdateLoading("Building asset gallery...", 0, 1);
    RefreshAssets();
    providerPage->RefreshStatus();
    UpdateWindowTitle();
    EndLoading();
    if (historyLoaded) SetStatus("Opened project");
}

void MainWindow::OnOpenProject() {
    if (RefuseWhileJobRuns("open a project")) return;
    const QString start = HasFile(projectPath) ? ToQt(projectPath.Parent()) : QString();
    const QString chosen = Prompt().ChooseOpenFile("Open Project", start, kProjectFilter);
    if (chosen.isEmpty()) return;
    LoadProjectPath(ToQvPath(chosen));
}

void MainWindow::OnOpenRecent() {
    const auto& recent = appMenuBar->RecentProjects();
    if (recent.empty()) return;
    // A copy: opening reorders the list.
    const qv::Path newest = recent.front();
    LoadProjectPath(newest);
}

void MainWindow::OnSaveProject() {
    if (RefuseWhileJobRuns("save the project")) return;
    if (!HasFile(projectPath)) {
        OnSaveProjectAs();
        return;
    }
    const qv::Path path = projectPath;
    SaveProjectTo(path, false);
}

void MainWindow::OnSaveProjectAs() {
    if (RefuseWhileJobRuns("save the project")) return;
    const QString start = HasFile(projectPath) ? ToQt(projectPath.Parent()) : QString();
    QString chosen = Prompt().ChooseSaveFile("Save Project As", start, kProjectFilter);
    if (chosen.isEmpty()) return;
    if (!chosen.endsWith(".qvproj", Qt::CaseInsensitive)) chosen += ".qvproj";
    SaveProjectTo(ToQvPath(chosen), true);
}

void MainWindow::SaveProjectTo(const qv::Path& path, bool deriveName) {
    if (RefuseWhileJobRuns("save the project")) return;
    bool renamed = false;
    if (deriveName) {
        const QString stem = ToQt(path.Stem()).trimmed();
        if (!stem.isEmpty() && ToQv(stem) != controller.Project().description.name) {
            controller.Project().description.name = ToQv(stem);
            renamed = true;
        }
    }
    const auto saved = controller.SaveProject(path);
    // The page shows the name taken from the file, or its next edit would
    // copy the old one back.
    if (renamed) RefreshSetup();
    if (!saved.ok) {
        // The name taken from the file is in no file now.
        if (renamed) {
            dirty = true;
            UpdateWindowTitle();
        }
        Prompt().Warn("Save Project", "Could not save the project file.", ToQt(saved.error.message));
        return;
    }
    projectPath = path;
    UpdateProjectFileWatcher();
    // Also a name typed but not yet finished (a save from the menu or its
    // shortcut leaves the field as it is): the same project's assets follow.
    const bool assetsRenamed =
        assetsPage && assetsPage->FollowRename(ToQt(controller.Project().description.name));
    SyncAssetsContext();
    if (assetsRenamed) LoadAssetsPage();
    dirty = false;
    appMenuBar->AddRecentProject(projectPath);
    UpdateSessionPath();
    const bool historySaved = SaveSession();
    UpdateWindowTitle();
    // A history or picture that could not be written has said so; a success
    // text must not cover that.
    if (historySaved) SetStatus("Saved " + ToQt(projectPath));
}

void MainWindow::OnCloseProject() {
    if (RefuseWhileJobRuns("close the project")) return;
    if (!MaySetProjectAside()) return;
    controller.NewProject("Untitled");
    ApplyDefaultSdkDirs(controller);
    projectPath = qv::Path();
    dirty = false;
    designerPage->ShowUntitled();
    if (ShowFreshProject()) SetStatus("Project closed");
}

void MainWindow::RefreshSetup() {
    UpdateProjectFileWatcher();
    if (!setupPage) return;
    const qv::Project& project = controller.Project();
    setupPage->LoadFromProject(project);
    setupPage->SetParameters(std::as_const(controller).Qvu());
    // The table just read holds what the design holds: nothing to apply.
    appliedParameterRevision = setupPage->ParameterRevision();
    if (exporterPage) {
        if (!project.build.activeIde.empty()) {
            const int index = exporterPage->IndexOfIde(ToQt(project.build.activeIde));
            if (index >= 0 && exporterPage->IsInstalled(index)) exporterPage->SetSelectedIndex(index);
        }
        exporterPage->RefreshIdeLauncher(ToQt(project.build.projectFolder));
    }
    RefreshProjectIdeLabel();
    setupPage->RefreshValidation(project.description, controller.ParameterRangeIssues());
}

void MainWindow::UpdateProjectFileWatcher() {
    if (!projectWatcher) {
        projectWatcher = new QFileSystemWatcher(this);
        connect(projectWatcher, &QFileSystemWatcher::fileChanged, this, &MainWindow::OnProjectFileChangedExternally);
    }
    const QStringList watched = projectWatcher->files();
    if (!watched.isEmpty()) projectWatcher->removePaths(watched);
    if (HasFile(projectPath)) projectWatcher->addPath(ToQt(projectPath));
}

void MainWindow::OnProjectFileChangedExternally(const QString& changed) {
    const QString file = ToQt(projectPath);
    // Editors that replace the file, and our own atomic saves, make the
    // watcher drop it.
    if (projectWatcher && HasFile(projectPath) && !projectWatcher->files().contains(file))
        projectWatcher->addPath(file);
    // A load's progress runs pending events while memory may be ahead of the
    // file, or already hold another project.
    if (loading) {
        projectFileChangeDuringLoad = changed;
        return;
    }
    if (!HasFile(projectPath) || changed != file) return;

    auto loaded = qv::Project::Load(projectPath);
    if (!loaded.ok) return;
    // Every save of the window itself writes what memory holds, so only a
    // difference is an outside edit.
    const qv::Json mine = controller.Project().ToJson();
    const qv::Json theirs = loaded.value.ToJson();
    if (CompactMember(mine, "description") == CompactMember(theirs, "description") &&
        CompactMember(mine, "build") == CompactMember(theirs, "build"))
        return;
    // The report of a save made before the edits still waiting to be saved.
    if (setupSavePending &&
        CompactMember(theirs, "description") + CompactMember(theirs, "build") == savedSetupText)
        return;

    qv::Project& project = controller.Project();
    const qv::String folderBefore = project.build.projectFolder;
    project.description = loaded.value.description;
    project.build = loaded.value.build;
    RefreshSetup();
    if (project.build.projectFolder != folderBefore) ReloadAssetsFromDisk();
    SetStatus("Plugin Setup reloaded from disk (external edit)");
}

bool MainWindow::ShowFreshProject() {
    ReplaceSession();
    const bool historyLoaded = LoadSession();
    RebuildVariationList(false);
    designerPage->OnRatioSelected(1);
    RefreshDesigner();
    RefreshSetup();
    RefreshAssets();
    providerPage->RefreshStatus();
    ShowPage(0);
    UpdateWindowTitle();
    return historyLoaded;
}

void MainWindow::CopySetupIntoProject() {
    const SetupPage& page = *setupPage;
    qv::Project& project = controller.Project();
    qv::plugin::PluginDescription& d = project.description;
    d.name = ToQv(page.Name());
    d.vendor = ToQv(page.Vendor());
    d.version = ToQv(page.Version());
    d.bundleId = ToQv(page.BundleId());
    d.uniqueId = ToQv(page.UniqueId());
    d.pluginDescription = ToQv(page.Description());
    d.copyright = ToQv(page.Copyright());
    d.website = ToQv(page.Website());
    d.email = ToQv(page.Email());
    d.manufacturerCode = ToQv(page.ManufacturerCode());
    d.auExportPrefix = ToQv(page.AuExportPrefix());
    d.lv2Uri = ToQv(page.Lv2Uri());
    d.auSubtype = ToQv(page.AuSubtype());
    d.clapFeatures = ToQv(page.ClapFeatures());
    d.teamId = ToQv(page.TeamId());
    d.minMacOs = ToQv(page.MinMacOs());
    d.minWindows = ToQv(page.MinWindows());

    // The project folder is adopted when its edit finishes, not here.
    qv::ProjectBuildConfig& build = project.build;
    build.buildType = ToQv(page.BuildType());
    // An SDK folder typed or chosen here is this machine's own.
    for (const auto& [stored, shown] :
         {std::pair{&build.vst3SdkDir, page.Vst3SdkDir()}, std::pair{&build.aaxSdkDir, page.AaxSdkDir()},
          std::pair{&build.clapSdkDir, page.ClapSdkDir()}, std::pair{&build.auSdkDir, page.AuSdkDir()}})
        if (ToQt(*stored) != shown) TrustSdkFolder(shown);
    build.vst3SdkDir = ToQv(page.Vst3SdkDir());
    build.aaxSdkDir = ToQv(page.AaxSdkDir());
    build.clapSdkDir = ToQv(page.ClapSdkDir());
    build.auSdkDir = ToQv(page.AuSdkDir());

    d.aaxManufacturerId = page.AaxManufacturerId();
    d.aaxProductId = page.AaxProductId();
    d.latencySamples = static_cast<uint32_t>(std::max(0, page.LatencySamples()));
    d.tailSamples = static_cast<uint32_t>(std::max(0, page.TailSamples()));
    d.supportsPresets = page.SupportsPresets();
    d.channelLayout = ToQv(page.ChannelLayout());
    d.auMainType = ToQv(page.AuMainType());
    d.vst3Category = ToQv(page.Vst3Categories().join(","));
    d.aaxCategory = ToQv(page.AaxCategories().join(","));
    d.numInputs = static_cast<uint32_t>(std::max(0, page.NumInputs()));
    d.numOutputs = static_cast<uint32_t>(std::max(0, page.NumOutputs()));
    d.isSynth = page.IsSynth();
    d.midiInputs = static_cast<uint32_t>(std::max(0, page.MidiInputs()));
    d.midiOutputs = static_cast<uint32_t>(std::max(0, page.MidiOutputs()));
    d.midiInput = page.MidiInput() || page.MidiInputs() > 0;
    d.midiOutput = page.MidiOutput() || page.MidiOutputs() > 0;

    using qv::plugin::PluginFormat;
    uint32_t formats = 0;
    if (page.FmtVst3()) formats |= static_cast<uint32_t>(PluginFormat::Vst3);
    if (page.FmtAu()) formats |= static_cast<uint32_t>(PluginFormat::AudioUnit);
    if (page.FmtAax()) formats |= static_cast<uint32_t>(PluginFormat::Aax);
    if (page.FmtClap()) formats |= static_cast<uint32_t>(PluginFormat::Clap);
    if (page.FmtStandalone()) formats |= static_cast<uint32_t>(PluginFormat::Standalone);
    d.formats = formats;
    setupPage->SetFormatsSummary(d);

    // A keystroke in another field leaves the table as the last read found it.
    if (page.ParameterRevision() == appliedParameterRevision) return;
    appliedParameterRevision = page.ParameterRevision();
    const std::vector<SetupPage::ParameterEdit> edits = page.ParameterEdits();
    if (edits.empty()) return;
    const auto apply = [](const SetupPage::ParameterEdit& edit, qv::QvuNode& node) {
        node.text = ToQv(edit.name);
        node.minValue = static_cast<float>(edit.minValue);
        node.maxValue = static_cast<float>(edit.maxValue);
        node.unit = ToQv(edit.unit);
        // An inverted range still places the default between its ends, so
        // the default typed survives until the range is put right.
        const float range = node.maxValue - node.minValue;
        node.defaultValue =
            range > 0 || range < 0
                ? std::clamp((static_cast<float>(edit.defaultValue) - node.minValue) / range, 0.0f, 1.0f)
                : 0.0f;
    };
    // A keystroke in another field leaves the design as it is, and a large
    // design is not copied for it.
    std::vector<const qv::QvuNode*> current;
    CollectParameterNodes(std::as_const(controller.Qvu()).root, current);
    bool changed = false;
    for (size_t i = 0; i < std::min(edits.size(), current.size()) && !changed; ++i) {
        qv::QvuNode applied; // only the edited fields, from the edit alone
        apply(edits[i], applied);
        const qv::QvuNode& node = *current[i];
        changed = applied.text != node.text || applied.minValue != node.minValue ||
                  applied.maxValue != node.maxValue || applied.unit != node.unit ||
                  applied.defaultValue != node.defaultValue;
    }
    if (!changed) return;
    // Edited on a copy and set whole: a built widget tree points into the
    // node texts, and the controller drops it only through SetQvu.
    qv::QvuTree tree = controller.Qvu();
    std::vector<qv::QvuNode*> nodes;
    CollectParameterNodes(tree.root, nodes);
    const size_t pairs = std::min(edits.size(), nodes.size());
    for (size_t i = 0; i < pairs; ++i) apply(edits[i], *nodes[i]);
    controller.SetQvu(tree);
}

void MainWindow::OnSettingsChanged() {
    if (!setupPage || setupPage->loading) return;
    if (SetupEditWaitsForJob(WaitingEdit::Fields)) return;
    CopySetupIntoProject();
    ScheduleSetupSave();
    setupPage->RefreshValidation(controller.Project().description, controller.ParameterRangeIssues());
}

void MainWindow::ScheduleSetupSave() {
    // Without a file nothing is written; the edit only marks the project.
    if (!HasFile(projectPath)) {
        PersistBuildSettings();
        return;
    }
    setupSavePending = true;
    UpdateWindowTitle();
    lastSetupEdit = ShellEnvironment::Current().MonotonicNow();
    if (std::exchange(setupSaveCallPending, true)) return;
    ShellEnvironment::Current().CallAfter(kSetupSavePause, this, [this] { OnSetupSaveDue(); });
}

void MainWindow::OnSetupSaveDue() {
    setupSaveCallPending = false;
    if (!setupSavePending) return;
    const auto waited = ShellEnvironment::Current().MonotonicNow() - lastSetupEdit;
    if (waited < kSetupSavePause) {
        setupSaveCallPending = true;
        const auto rest = std::chrono::ceil<std::chrono::milliseconds>(kSetupSavePause - waited);
        ShellEnvironment::Current().CallAfter(rest, this, [this] { OnSetupSaveDue(); });
        return;
    }
    FlushSetupSave();
}

void MainWindow::FlushSetupSave() {
    if (!setupSavePending) return;
    PersistBuildSettings();
}

bool MainWindow::SetupEditWaitsForJob(WaitingEdit edit) {
    if (!IsJobRunning()) return false;
    if (std::find(waitingEdits.begin(), waitingEdits.end(), edit) == waitingEdits.end())
        waitingEdits.push_back(edit);
    jobs.DeferWhileBusy(kWaitingEditsKey, [this] { ApplyPendingSetupEdits(); });
    // A reload only reads; the user has nothing to be told.
    if (edit != WaitingEdit::AssetsReload) SetStatus(kSetupEditsWait);
    return true;
}

bool MainWindow::ProjectEditsWaiting() const {
    return std::any_of(waitingEdits.begin(), waitingEdits.end(),
                       [](WaitingEdit edit) { return edit != WaitingEdit::AssetsReload; });
}

void MainWindow::FollowHistory() {
    UpdateSessionPath();
    SaveSession();
}

void MainWindow::OnProjectFolderEditingFinished() {
    if (!setupPage || setupPage->loading) return;
    if (SetupEditWaitsForJob(WaitingEdit::ProjectFolder)) return;
    qv::ProjectBuildConfig& build = controller.Project().build;
    const qv::String folder = ToQv(setupPage->ProjectFolder());
    if (folder == build.projectFolder) return;
    build.projectFolder = folder;
    build.activeIde.clear();
    RefreshProjectIdeLabel();
    // Saved before the reload: its progress dialog runs pending events, and
    // a watcher report of an earlier save would otherwise find the file
    // behind memory and take its old folder back as an outside edit.
    PersistBuildSettings();
    ReloadAssetsFromDisk();
    FollowHistory();
}

void MainWindow::OnNameEditingFinished() {
    if (!setupPage || setupPage->loading) return;
    if (SetupEditWaitsForJob(WaitingEdit::Name)) return;
    FlushSetupSave();
    // The asset files are named after the plug-in; the page learns the new
    // name only here.
    const bool renamed = assetsPage && assetsPage->FollowRename(ToQt(controller.Project().description.name));
    // Leaving the field unchanged reloads nothing.
    if (renamed) ReloadAssetsFromDisk();
    FollowHistory();
    if (!renamed) return;
    // The cards are captioned with the name.
    RebuildVariationList(false);
    RefreshAssets();
}

void MainWindow::ApplyPendingSetupEdits() {
    if (IsJobRunning()) return;
    const std::vector<WaitingEdit> edits = std::exchange(waitingEdits, {});
    const auto waited = [&](WaitingEdit edit) { return std::find(edits.begin(), edits.end(), edit) != edits.end(); };
    // The fields first: the name and folder edits act on what they hold.
    if (waited(WaitingEdit::Fields)) OnSettingsChanged();
    if (waited(WaitingEdit::ProjectFolder)) OnProjectFolderEditingFinished();
    if (waited(WaitingEdit::Name)) OnNameEditingFinished();
    if (waited(WaitingEdit::AssetsReload)) ReloadAssetsFromDisk();
}

void MainWindow::PersistBuildSettings() {
    setupSavePending = false;
    if (!HasFile(projectPath)) {
        dirty = true;
        UpdateWindowTitle();
        return;
    }
    const auto saved = controller.SaveProject(projectPath);
    dirty = !saved.ok;
    if (saved.ok) {
        appMenuBar->AddRecentProject(projectPath);
        const qv::Json written = controller.Project().ToJson();
        savedSetupText = CompactMember(written, "description") + CompactMember(written, "build");
    }
    UpdateWindowTitle();
    if (!saved.ok)
        SetStatus(QString("Could not save the project file %1: %2").arg(ToQt(projectPath), ToQt(saved.error.message)));
}

qv::Path MainWindow::ProjectFolderPath() const {
    const QString folder = ToQt(controller.Project().build.projectFolder);
    if (folder.isEmpty()) return {};
    const QString base = HasFile(projectPath) ? ToQt(projectPath.Parent()) : QDir::currentPath();
    return ToQvPath(QDir::cleanPath(QDir(base).absoluteFilePath(folder)));
}

qv::Path MainWindow::ResolveProjectFolder() {
    qv::ProjectBuildConfig& build = controller.Project().build;
    if (!build.projectFolder.empty()) return ProjectFolderPath();
    const QString title = QString("Choose Project Folder for %1").arg(ToQt(controller.Project().description.name));
    const QString start = HasFile(projectPath) ? ToQt(projectPath.Parent()) : DocumentsFolder();
    const QString chosen = Prompt().ChooseFolder(title, start);
    if (chosen.isEmpty()) return {};
    build.projectFolder = ToQv(chosen);
    build.activeIde.clear();
    if (setupPage) {
        // The folder is stored here already; the page must not report it.
        setupPage->loading = true;
        setupPage->SetProjectFolderText(chosen);
        setupPage->loading = false;
    }
    RefreshProjectIdeLabel();
    PersistBuildSettings();
    ReloadAssetsFromDisk();
    SetStatus("Project folder: " + chosen);
    return ToQvPath(chosen);
}

void MainWindow::ReloadAssetsFromDisk() {
    if (loading) return;
    // The reload reads the history's images, which the job owns.
    if (SetupEditWaitsForJob(WaitingEdit::AssetsReload)) return;
    BeginLoading("Loading assets...");
    SyncAssetsContext();
    LoadAssetsPage();
    ReloadVariationImages();
    EndLoading();
}

void MainWindow::LoadAssetsPage() {
    if (!assetsPage) return;
    // The page reads on its workers and applies its cards in short steps.
    // The user's input waits meanwhile, as it does behind the loading
    // dialog, so nothing the user does runs inside a load.
    QEventLoop wait;
    connect(assetsPage, &AssetsPage::reloadFinished, &wait, [&] {
        if (!assetsPage->ReloadRunning()) wait.quit();
    });
    assetsPage->Reload();
    if (assetsPage->ReloadRunning()) wait.exec(QEventLoop::ExcludeUserInputEvents);
}

void MainWindow::SyncAssetsContext() {
    if (!assetsPage) return;
    const qv::Project& project = controller.Project();
    const qv::Path projectFolder = ProjectFolderPath();
    if (!projectFolder.Text().empty() && HasFile(projectPath)) {
        const qv::Path fileFolder(projectPath.Parent());
        if (!fileFolder.EqualsIgnoringCase(projectFolder)) {
            const qv::Path from = fileFolder.Child("UI Generation");
            const qv::Path to = projectFolder.Child("UI Generation");
            if (qv::File::IsDirectory(from)) {
                bool copy = !qv::File::Exists(to);
                if (!copy) {
                    const auto entries = qv::File::ListDirectory(to);
                    copy = !entries.ok || entries.value.empty();
                }
                // A copy that fails half-way leaves what it copied; the
                // originals stay where they are.
                if (copy) (void)CopyTreeRecursive(from, to);
            }
        }
    }
    assetsPage->SetProjectContext(projectPath, ToQt(project.description.name), projectFolder);
}

void MainWindow::ImportSlices(const QString& manifestPath, const QString& reportPath) {
    const auto imported =
        controller.ImportSliceManifest(ToQvPath(manifestPath), ToQvPath(reportPath), kSliceImagePrefix);
    if (!imported.ok) {
        SetStatus("Slice import failed: " + ToQt(imported.error.message));
        return;
    }
    const uint32_t count = imported.value;
    if (setupPage) {
        setupPage->SetParameters(std::as_const(controller).Qvu());
        appliedParameterRevision = setupPage->ParameterRevision();
    }
    if (HasFile(projectPath) && controller.SaveProject(projectPath).ok) {
        dirty = false;
        appMenuBar->AddRecentProject(projectPath);
        UpdateWindowTitle();
        SetStatus(QString("Imported %1 sliced controls into the design (project saved)").arg(count));
        return;
    }
    dirty = true;
    UpdateWindowTitle();
    SetStatus(QString("Imported %1 sliced controls into the design (save the project to keep them)").arg(count));
}

} // namespace qv::designer
