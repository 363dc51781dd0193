#include "app/MainWindow.h"

#include <QApplication>

#include <algorithm>
#include <utility>

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFile>
#include <QHBoxLayout>
#include <QIcon>
#include <QIconEngine>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QProgressDialog>
#include <QProxyStyle>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyleOption>
#include <QSvgRenderer>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "app/DesignerStart.h"
#include "app/LocalStubProvider.h"
#include "app/PictureDecoder.h"
#include "app/ProjectPrompt.h"
#include "app/QtConvert.h"
#include "app/SdkDiscovery.h"
#include "app/ShellInternal.h"
#include "app/Vst3SdkDownload.h"
#include "app/library/AssetsPage.h"
#include "app/pages/AppMenuBar.h"
#include "app/pages/DesignerPage.h"
#include "app/pages/ExporterPage.h"
#include "app/pages/PreviewCanvas.h"
#include "app/pages/ProviderPage.h"
#include "app/pages/SetupPage.h"
#include "app/pages/SidebarWidget.h"
#include "core/File.h"

#ifndef QV_LICENSING_PAGE_URL
#define QV_LICENSING_PAGE_URL "https://quorvel.example/licensing"
#endif

namespace qv::designer {

namespace {

constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

// The one offline provider of the program; the first pipeline refers to it
// and it outlives every pipeline.
LocalStubProvider& StubProvider() {
    static LocalStubProvider provider;
    return provider;
}

// Fusion with its own icon for a menu bar's overflow button, decoded from
// its PNG files here: opened by file name, the icon makes Qt load every
// image-format plugin to ask which of them reads it, which takes longer than
// the rest of the menu bar.
class PlainIconStyle : public QProxyStyle {
public:
    PlainIconStyle() : QProxyStyle(QStringLiteral("fusion")) {}

    QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override {
        if (which != SP_ToolBarHorizontalExtensionButton) return QProxyStyle::standardIcon(which, option, widget);
        const bool rtl = (option ? option->direction : QGuiApplication::layoutDirection()) == Qt::RightToLeft;
        QIcon icon;
        for (int size : {8, 16, 32}) {
            // Our own decoder: Qt's reader lists every image plugin first,
            // even when told the format.
            QFile file(QStringLiteral(":/qt-project.org/styles/commonstyle/images/toolbar-ext-h-%1%2.png")
                           .arg(rtl ? "rtl-" : "")
                           .arg(size));
            const QImage image =
                file.open(QIODevice::ReadOnly) ? DecodePicture(ToBytes(file.readAll())) : QImage();
            if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image.convertToFormat(QImage::Format_ARGB32)));
        }
        return icon.isNull() ? QProxyStyle::standardIcon(which, option, widget) : icon;
    }
};

// Only over the style the application would use anyway, and only once.
void UsePlainIconStyle() {
    QStyle* current = QApplication::style();
    if (dynamic_cast<PlainIconStyle*>(current) || !qApp->styleSheet().isEmpty() ||
        current->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
        return;
    QApplication::setStyle(new PlainIconStyle);
}

QIcon RenderWindowIcon() {
    QSvgRenderer renderer(QStringLiteral(":/assets/QVX_CORE.svg"));
    if (!renderer.isValid()) return {};
    const QRectF view = renderer.viewBoxF();
    const double w = view.width() > 0 ? view.width() : renderer.defaultSize().width();
    const double h = view.height() > 0 ? view.height() : renderer.defaultSize().height();
    if (w <= 0 || h <= 0) return {};
    QIcon icon;
    for (int s : kIconSizes) {
        QPixmap pixmap(s, s);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        const double k = std::min(s / w, s / h);
        renderer.render(&painter, QRectF(s / 2.0 - k * w / 2, s / 2.0 - k * h / 2, k * w, k * h));
        painter.end();
        icon.addPixmap(pixmap, QIcon::Normal, QIcon::Off);
    }
    return icon;
}

// The window icon, rendered in its sizes only when something first asks for
// a picture of it or for its sizes; a start to the first frame does not.
class WindowIconEngine : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        return Icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return Icon().availableSizes(mode, state);
    }
    // Asked by setWindowIcon: the picture is known to render (the window
    // checks the file first), so the answer needs no rendering.
    bool isNull() override { return rendered && icon.isNull(); }
    QIconEngine* clone() const override { return new WindowIconEngine(*this); }

private:
    const QIcon& Icon() {
        if (!rendered) icon = RenderWindowIcon(), rendered = true;
        return icon;
    }
    QIcon icon;
    bool rendered = false;
};

} // namespace

