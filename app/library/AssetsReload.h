#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QSize>
#include <QString>

class QThreadPool;

#include "app/PictureCache.h"
#include "app/library/AssetsPage.h"
#include "core/Path.h"

// The part of an asset reload that runs on a worker thread: it lists the
// folders, reads the files that changed since the last reload, decodes their
// thumbnails and builds the index text. Nothing here touches a widget.
namespace qv::designer::assets {

// One file as a reload found it. Immutable once made, so reloads share it.
struct FileVersion {
    qint64 size = 0;
    qint64 modified = 0;
    // Kept for a card's file; null for a file that is only measured.
    std::shared_ptr<const std::vector<uint8_t>> bytes;
    // The raster header's size, and the size by the file's kind (SVG by its
    // document); 0 × 0 when there is none.
    QSize headerSize;
    QSize pictureSize;
    uint cardHash = 0;
    bool thumbnailMade = false;
    PictureCache::Facts facts;
    QImage thumbnail;
};

using VersionMap = QHash<QString, std::shared_ptr<const FileVersion>>;

// The key of a file's version in a VersionMap.
QString VersionKey(const qv::Path& file);

struct IndexPlaces {
    qv::Path library;
    qv::Path backgrounds;
    qv::Path elements;
    qv::Path custom;
    std::string stem;
    QString displayName;
};

struct ReloadInputs {
    IndexPlaces places;
    std::shared_ptr<const VersionMap> known;
    // Where the pictures are decoded side by side; null: one by one.
    QThreadPool* decoders = nullptr;
    // True once a newer reload has started: the work stops early.
    std::function<bool()> superseded;
    // Called on the worker as changed files are read.
    std::function<void(int done, int total, const char* label)> progress;
    // Called on the worker before each picture is decoded.
    std::function<void(const qv::Path& file)> decodeHook;
};

struct ReloadResult {
    std::vector<std::shared_ptr<const FileVersion>> backgrounds;
    std::vector<std::shared_ptr<const FileVersion>> elements;
    std::vector<AssetsPage::CustomElement> custom;
    std::shared_ptr<VersionMap> versions;
    // The versions whose thumbnails this reload decoded.
    std::vector<std::shared_ptr<const FileVersion>> fresh;
    QByteArray indexText;
    bool complete = false;
};

ReloadResult GatherAssets(const ReloadInputs& inputs);

// The numbered files of a gallery folder, in number order: a ".png" hides a
// ".jpg" of the same number; the scan gives up after a run of missing numbers.
std::vector<qv::Path> NumberedFiles(const qv::Path& folder, const std::string& prefix);

// The custom elements of the folder by name; read gives a file's bytes.
std::vector<AssetsPage::CustomElement>
ListCustomElements(const qv::Path& folder, const std::function<std::vector<uint8_t>(const qv::Path&)>& read,
                   const std::function<void(int done, int total)>& progress);

// The index of the library; size gives a file's picture size, by its kind
// when byKind, else by its raster header.
QByteArray IndexText(const IndexPlaces& places, const std::function<QSize(const qv::Path&, bool byKind)>& size);
// A file's picture size as the index states it.
QSize PictureSizeOf(const qv::Path& file, const std::vector<uint8_t>& bytes, bool byKind);

// A custom SVG element's card picture, drawn to fit the thumbnail box; null
// when the document is not valid SVG.
QImage SvgCardPicture(const std::vector<uint8_t>& document);

} // namespace qv::designer::assets
