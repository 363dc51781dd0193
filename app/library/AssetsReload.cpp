/*
 * Gathers what the assets page shows after a reload: the two numbered galleries, the custom
 * elements and the index text, in that order. GatherAssets asks Versions for each file; a version
 * from this run or the last one is taken over when size and time agree, otherwise the file is
 * read. Gallery pictures are read one by one and then decoded together, custom ones are decoded as
 * they are read. The map of versions filled on the way is shared by these steps, so the index can
 * reuse what the cards have read. A superseded run returns early with a partial result.
 */
#include "app/library/AssetsReload.h"

#include <algorithm>

#include <QDateTime>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <QFileInfo>

#include "app/PictureDecoder.h"
#include "app/QtConvert.h"
#include "app/library/AssetsPageInternal.h"
#include "core/File.h"

namespace qv::designer::assets {

namespace {

// Five missing numbers in a row end the scan: after file 3, numbers 4 to 7 may be absent, but a
// missing 8 stops it and a file 9 is not found.
constexpr int kMissingRun = 5;
constexpr int kHighestNumber = 99999;

constexpr const char* kBackgroundsLabel = "Loading backgrounds...";
constexpr const char* kElementsLabel = "Loading UI elements...";
constexpr const char* kCustomLabel = "Loading custom UI elements...";

// Finds each file's version: the last reload's when its size and time are
// the same, else read (and for a card, decoded) again.
class Versions {
public:
    Versions(const ReloadInputs& inputs, ReloadResult& result) : inputs(inputs), result(result) {}

    // Null when the file cannot be read; wasRead tells whether it was.
    // A card's picture is decoded here, or, with toDecode, left for Decode.
    std::shared_ptr<const FileVersion> Of(const qv::Path& file, bool card, bool* wasRead = nullptr,
                                          std::vector<std::shared_ptr<FileVersion>>* toDecode = nullptr) {
        if (wasRead) *wasRead = false;
        const QString key = VersionKey(file);
        const QFileInfo info(key);
        if (!info.exists() || info.isDir()) return nullptr;
        const qint64 size = info.size();
        const qint64 modified = info.lastModified().toMSecsSinceEpoch();
        std::shared_ptr<const FileVersion> same;
        // This run's map comes first, so an unchanged file that both a card and the index need is
        // read only once.
        for (const VersionMap* map : {static_cast<const VersionMap*>(result.versions.get()), inputs.known.get()}) {
            if (!map) continue;
            auto found = map->constFind(key);
            if (found != map->cend() && (*found)->size == size && (*found)->modified == modified) {
                same = *found;
                break;
            }
        }
        // A version that was only measured has no bytes, which is enough for the index but not for
        // a card. An SVG or empty file never gets thumbnailMade, so for a card it goes on to the
        // copy below, still without a new read.
        if (same && (!card || (same->bytes && same->thumbnailMade))) {
            result.versions->insert(key, same);
            return same;
        }
        auto version = std::make_shared<FileVersion>();
        // Finished versions are shared and must not change, so a missing thumbnail is added to a
        // copy.
        if (same && same->bytes) {
            *version = *same;
        } else {
            auto bytes = qv::File::ReadAllBytes(file);
            if (!bytes.ok) return nullptr;
            if (wasRead) *wasRead = true;
            // Size and time were taken before the read, so a file written in between normally
            // looks changed to the next reload.
            version->size = size;
            version->modified = modified;
            version->headerSize = PictureSizeOf(file, bytes.value, false);
            version->pictureSize = PictureSizeOf(file, bytes.value, true);
            // Hashed before the bytes are moved away below. GatherAssets looks custom elements up
            // by this hash and the byte count, so both places must hash alike.
            version->cardHash = qHashBits(bytes.value.data(), bytes.value.size());
            if (card) version->bytes = std::make_shared<const std::vector<uint8_t>>(std::move(bytes.value));
        }
        if (card && !version->thumbnailMade && !IsSvgExtension(ToQt(file.Extension())) && !version->bytes->empty()) {
            if (toDecode) {
                // The map receives this same object below, so what Decode writes later is seen
                // there too.
                toDecode->push_back(version);
            } else {
                Decode(file, *version);
                result.fresh.push_back(version);
            }
        }
        result.versions->insert(key, version);
        return version;
    }

