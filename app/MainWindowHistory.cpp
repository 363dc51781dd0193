// The variation history file, the variation pictures on disk and the cards
// of the variation strip.
#include <QRegularExpression>

#include "app/MainWindow.h"
#include "app/PictureDecoder.h"
#include "app/QtConvert.h"
#include "app/ShellInternal.h"
#include "app/pages/DesignerPage.h"
#include "core/File.h"

namespace qv::designer {

namespace {

bool IsJpeg(const std::vector<uint8_t>& bytes) {
    return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

const char* PictureExtension(const std::vector<uint8_t>& bytes) { return IsJpeg(bytes) ? "jpg" : "png"; }

QString PictureFileName(const qv::String& stem, uint32_t id, const char* extension) {
    return QString("%1-%2.%3").arg(ToQt(stem)).arg(id).arg(extension);
}

} // namespace

qv::String SanitizedStem(const qv::String& name) {
    QString stem = ToQt(name).trimmed();
    if (stem.isEmpty()) stem = "Untitled";
    static const QRegularExpression kOutside("[^A-Za-z0-9._-]+");
    stem.replace(kOutside, "_");
    return ToQv(stem);
}

qv::Path MainWindow::UiGenDir() const {
    const qv::String stem = SanitizedStem(controller.Project().description.name);
    const qv::Path folder = AssetsBaseDir().Child("UI Generation").Child(stem + "DesigneUi");
    if (!qv::File::CreateDirectories(folder).ok) return {};
    return folder;
}

void MainWindow::UpdateSessionPath() {
    if (!projectPath.Text().empty()) {
        const qv::String stem = SanitizedStem(projectPath.Stem());
        sessionPath = qv::Path(projectPath.Parent()).Child(stem + ".aigen");
        return;
    }
    const qv::String stem = SanitizedStem(controller.Project().description.name);
    sessionPath = qv::File::CurrentWorkingDirectory().value.Child(stem + ".aigen");
}

void MainWindow::SaveSession() {
    if (!session->Save(sessionPath).ok) SetStatus("Could not save variation history");
    const qv::Path folder = UiGenDir();
    if (folder.Text().empty()) return;
    const qv::String stem = SanitizedStem(controller.Project().description.name);
    for (const qv::ai::Variation& variation : session->Variations()) {
        if (variation.png.empty()) continue;
        const QString name = PictureFileName(stem, variation.id, PictureExtension(variation.png));
        (void)qv::File::WriteAllBytes(folder.Child(ToQv(name)), variation.png);
    }
}

void MainWindow::LoadSession() {
    SyncAssetsContext();
    if (!qv::File::Exists(sessionPath)) return;
    if (!session->Load(sessionPath).ok) {
        SetStatus("Could not load variation history");
        return;
    }
    ReloadVariationImages();
    for (const qv::ai::Variation& variation : session->Variations()) {
        const std::vector<uint8_t>& bytes = VariationImage(variation.id);
        if (!bytes.empty() && !DecodePicture(bytes).isNull()) {
            hasGeneratedImage = true;
            break;
        }
    }
    if (designerPage) RebuildVariationList(false);
}

void MainWindow::ReloadVariationImages() {
    imageCache.clear();
    const qv::Path folder = UiGenDir();
    if (folder.Text().empty()) return;
    const qv::String stem = SanitizedStem(controller.Project().description.name);
    const auto& variations = session->Variations();
    const int count = static_cast<int>(variations.size());
    for (int i = 0; i < count; ++i) {
        if (loadingDialog) UpdateLoading("Loading generated images...", i + 1, count);
        const uint32_t id = variations[static_cast<size_t>(i)].id;
        for (const char* extension : {"png", "jpg"}) {
            const qv::Path path = folder.Child(ToQv(PictureFileName(stem, id, extension)));
            if (!qv::File::Exists(path)) continue;
            auto bytes = qv::File::ReadAllBytes(path);
            if (bytes.ok && !bytes.value.empty()) imageCache[id] = std::move(bytes.value);
            break;
        }
    }
}

const std::vector<uint8_t>& MainWindow::VariationImage(uint32_t id) const {
    static const std::vector<uint8_t> kNone;
    if (auto it = imageCache.find(id); it != imageCache.end()) return it->second;
    if (const qv::ai::Variation* variation = session->Find(id)) return variation->png;
    return kNone;
}

void MainWindow::RebuildVariationList(bool selectFirst) {
    if (!designerPage) return;
    const qv::String stem = SanitizedStem(controller.Project().description.name);
    const auto& variations = session->Variations();
    const int count = static_cast<int>(variations.size());
    std::vector<DesignerPage::VariationCard> cards;
    for (int row = count - 1, k = 1; row >= 0; --row, ++k) {
        if (loadingDialog) UpdateLoading("Building variation thumbnails...", k, count);
        const qv::ai::Variation& variation = variations[static_cast<size_t>(row)];
        const std::vector<uint8_t>& bytes = VariationImage(variation.id);
        if (bytes.empty()) continue;
        const QImage picture = DecodePicture(bytes);
        if (picture.isNull()) continue;
        float width = static_cast<float>(variation.width);
        float height = static_cast<float>(variation.height);
        if (!(width > 0 && height > 0)) {
            width = static_cast<float>(picture.width());
            height = static_cast<float>(picture.height());
        }
        if (!(width > 0 && height > 0)) {
            width = variation.tree.root.w;
            height = variation.tree.root.h;
        }
        if (!(width > 0 && height > 0)) {
            width = designerPage->SelectedRatioW();
            height = designerPage->SelectedRatioH();
        }
        DesignerPage::VariationCard card;
        card.fileName = PictureFileName(stem, variation.id, PictureExtension(bytes));
        card.prompt = ToQt(variation.prompt);
        card.row = row;
        card.image = bytes;
        card.width = width;
        card.height = height;
        cards.push_back(std::move(card));
    }
    designerPage->RebuildVariationList(cards, selectFirst);
}

void MainWindow::RefreshAssets() {
    // The gallery of generated interfaces lives on the assets page, which is
    // not part of this build yet.
}

void MainWindow::SelectVariation(int row) {
    const auto& variations = session->Variations();
    if (row < 0 || row >= static_cast<int>(variations.size())) return;
    const qv::ai::Variation& variation = variations[static_cast<size_t>(row)];
    const uint32_t id = variation.id;
    session->Select(id);
    controller.SetQvu(variation.tree);
    // The setup page's parameter table follows the design once that page is merged.
    if (DesignerPage::IsValidRatioPreset(variation.ratioPreset)) designerPage->OnRatioSelected(variation.ratioPreset);
    const std::vector<uint8_t>& bytes = VariationImage(id);
    if (!bytes.empty()) designerPage->SetAttachment(std::vector<uint8_t>(bytes), QString("Variation #%1").arg(id));
    RefreshDesigner();
    RefreshAssets();
}

} // namespace qv::designer
