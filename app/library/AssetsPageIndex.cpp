/*
 * Builds a JSON index of the asset library and stores it as assets-index.json. WriteAssetsIndex
 * collects the folder locations, and IndexText lists each folder, sorts it and turns its entries
 * into JSON, asking a size callback for picture dimensions. WriteIndexText then compares the
 * resulting bytes with the file on disk and writes only when they differ. That comparison relies
 * on the same library giving the same text, hence the sorting. A failed step clears indexWritten,
 * emits a status message and returns false.
 */
#include <algorithm>
#include <functional>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSvgRenderer>

#include "app/QtConvert.h"
#include "app/library/AssetsPage.h"
#include "app/library/AssetsPageInternal.h"
#include "app/library/AssetsReload.h"
#include "core/File.h"
#include "core/gfx/Canvas.h"
#include "core/gfx/ImageFormat.h"

namespace qv::designer {

namespace {

constexpr int kDefaultFps = 24;

// The name is the Qt form used for sorting and for the index text; the path is kept for reading
// the file itself.
struct Entry {
    QString name;
    qv::Path path;
    bool isFolder = false;
};

// The folder's entries by lower-cased name; none when it cannot be listed.
std::vector<Entry> SortedEntries(const qv::Path& folder, bool withFolders) {
    std::vector<Entry> entries;
    if (folder.Text().empty() || !qv::File::IsDirectory(folder)) return entries;
    auto listing = qv::File::ListDirectory(folder);
    if (!listing.ok) return entries;
    for (const qv::Path& path : listing.value) {
        const bool isFolder = qv::File::IsDirectory(path);
        if (isFolder && !withFolders) continue;
        entries.push_back({ToQt(path.Filename()), path, isFolder});
    }
    // Names that differ only in case, such as "A.png" and "a.png", compare as equal, so the stable
    // sort leaves them in listing order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return assets::LowerNameLess(a.name, b.name); });
    return entries;
}

// A raster picture's size as its header states it, within what is ever
// decoded; 0 × 0 for anything else. Reading the header alone keeps the
// index cheap however many pictures the library holds.
QSize HeaderSize(const std::vector<uint8_t>& bytes) {
    uint32_t width = 0;
    uint32_t height = 0;
    if (!qv::gfx::ReadHeaderSize(bytes.data(), bytes.size(), width, height)) return {0, 0};
    // Widening before the multiplication matters: 65536 × 65536 would wrap to 0 in 32 bits and
    // slip under the limit.
    if (uint64_t{width} * height > qv::gfx::kMaxPicturePixels) return {0, 0};
    return {int(width), int(height)};
}

// Leaves a dimension out when it is not positive, so an unmeasured picture has no "width" or
// "height" key instead of a zero.
void AddSize(QJsonObject& entry, const QSize& size) {
    if (size.width() > 0) entry.insert("width", size.width());
    if (size.height() > 0) entry.insert("height", size.height());
}

using SizeOf = std::function<QSize(const qv::Path&, bool byKind)>;

// The path written is the folder label plus the file name, not the location on disk. Passing true
// lets the extension select SVG measuring.
QJsonObject FileEntry(const char* kind, const QString& folderName, const Entry& file, const SizeOf& sizeOf) {
    QJsonObject entry;
    entry.insert("kind", kind);
    entry.insert("path", folderName + "/" + file.name);
    AddSize(entry, sizeOf(file.path, true));
    return entry;
}

// Values from sequence.json win, and the folder's own listing fills the gaps. Without a manifest,
// a folder of three pictures gives 24 fps, 3 frames and the size of the first picture by name.
QJsonObject SequenceEntry(const QString& folderName, const Entry& folder, const SizeOf& sizeOf) {
    int fps = kDefaultFps;
    qsizetype frameCount = 0;
    QString firstFrame;
    const qv::Path manifestPath = folder.path.Child("sequence.json");
    if (auto text = qv::File::ReadAllBytes(manifestPath); text.ok && !text.value.empty()) {
        // Text that does not parse yields an empty object, so fps falls back to its default and
        // the frame list is empty.
        const QJsonObject manifest = QJsonDocument::fromJson(ToQt(text.value)).object();
        fps = manifest.value("fps").toInt(kDefaultFps);
        const QJsonArray frames = manifest.value("frames").toArray();
        frameCount = frames.size();
        // Only a frame inside the folder is measured.
        if (!frames.isEmpty() && assets::IsNameInFolder(frames.first().toString()))
            firstFrame = frames.first().toString();
    }
    const std::vector<Entry> files = SortedEntries(folder.path, false);
    if (frameCount == 0) frameCount = qsizetype(files.size());
    // Independent of the count above: when the manifest's first name is rejected, its frame count
    // stands but the first listed file is measured.
    if (firstFrame.isEmpty() && !files.empty()) firstFrame = files.front().name;

    QJsonObject entry;
    entry.insert("kind", "custom-png-sequence");
    entry.insert("path", folderName + "/" + folder.name);
    entry.insert("fps", fps);
    entry.insert("frames", frameCount);
    // Passing false makes the frame be read as a raster header whatever its extension.
    if (!firstFrame.isEmpty()) AddSize(entry, sizeOf(folder.path.Child(ToQv(firstFrame)), false));
    return entry;
}

} // namespace

namespace assets {

// Adding 0.5 before truncation rounds to the nearest pixel: 23.6 becomes 24, 23.4 becomes 23. An
// invalid SVG comes back from SvgSize as -1 × -1, which turns into -0.5 and truncates to 0 × 0,
// the same answer HeaderSize gives for unknown pictures.
QSize PictureSizeOf(const qv::Path& file, const std::vector<uint8_t>& bytes, bool byKind) {
    if (byKind && IsSvgExtension(ToQt(file.Extension()))) {
        const QSizeF size = SvgSize(ToQt(bytes));
        return {int(size.width() + 0.5), int(size.height() + 0.5)};
    }
    return HeaderSize(bytes);
}

// Writes nothing itself; sizes come only through sizeOf. The groups follow a fixed order, and a
// folder that is missing or cannot be listed simply adds no entries.
QByteArray IndexText(const IndexPlaces& places, const SizeOf& sizeOf) {
    QJsonArray assetList;
    // Serves both as the folder to list under the library and as the prefix of the paths written;
    // a stem of "Demo" gives "DemoDesigneUi".
    const QString generatedName = ToQt(places.stem) + "DesigneUi";
    for (const Entry& file : SortedEntries(places.library.Child(ToQv(generatedName)), false))
        assetList.append(FileEntry("generated-plugin-ui", generatedName, file, sizeOf));
    for (const Entry& file : SortedEntries(places.backgrounds, false))
        assetList.append(FileEntry("background", "Ui Backgrounds", file, sizeOf));
    for (const Entry& file : SortedEntries(places.elements, false))
        assetList.append(FileEntry("ui-element", "Ui Elements", file, sizeOf));
    // Only this group admits subfolders, each of which becomes one sequence entry. Files that are
    // not SVG are all recorded as custom-image.
    for (const Entry& entry : SortedEntries(places.custom, true)) {
        if (entry.isFolder)
            assetList.append(SequenceEntry("Custom Ui Elements", entry, sizeOf));
        else if (IsSvgExtension(ToQt(entry.path.Extension())))
            assetList.append(FileEntry("custom-svg", "Custom Ui Elements", entry, sizeOf));
        else
            assetList.append(FileEntry("custom-image", "Custom Ui Elements", entry, sizeOf));
    }

    // QJsonObject keeps its keys sorted, so the order of these inserts does not affect the text.
    QJsonObject root;
    root.insert("generator", "Quorvel Designer");
    root.insert("project", places.displayName);
    root.insert("assets", assetList);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

} // namespace assets

bool AssetsPage::WriteAssetsIndex() {
    const qv::Path library = UiGenerationDir();
    if (auto created = qv::File::CreateDirectories(library); !created.ok) {
        indexWritten = false;
        emit statusMessage("Could not write the asset index: " + ToQt(created.error.message));
        return false;
    }
    const assets::IndexPlaces places{library, UiBackgroundsDir(), UiElementsDir(), CustomUiElementsDir(),
                                     ProjectStem(), DisplayName()};
    // A file that cannot be read counts as 0 × 0, so it keeps its entry but has no size keys.
    return WriteIndexText(assets::IndexText(places, [](const qv::Path& file, bool byKind) {
        auto bytes = qv::File::ReadAllBytes(file);
        return bytes.ok ? assets::PictureSizeOf(file, bytes.value, byKind) : QSize(0, 0);
    }));
}

// Creates the folder itself, so it does not depend on WriteAssetsIndex having run first. True
// means the file on disk holds this text, whether it was just written or already matched.
bool AssetsPage::WriteIndexText(const QByteArray& text) {
    const qv::Path library = UiGenerationDir();
    if (auto created = qv::File::CreateDirectories(library); !created.ok) {
        indexWritten = false;
        emit statusMessage("Could not write the asset index: " + ToQt(created.error.message));
        return false;
    }
    // The size check has to precede std::equal, which takes its length from the existing file and
    // would run past the end of a shorter text. An index that cannot be read fails the first test
    // and is written anew.
    const qv::Path indexPath = library.Child("assets-index.json");
    // An index that is up to date is left alone: opening a project writes
    // nothing there.
    if (auto existing = qv::File::ReadAllBytes(indexPath);
        existing.ok && existing.value.size() == size_t(text.size()) &&
        std::equal(existing.value.begin(), existing.value.end(), text.constData(),
                   [](uint8_t a, char b) { return a == uint8_t(b); }))
        return true;
    auto written = assets::WriteFileAtomically(library, indexPath, text);
    if (!written.ok) {
        indexWritten = false;
        emit statusMessage("Could not write the asset index: " + ToQt(written.error.message));
        return false;
    }
    return true;
}

} // namespace qv::designer
