#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include <QMainWindow>
#include <QString>

#include "ai/AiPipeline.h"
#include "ai/DefaultHeuristicDecomposer.h"
#include "ai/FalImageProvider.h"
#include "ai/GenerationSession.h"
#include "ai/HttpClient.h"
#include "app/JobRunner.h"
#include "app/LaunchPrompt.h"
#include "app/MainWindowExportHost.h"
#include "app/VariationImages.h"
#include "core/Path.h"
#include "project/DesignerController.h"

class QCloseEvent;
class QFileSystemWatcher;
class QProgressDialog;
class QStackedWidget;

namespace qv::designer {

class AppMenuBar;
class AssetsPage;
class DesignerPage;
class ExporterPage;
class FontPreload;
class ProjectPrompt;
class ProviderPage;
class SetupPage;
class SidebarWidget;
class Vst3SdkDownload;
enum class ExtractionKind;

// The designer's window: owns every long-lived object, builds the menu bar,
// the sidebar and the page stack, and connects each signal of the pages to
// the slot of the same intent. Pages are at indices 0 Designer, 1 Plugin
// Setup, 2 Assets, 3 AI Provider, 4 Exporter.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    // When the pages other than the designer's are made: with the window, or
    // right after its first frame (or when one of them is asked for first),
    // which lets a start show the window sooner.
    enum class HiddenPages { WithTheWindow, AfterFirstFrame };
    // `fonts`, when given, is waited for before the window's first text.
    explicit MainWindow(QWidget* parent = nullptr, HiddenPages hiddenPages = HiddenPages::WithTheWindow,
                        FontPreload* fonts = nullptr);
    ~MainWindow() override;

    void SetStatus(const QString& text);
    // A text about work the user did not ask for, such as a reload after an
    // asset folder changed: it never covers a result or an error of theirs.
    void SetBackgroundStatus(const QString& text);
    void ShowPage(int index);
    void BeginLoading(const QString& label);
    void UpdateLoading(const QString& label, int value, int maximum);
    void EndLoading();
    void UpdateWindowTitle();
    void RefreshDesigner();
    const std::vector<uint8_t>& VariationImage(uint32_t id) const;
    void RefreshProjectIdeLabel();
    qv::Path AssetsBaseDir() const;
    qv::Path UiGenerationRoot() const;
    // The project folder as an absolute path: a relative one is read against
    // the project file's folder, not the designer's working directory.
    qv::Path ProjectFolderPath() const;

    // Project lifecycle.
    void RefreshSetup();
    void SyncAssetsContext();
    // Loads the assets page's galleries for the current context and returns
    // once they are shown; the window goes on painting meanwhile.
    void LoadAssetsPage();
    void UpdateProjectFileWatcher();
    void PersistBuildSettings();
    void ReloadAssetsFromDisk();
    qv::Path ResolveProjectFolder();

    // Variation history and images.
    void UpdateSessionPath();
    // False when a history file is there but could not be read; the status
    // bar then says so, and the caller's own text must not cover it.
    bool LoadSession();
    // False when a picture could not be written; the status bar then says
    // what. The history is written off the GUI thread, and the status bar
    // says so when that write fails.
    bool SaveSession();
    void ReloadVariationImages();
    void RebuildVariationList(bool selectFirst);
    void RefreshAssets();
    qv::Path UiGenDir() const;

    // True while a generation or extraction job runs; commands that replace,
    // change or read the session are refused meanwhile.
    bool IsJobRunning() const;
    // Setup edits made while a job ran are kept on the page; the end of the
    // job calls this to copy them into the project, save it and let the
    // history follow a changed name or folder.
    void ApplyPendingSetupEdits();

    // Replaces the dialogs of the project lifecycle (tests answer them).
    void SetProjectPrompt(std::unique_ptr<ProjectPrompt> prompt);
    // Returns once the history handed to its writer is on disk or has failed.
    void WaitForHistory() { variationImages.WaitForHistory(); }
    // Runs on the history's writing thread before each write (tests hold it there).
    void SetBeforeHistoryWrite(HistoryWriter::BeforeWrite hook) {
        variationImages.SetBeforeHistoryWrite(std::move(hook));
    }

    // Export and IDE launch.
    // The folder on success; else an empty path and the error's message.
    qv::Path ExportForIde(const qv::Path& folder, const QString& ide, QString* error);
    void EnsureVsCodeExtensions(const QString& codeExecutable);
    // The dialogs of the export and the IDE launch; tests answer them through
    // their own. Null restores the window's own dialogs.
    void SetLaunchPrompt(std::unique_ptr<LaunchPrompt> prompt);

    bool eventFilter(QObject* watched, QEvent* event) override;

    // Read by tests and the later shell parts.
    const DesignerController& Controller() const { return controller; }
    // Tests set up the design through it, as the setup page would.
    DesignerController& Controller() { return controller; }
    const qv::ai::GenerationSession& Session() const { return *session; }
    bool Dirty() const { return dirty; }
    const qv::Path& ProjectPath() const { return projectPath; }
    const char* ProviderName() const;

public slots:
    void OnGenerate();
    void OnAttachReference();
    void OnSettingsChanged();
    // Setup edits reach the project file together: once typing pauses, when
    // the focus leaves a field of the page, and before the project is set
    // aside.
    void ScheduleSetupSave();
    void OnSetupSaveDue();
    void FlushSetupSave();
    void OnExport();
    void OnConnectProvider();
    void OnTestProvider();
    void OnLaunchIde();
    void OnBrowseProjectFolder();
    void OnDownloadVst3Sdk();
    void OnNewProject();
    void OnOpenProject();
    void OnSaveProject();
    void OnSaveProjectAs();
    void OnCloseProject();
    void OnOpenRecent();
    void LoadProjectPath(const qv::Path& path);
    void SaveProjectTo(const qv::Path& path, bool deriveName);