MainWindow::MainWindow(QWidget* parent, HiddenPages hiddenPages, FontPreload* fonts) : QMainWindow(parent) {
    if (QSvgRenderer(QStringLiteral(":/assets/QVX_CORE.svg")).isValid()) setWindowIcon(QIcon(new WindowIconEngine));

    controller.NewProject("Untitled");
    ApplyDefaultSdkDirs(controller);
    decomposer = std::make_unique<qv::ai::DefaultHeuristicDecomposer>();
    pipeline = std::make_unique<qv::ai::AiPipeline>(StubProvider(), *decomposer, qv::ai::DecomposeHint{16, true});
    pipeline->imageDecoder = RatioDecoder(3, 2);
    session = std::make_unique<qv::ai::GenerationSession>(*pipeline);
    UpdateSessionPath();
    const bool historyLoaded = LoadSession();

    UsePlainIconStyle();
    BuildMenuBar();
    UpdateWindowTitle();
    // Made inside their final parent: moving a styled tree restyles it.
    auto* central = new QWidget(this);
    auto* layout = new QHBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setCentralWidget(central);
    BuildSidebar(central);
    // Polish needs no fonts: done while the worker reads them.
    sidebar->ensurePolished();
    menuBar()->ensurePolished();
    pageStack = new QStackedWidget(central);
    layout->addWidget(sidebar, 0);
    layout->addWidget(pageStack, 1);

    // Nothing above measures text; the designer page waits for the fonts
    // before it does, and the status bar's size grip after it.
    BuildDesignerPage(fonts);
    BuildStatusBar();
    if (hiddenPages == HiddenPages::WithTheWindow) {
        MakeHiddenPages();
    } else {
        hiddenPagesPending = true;
        // Whatever a user does first may reach a hidden page.
        qApp->installEventFilter(this);
    }
    RebuildVariationList(false);

    ShowPage(0);
    RefreshDesigner();
    RefreshSetup();
    RefreshAssets();
    // A history that could not be read has said so; that stays in view.
    if (historyLoaded) {
        SetStatus(dirty ? "Ready (unsaved changes)" : "Ready");
        // No result of the user's yet: a background text may replace it.
        statusIsBackground = true;
    }
}

MainWindow::~MainWindow() {
    // Qt reports the focus leaving while the window's widgets go.
    QObject::disconnect(focusWatch);
}

const char* MainWindow::ProviderName() const {
    return falProvider ? falProvider->Name() : StubProvider().Name();
}

void MainWindow::SetStatus(const QString& text) {
    statusBar()->showMessage(text);
    statusIsBackground = false;
}

void MainWindow::SetBackgroundStatus(const QString& text) {
    if (!statusIsBackground && !statusBar()->currentMessage().isEmpty()) return;
    statusBar()->showMessage(text);
    statusIsBackground = true;
}

void MainWindow::ShowPage(int index) {
    if (index != 0) BuildHiddenPages();
    pageStack->setCurrentIndex(index);
    sidebar->SetCurrentPage(index);
}

void MainWindow::BeginLoading(const QString& label) {
    if (loadingDialog) return;
    loadingDialog = new QProgressDialog(label, QString(), 0, 100, this);
    loadingDialog->setWindowTitle("Quorvel");
    loadingDialog->setWindowModality(Qt::ApplicationModal);
    loadingDialog->setMinimumDuration(250);
    loadingDialog->setAutoClose(false);
    loadingDialog->setAutoReset(false);
    loadingDialog->setCancelButton(nullptr);
    loadingDialog->setValue(0);
    loading = true;
    if (assetsPage) {
        assetsPage->loadProgress = [this](int done, int total, const QString& text) {
            UpdateLoading(text, done, total);
        };
        assetsPage->loadProgressEnabled = true;
    }
}

