// The variation history file, the variation pictures on disk and the cards
// of the variation strip and of the asset library's generated interfaces.
#include <algorithm>

#include "app/MainWindow.h"
#include "app/ProjectPrompt.h"
#include "app/QtConvert.h"
#include "app/ShellInternal.h"
#include "app/VariationCards.h"
#include "app/library/AssetsPage.h"
#include "app/pages/DesignerPage.h"
#include "app/pages/SetupPage.h"
#include "core/File.h"

namespace qv::designer {

qv::Path MainWindow::UiGenDir() const {
    return VariationImages::EnsureFolder(AssetsBaseDir(), controller.Project().description.name);
}

void MainWindow::UpdateSessionPath() {
    auto cwd = qv::File::CurrentWorkingDirectory();
    sessionPath = VariationImages::HistoryPath(projectPath, controller.Project().description.name,
                                               cwd.ok ? cwd.value : qv::Path());
}

bool MainWindow::SaveSession() {
    // A running job may be appending to the list; the history is written
    // once it has ended.
    if (jobs.DeferWhileBusy("save history", [this] { SaveSession(); })) return true;
    // The project's picture folder follows every save, also before it holds
    // a picture; the files' own writes report what fails.
    (void)UiGenDir();
    // The history's dump and flush grow with it; they run off this thread,
    // and a failure says so when it is known.
    const VariationImages::SaveReport report = variationImages.SaveInBackground(
        *session, sessionPath, AssetsBaseDir(), controller.Project().description.name,
        [this](const VariationImages::SaveReport& failed) { SetStatus(failed.StatusText()); });
    if (report.Complete()) return true;
    SetStatus(report.StatusText());
    return false;
}

bool MainWindow::LoadSession() {
    SyncAssetsContext();
    LoadAssetsPage();
    switch (variationImages.Load(*session, sessionPath)) {
    case VariationImages::LoadOutcome::NoHistory:
        return true;
    case VariationImages::LoadOutcome::Unreadable:
        // Still there when it could not be moved aside; the next save then
        // tries again before it writes.
        SetStatus(qv::File::Exists(sessionPath)
                      ? QString("Could not load variation history")
                      : QString("Could not load variation history (kept as %1)")
                            .arg(ToQt(VariationImages::KeptPath(sessionPath).Filename())));
        return false;
    case VariationImages::LoadOutcome::Loaded:
        break;
    }
    ReloadVariationImages();
    if (AnyPictureDecodes(*session, variationImages)) hasGeneratedImage = true;
    if (designerPage) RebuildVariationList(false);
    return true;
}

void MainWindow::ReloadVariationImages() {
    variationImages.Reload(*session, AssetsBaseDir(), controller.Project().description.name,
                           [this](int done, int total) {
                               if (loadingDialog) UpdateLoading(kLoadingImagesLabel, done, total);
                           });
}

const std::vector<uint8_t>& MainWindow::VariationImage(uint32_t id) const {
    return variationImages.Image(*session, id);
}

void MainWindow::RebuildVariationList(bool selectFirst) {
    if (!designerPage) return;
    auto cards = BuildStripCards(*session, variationImages, controller.Project().description.name,
                                 designerPage->SelectedRatioW(), designerPage->SelectedRatioH(),
                                 [this](int done, int total) {
                                     if (loadingDialog) UpdateLoading(kBuildingThumbnailsLabel, done, total);
                                 });
    designerPage->RebuildVariationList(AsPageCards<DesignerPage::VariationCard>(std::move(cards)),
                                       selectFirst);
}

void MainWindow::RefreshAssets() {
    if (!assetsPage) return;
    auto cards = BuildGalleryCards(*session, variationImages, controller.Project().description.name,
                                   [this](int done, int total) {
                                       if (loadingDialog) UpdateLoading(kBuildingGalleryLabel, done, total);
                                   });
    assetsPage->RefreshAssets(AsPageCards<AssetsPage::VariationCard>(std::move(cards)));
}

namespace {

// Compared node by node, which stops at the first difference: a selection
// looks through every variation.
bool SameTree(const qv::QvuTree& a, const qv::QvuTree& b) {
    return a.root == b.root;
}

} // namespace

bool MainWindow::DesignHoldsOwnWork() const {
    const qv::QvuTree& design = controller.Qvu();
    if (design.root.children.empty()) return false;
    const auto& variations = session->Variations();
    return std::none_of(variations.begin(), variations.end(),
                        [&](const qv::ai::Variation& variation) { return SameTree(variation.tree, design); });
}

void MainWindow::SelectVariation(int row) {
    // The running job may be appending to the list being selected from.
    if (RefuseWhileJobRuns("select a variation")) return;
    const auto& variations = session->Variations();
    if (row < 0 || row >= static_cast<int>(variations.size())) return;
    const qv::ai::Variation& variation = variations[static_cast<size_t>(row)];
    const uint32_t id = variation.id;
    const bool replaces = !SameTree(controller.Qvu(), variation.tree);
    // An import or later edits live only in the design.
    if (replaces && DesignHoldsOwnWork() && !Prompt().AskReplaceDesign(QString("Variation #%1").arg(id)))
        return;
    session->Select(id);
    controller.SetQvu(variation.tree);
    if (replaces) {
        dirty = true;
        UpdateWindowTitle();
    }
    if (setupPage) {
        setupPage->SetParameters(controller.Qvu());
        // The table just read holds what the design holds.
        appliedParameterRevision = setupPage->ParameterRevision();
    }
    if (DesignerPage::IsValidRatioPreset(variation.ratioPreset))
        designerPage->OnRatioSelected(variation.ratioPreset);
    const std::vector<uint8_t>& bytes = VariationImage(id);
    if (!bytes.empty())
        designerPage->SetAttachment(std::vector<uint8_t>(bytes), QString("Variation #%1").arg(id));
    RefreshDesigner();
    RefreshAssets();
}

} // namespace qv::designer
