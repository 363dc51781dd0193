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
#include "app/VariationImages.h"
#include "core/Path.h"
#include "project/DesignerController.h"

class QFileSystemWatcher;
class QProgressDialog;
class QStackedWidget;

namespace qv::designer {

class AppMenuBar;
class AssetsPage;
class DesignerPage;
class ExporterPage;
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
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    void SetStatus(const QString& text);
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

    // Project lifecycle.
    void RefreshSetup();
    void SyncAssetsContext();
    void UpdateProjectFileWatcher();
    void PersistBuildSettings();
    void ReloadAssetsFromDisk();
    qv::Path ResolveProjectFolder();

    // Variation history and images.
    void UpdateSessionPath();
    void LoadSession();
    // False when something could not be written; the status bar then says what.
    bool SaveSession();
    void ReloadVariationImages();
    void RebuildVariationList(bool selectFirst);
    void RefreshAssets();
    qv::Path UiGenDir() const;

    // True while a generation or extraction job runs; commands that replace,
    // change or read the session are refused meanwhile.
    bool IsJobRunning() const;
    // Shows why a command waits for the running job and returns true; false
    // when no job runs.
    bool RefuseWhileJobRuns();
    // Applies the setup edits held back while a job ran (the project
    // lifecycle's); called when each job ends.
    void ApplyPendingSetupEdits();

    // Export and IDE launch.
    bool ExportForIde();
    bool EnsureVsCodeExtensions();

    bool eventFilter(QObject* watched, QEvent* event) override;

    // Read by tests and the later shell parts.
    const DesignerController& Controller() const { return controller; }
    const qv::ai::GenerationSession& Session() const { return *session; }
    bool Dirty() const { return dirty; }
    const char* ProviderName() const;

public slots:
    void OnGenerate();
    void OnAttachReference();
    void OnSettingsChanged();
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

private:
    void BuildMenuBar();
    void BuildSidebar();
    void BuildDesignerPage();
    void BuildSetupPage();
    void BuildAssetsPage();
    void BuildProviderPage();
    void BuildExporterPage();
    void ReportNotAvailable(const QString& command);
    // Imports the sliced controls of a reviewed sheet into the design.
    void ImportSlices(const QString& manifestPath, const QString& reportPath);
    // The hosted provider's settings from the provider and designer pages.
    qv::ai::FalProviderConfig ProviderSettings() const;
    // Both extraction slots: the checks, the job and the result's filing.
    void Extract(ExtractionKind kind, int row);

    DesignerController controller;
    std::unique_ptr<qv::ai::AiPipeline> pipeline;
    std::unique_ptr<qv::ai::GenerationSession> session;
    qv::Path sessionPath;
    // The variation pictures read from their files, by variation id.
    VariationImages variationImages;
    qv::Path projectPath;
    bool dirty = false;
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
};

} // namespace qv::designer