void MainWindow::UpdateLoading(const QString& label, int value, int maximum) {
    if (!loadingDialog) return;
    loadingDialog->setLabelText(label);
    const int top = maximum > 0 ? maximum : 1;
    loadingDialog->setMaximum(top);
    loadingDialog->setValue(std::min(value, top));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void MainWindow::EndLoading() {
    if (assetsPage) {
        assetsPage->loadProgress = nullptr;
        assetsPage->loadProgressEnabled = false;
    }
    loading = false;
    if (!projectFileChangeDuringLoad.isEmpty()) {
        // After the caller's remaining steps, which may still save.
        QTimer::singleShot(0, this, [this, path = std::exchange(projectFileChangeDuringLoad, QString())] {
            OnProjectFileChangedExternally(path);
        });
    }
    if (!loadingDialog) return;
    loadingDialog->close();
    delete loadingDialog;
    loadingDialog = nullptr;
}

void MainWindow::UpdateWindowTitle() {
    const QString name = ToQt(controller.Project().description.name);
    setWindowTitle((dirty ? "* " : "") + name + " - Quorvel");
}

void MainWindow::RefreshDesigner() {
    if (!designerPage) return;
    PreviewCanvas* canvas = designerPage->Canvas();
    // The size highlighted is the shown variation's. Choosing it puts the
    // concept box up, so the picture goes back in after.
    auto show = [this, canvas](const qv::ai::Variation& variation) {
        const std::vector<uint8_t>& bytes = VariationImage(variation.id);
        if (!canvas->SetImage(bytes)) return false;
        if (DesignerPage::IsValidRatioPreset(variation.ratioPreset)) {
            designerPage->OnRatioSelected(variation.ratioPreset);
            canvas->SetImage(bytes);
        }
        return true;
    };
    if (hasGeneratedImage) {
        if (const qv::ai::Variation* selected = session->Selected())
            if (show(*selected)) return;
        const auto& variations = session->Variations();
        for (auto it = variations.rbegin(); it != variations.rend(); ++it)
            if (show(*it)) return;
    }
    designerPage->ApplyConceptPreview();
}

void MainWindow::RefreshProjectIdeLabel() {
    if (!setupPage) return;
    const qv::ProjectBuildConfig& build = controller.Project().build;
    const QString folder = ToQt(build.projectFolder);
    const QString active = ToQt(build.activeIde);
    if (folder.isEmpty())
        setupPage->SetIdeStatusText(
            "No project folder yet - you'll be asked to choose one on first IDE launch. "
            "Plugin sources, workspace file and builds live there.");
    else if (active.isEmpty())
        setupPage->SetIdeStatusText(QString("Folder: %1 - no IDE attached yet.").arg(folder));
    else
        setupPage->SetIdeStatusText(
            QString("Folder: %1 - set up for %2.")
                .arg(folder, exporterPage ? exporterPage->DisplayName(active) : active));
    // The launch button's tool tip names the folder that the launch exports to.
    if (exporterPage) exporterPage->RefreshIdeLauncher(folder);
}

qv::Path MainWindow::AssetsBaseDir() const {
    if (!controller.Project().build.projectFolder.empty()) return ProjectFolderPath();
    if (!projectPath.Text().empty()) return qv::Path(projectPath.Parent());
    auto cwd = qv::File::CurrentWorkingDirectory();
    return cwd.ok ? cwd.value : qv::Path();
}

qv::Path MainWindow::UiGenerationRoot() const { return AssetsBaseDir().Child("UI Generation"); }

void MainWindow::OnBrowseProjectFolder() {
    if (!setupPage) return;
    QString start = setupPage->ProjectFolder();
    if (start.isEmpty())
        start = !projectPath.Text().empty() ? ToQt(projectPath.Parent())
                                            : QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The page reports the new text as an edit, and its end as a finished
    // folder edit, which adopts the folder.
    const QString chosen = Prompt().ChooseFolder("Choose Project Folder", start);
    if (!chosen.isEmpty()) setupPage->SetProjectFolderText(chosen);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::Wheel:
    case QEvent::DragEnter:
    case QEvent::TouchBegin:
        BuildHiddenPages();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void MainWindow::paintEvent(QPaintEvent* event) {
    QMainWindow::paintEvent(event);
    // Queued, so the first frame is finished before the pages are made.
    if (hiddenPagesPending) QTimer::singleShot(0, this, [this] { BuildHiddenPages(); });
}

void MainWindow::MakeHiddenPages() {
    BuildSetupPage();
    BuildAssetsPage();
    BuildProviderPage();
    BuildExporterPage();
}

// The four pages behind the designer's, made after the window, with what the
// window shows on them.
void MainWindow::BuildHiddenPages() {
    if (!hiddenPagesPending) return;
    hiddenPagesPending = false;
    qApp->removeEventFilter(this);
    MakeHiddenPages();
    RefreshSetup();
    RefreshAssets();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (designerPage) designerPage->PositionAttachPreview();
}

void MainWindow::BuildMenuBar() {
    appMenuBar = new AppMenuBar(menuBar(), this);
    connect(appMenuBar, &AppMenuBar::newProjectRequested, this, &MainWindow::OnNewProject);
    connect(appMenuBar, &AppMenuBar::openProjectRequested, this, &MainWindow::OnOpenProject);
    connect(appMenuBar, &AppMenuBar::saveProjectRequested, this, &MainWindow::OnSaveProject);
    connect(appMenuBar, &AppMenuBar::saveProjectAsRequested, this, &MainWindow::OnSaveProjectAs);
    connect(appMenuBar, &AppMenuBar::closeProjectRequested, this, &MainWindow::OnCloseProject);
    connect(appMenuBar, &AppMenuBar::exportRequested, this, &MainWindow::OnExport);
    connect(appMenuBar, &AppMenuBar::licensePluginRequested, this,
            []() { QDesktopServices::openUrl(QUrl(QStringLiteral(QV_LICENSING_PAGE_URL))); });
    connect(appMenuBar, &AppMenuBar::pageSelected, this, [this](int index) { ShowPage(index); });
    connect(appMenuBar, &AppMenuBar::recentProjectSelected, this,
            [this](const QString& path) { LoadProjectPath(ToQvPath(path)); });
}

void MainWindow::BuildSidebar(QWidget* parent) {
    sidebar = new SidebarWidget(parent);
    connect(sidebar, &SidebarWidget::pageSelected, this, [this](int index) { ShowPage(index); });
    connect(sidebar, &SidebarWidget::launchIdeRequested, this, &MainWindow::OnLaunchIde);
}

// After the designer page, as the status bar measures its text when made.
void MainWindow::BuildStatusBar() {
    statusBar()->setStyleSheet("QStatusBar { background:transparent; color:#8a8a8f; }");
}

void MainWindow::BuildDesignerPage(FontPreload* fonts) {
    designerPage = new DesignerPage(pageStack, [fonts] {
        if (fonts) fonts->Wait();
    });
    pageStack->addWidget(designerPage);
    connect(designerPage, &DesignerPage::generateRequested, this, &MainWindow::OnGenerate);
    connect(designerPage, &DesignerPage::attachReferenceRequested, this, &MainWindow::OnAttachReference);
    connect(designerPage, &DesignerPage::variationSelected, this, &MainWindow::SelectVariation);
    connect(designerPage, &DesignerPage::extractBackgroundRequested, this, &MainWindow::OnExtractBackground);
    connect(designerPage, &DesignerPage::extractElementsRequested, this, &MainWindow::OnExtractElements);
    connect(designerPage, &DesignerPage::statusMessage, this, &MainWindow::SetStatus);
}

void MainWindow::BuildSetupPage() {
    setupPage = new SetupPage(pageStack);
    pageStack->addWidget(setupPage);
    connect(setupPage, &SetupPage::settingsChanged, this, &MainWindow::OnSettingsChanged);
    connect(setupPage, &SetupPage::browseProjectFolderRequested, this, &MainWindow::OnBrowseProjectFolder);
    connect(setupPage, &SetupPage::vst3SdkDownloadRequested, this, &MainWindow::OnDownloadVst3Sdk);
    connect(setupPage, &SetupPage::projectFolderEditingFinished, this, &MainWindow::OnProjectFolderEditingFinished);
    connect(setupPage, &SetupPage::nameEditingFinished, this, &MainWindow::OnNameEditingFinished);
    focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget*) {
        if (setupSavePending && old && setupPage && setupPage->isAncestorOf(old)) FlushSetupSave();
    });
    sdkDownload = new Vst3SdkDownload(this);
    connect(sdkDownload, &Vst3SdkDownload::sdkFolderFound, setupPage, &SetupPage::SetVst3SdkDirText);
    connect(sdkDownload, &Vst3SdkDownload::statusMessage, this, &MainWindow::SetStatus);
}