    void SelectVariation(int row);
    void OnExtractBackground(int row);
    void OnExtractElements(int row);
    void SelectIde(int index);
    void OnProjectFileChangedExternally(const QString& path);

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Asks Save, Discard or Cancel while the project has unsaved changes.
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    friend class MainWindowExportHost;

    void BuildMenuBar();
    void BuildSidebar(QWidget* parent);
    void BuildDesignerPage(FontPreload* fonts);
    void BuildStatusBar();
    void BuildSetupPage();
    void BuildAssetsPage();
    void BuildProviderPage();
    void BuildExporterPage();
    void MakeHiddenPages();
    void BuildHiddenPages();
    bool hiddenPagesPending = false;
    // Imports the sliced controls of a reviewed sheet into the design.
    void ImportSlices(const QString& manifestPath, const QString& reportPath);
    // The hosted provider's settings from the provider and designer pages.
    qv::ai::FalProviderConfig ProviderSettings() const;
    // Both extraction slots: the checks, the job and the result's filing.
    void Extract(ExtractionKind kind, int row);

    // Project lifecycle helpers.
    ProjectPrompt& Prompt();
    bool RefuseWhileJobRuns(const QString& what);
    // False when the user cancels, or asks to save and the save fails.
    bool MaySetProjectAside();
    void ReplaceSession();
    void CopySetupIntoProject();
    // A finished edit of the setup page's project folder or name: the edits
    // that move or create files wait for these rather than each keystroke.
    void OnProjectFolderEditingFinished();
    void OnNameEditingFinished();
    void FollowHistory();
    // Once the controller holds a new or untitled project: a fresh session
    // and every view brought up to date, the designer page current.
    bool ShowFreshProject();
    // What a setup edit has still to do once the running job has ended.
    enum class WaitingEdit { Fields, ProjectFolder, Name, AssetsReload };
    // While a job runs, adds the edit to those waiting for its end and says
    // so; true when the edit must wait.
    bool SetupEditWaitsForJob(WaitingEdit edit);
    // Edits that would change the project are waiting for the job.
    bool ProjectEditsWaiting() const;
    // The design holds a tree that no variation of the session holds.
    bool DesignHoldsOwnWork() const;

    DesignerController controller;
    std::unique_ptr<qv::ai::AiPipeline> pipeline;
    std::unique_ptr<qv::ai::GenerationSession> session;
    qv::Path sessionPath;
    // The variation pictures read from their files, by variation id.
    VariationImages variationImages;
    qv::Path projectPath;
    bool dirty = false;
    // The status bar shows a background text (or the start-up one).
    bool statusIsBackground = true;
    QFileSystemWatcher* projectWatcher = nullptr;
    QProgressDialog* loadingDialog = nullptr;
    bool loading = false;
    // The VST3 SDK download with its network access, dialog, staging folder
    // and progress; a Qt child of the window.
    Vst3SdkDownload* sdkDownload = nullptr;
    // The hosted provider's QtHttpClient, held through its interface.
    std::unique_ptr<qv::ai::IHttpClient> httpClient;
    std::unique_ptr<qv::ai::FalImageProvider> falProvider;
    std::unique_ptr<qv::ai::DefaultHeuristicDecomposer> decomposer;
    QStackedWidget* pageStack = nullptr;
    SidebarWidget* sidebar = nullptr;
    AppMenuBar* appMenuBar = nullptr;
    DesignerPage* designerPage = nullptr;
    bool hasGeneratedImage = false;
    SetupPage* setupPage = nullptr;
    AssetsPage* assetsPage = nullptr;
    // Starts of the last accepted extractions on the monotonic clock; zero: none yet.
    std::chrono::nanoseconds lastBackgroundExtraction{0};
    std::chrono::nanoseconds lastElementsExtraction{0};
    // One generation or extraction at a time.
    JobRunner jobs;
    ProviderPage* providerPage = nullptr;
    ExporterPage* exporterPage = nullptr;
    std::unique_ptr<LaunchPrompt> launchPrompt = std::make_unique<LaunchPrompt>(this);
    MainWindowExportHost exportHost{*this};
    std::unique_ptr<ProjectPrompt> projectPrompt;
    // The setup edits made during a job, each once, for its end to apply
    // and Discard to drop.
    std::vector<WaitingEdit> waitingEdits;
    bool setupSavePending = false;
    bool setupSaveCallPending = false;
    std::chrono::nanoseconds lastSetupEdit{};
    // The description and build of the last save of setup edits, by which
    // the watcher's report of that save is told from an outside edit.
    qv::String savedSetupText;
    QMetaObject::Connection focusWatch;
    // The setup page's parameter table as last copied into the design.
    uint64_t appliedParameterRevision = 0;
    // A change of the project file reported while a load ran; looked at once
    // the load has ended, when memory and file are in step again.
    QString projectFileChangeDuringLoad;
};

} // namespace qv::designer