    // Any thread.
    void Decode(const qv::Path& file, FileVersion& version) const {
        // With a thread pool this may run on several threads at once, so the hook must allow that.
        if (inputs.decodeHook) inputs.decodeHook(file);
        const QImage picture = DecodePicture(*version.bytes);
        if (!picture.isNull()) {
            version.facts = {true, picture.width(), picture.height()};
            version.thumbnail = PictureCache::Fit(picture, QSize(kThumbnailWidth, kThumbnailHeight), false);
        }
        // Set even when decoding failed, so a broken picture is not tried again until its file
        // changes.
        version.thumbnailMade = true;
    }

private:
    const ReloadInputs& inputs;
    ReloadResult& result;
};

void Report(const ReloadInputs& inputs, int done, int total, const char* label) {
    // A total of 250 gives steps of 3: it reports 3, 6 and so on to 249, then 250 as the last.
    if (inputs.progress && ReportsProgress(done, total)) inputs.progress(done, total, label);
}

} // namespace

// Versions::Of also opens the file information by this text, so it must stay a usable path and not
// just a unique key.
QString VersionKey(const qv::Path& file) {
    return ToQt(file.ToString(qv::PathStyle::Generic));
}

std::vector<qv::Path> NumberedFiles(const qv::Path& folder, const std::string& prefix) {
    std::vector<qv::Path> found;
    int last = 0;
    for (int n = 1; n <= kHighestNumber; ++n) {
        const std::string name = prefix + std::to_string(n);
        qv::Path file = folder.Child(name + ".png");
        if (!qv::File::Exists(file)) file = folder.Child(name + ".jpg");
        if (qv::File::Exists(file)) {
            found.push_back(file);
            last = n;
        } else if (n >= last + kMissingRun) {
            break;
        }
    }
    return found;
}

ReloadResult GatherAssets(const ReloadInputs& inputs) {
    ReloadResult result;
    result.versions = std::make_shared<VersionMap>();
    Versions versions(inputs, result);
    const auto gallery = [&](const qv::Path& folder, const char* infix, const char* label,
                             std::vector<std::shared_ptr<const FileVersion>>& list) {
        if (folder.Text().empty()) return true;
        const std::vector<qv::Path> files = NumberedFiles(folder, inputs.places.stem + infix);
        const int total = int(files.size());
        std::vector<std::shared_ptr<FileVersion>> toDecode;
        std::vector<qv::Path> toDecodeFiles;
        for (int i = 0; i < total; ++i) {
            if (inputs.superseded()) return false;
            bool read = false;
            const size_t before = toDecode.size();
            auto version = versions.Of(files[size_t(i)], true, &read, &toDecode);
            // Of adds nothing for a picture taken over, an SVG, or an empty or unreadable file.
            // Comparing the length before and after keeps toDecode and toDecodeFiles in step,
            // index for index.
            if (toDecode.size() > before) toDecodeFiles.push_back(files[size_t(i)]);
            if (read) Report(inputs, i + 1, total, label);
            // Listed before it is decoded: the pointer leads to the object Decode fills in, so
            // cards keep their number order whichever picture finishes first.
            if (version && version->bytes && !version->bytes->empty()) list.push_back(std::move(version));
        }
        std::vector<size_t> order(toDecode.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        const auto decode = [&](size_t i) {
            if (!inputs.superseded()) versions.Decode(toDecodeFiles[i], *toDecode[i]);
        };
        if (inputs.decoders)
            QtConcurrent::blockingMap(inputs.decoders, order, decode);
        else
            std::for_each(order.begin(), order.end(), decode);
        // A run superseded while decoding may hold versions without a thumbnail, so none of them
        // reach fresh.
        if (inputs.superseded()) return false;
        result.fresh.insert(result.fresh.end(), toDecode.begin(), toDecode.end());
        return true;
    };
    if (!gallery(inputs.places.backgrounds, "-bg-", kBackgroundsLabel, result.backgrounds)) return result;
    if (!gallery(inputs.places.elements, "-el-", kElementsLabel, result.elements)) return result;
    if (!inputs.places.custom.Text().empty()) {
        // The elements are sorted after reading, so their versions are found
        // again by content.
        QHash<QPair<qint64, uint>, std::shared_ptr<const FileVersion>> byContent;
        result.custom = ListCustomElements(
            inputs.places.custom,
            [&](const qv::Path& file) {
                auto version = versions.Of(file, true);
                if (!version || !version->bytes) return std::vector<uint8_t>();
                // Files of equal content share one entry, which is enough because equal bytes give
                // equal thumbnails.
                byContent.insert({qint64(version->bytes->size()), version->cardHash}, version);
                return *version->bytes;
            },
            [&](int done, int total) { Report(inputs, done, total, kCustomLabel); });
        for (AssetsPage::CustomElement& element : result.custom) {
            if (inputs.superseded()) return result;
            if (element.isSvg) {
                element.thumbnail = SvgCardPicture(element.data);
                element.thumbnailReady = true;
                continue;
            }
            if (element.data.empty()) {
                element.thumbnailReady = true;
                continue;
            }
            const auto version =
                byContent.value({qint64(element.data.size()), qHashBits(element.data.data(), element.data.size())});
            if (version && version->thumbnailMade) {
                element.thumbnail = version->thumbnail;
                element.thumbnailReady = true;
            }
        }
    }
    if (inputs.superseded()) return result;
    // Files the cards have read come from the map; others are read, measured and kept without
    // their bytes. A missing or unreadable file counts as 0 x 0.
    result.indexText = IndexText(inputs.places, [&](const qv::Path& file, bool byKind) {
        auto version = versions.Of(file, false);
        if (!version) return QSize(0, 0);
        return byKind ? version->pictureSize : version->headerSize;
    });
    // Every earlier return leaves this false, which is how the caller can tell a partial result.
    result.complete = true;
    return result;
}

} // namespace qv::designer::assets