void MainWindow::BuildAssetsPage() {
    assetsPage = new AssetsPage(pageStack);
    auto* scroll = new QScrollArea(pageStack);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(assetsPage);
    pageStack->addWidget(scroll);
    connect(assetsPage, &AssetsPage::statusMessage, this, &MainWindow::SetStatus);
    connect(assetsPage, &AssetsPage::backgroundStatusMessage, this, &MainWindow::SetBackgroundStatus);
    connect(assetsPage, &AssetsPage::slicesImported, this, &MainWindow::ImportSlices);
    SyncAssetsContext();
}

void MainWindow::BuildProviderPage() {
    providerPage = new ProviderPage(pageStack);
    pageStack->addWidget(providerPage);
    connect(providerPage, &ProviderPage::connectRequested, this, &MainWindow::OnConnectProvider);
    connect(providerPage, &ProviderPage::testRequested, this, &MainWindow::OnTestProvider);
}

void MainWindow::BuildExporterPage() {
    exporterPage = new ExporterPage(pageStack);
    exporterPage->SetLauncherButton(sidebar->launchButton);
    exporterPage->ScanForIdes();
    pageStack->addWidget(exporterPage);
    connect(exporterPage, &ExporterPage::ideSelected, this, &MainWindow::SelectIde);
}

} // namespace qv::designer
