/*
 * Keeps a session's pictures as files in a folder named after the plug-in, and its history in a
 * file of its own through a HistoryWriter. Saving writes the pictures and hands the writer a
 * snapshot, while Load reads the history and Reload then fills the cache from the folder. A cached
 * picture takes precedence over the one in the session, so a file changed on disk is what the user
 * sees. The maps for bytes, facts, stamps and written files are all keyed by variation id and must
 * be changed together.
 */
#include "app/VariationImages.h"

#include <QRegularExpression>
#include <QStringList>

#include "ai/AiPipeline.h"
#include "ai/GenerationSession.h"
#include "app/QtConvert.h"
#include "core/File.h"
#include "core/gfx/Canvas.h"

namespace qv::designer {

namespace {

constexpr const char* kHistorySuffix = ".aigen";
// Part of the folder names on disk, so with another spelling the pictures already saved would no
// longer be found.
constexpr const char* kFolderSuffix = "DesigneUi";
constexpr const char* kKeptSuffix = ".bak";
// The order in which Reload looks for a picture: the first file that exists wins.
constexpr const char* kExtensions[] = {"png", "jpg"};

// A regular file at path whose bytes differ from bytes is renamed to
// "<file name>.bak" (replacing an older one). False when something is in the
// way that cannot be moved, or is not a file.
bool MoveAsideIfDifferent(const qv::Path& path, const std::vector<uint8_t>& bytes, bool& identical) {
    identical = false;
    auto info = qv::File::Info(path);
    // True without identical means that the path is free to write. A failed lookup counts as free
    // as well, and the write that follows then reports the trouble.
    if (!info.ok || !info.value.exists) return true;
    if (info.value.kind != 1) return false;
    // The contents are read only when the sizes agree. A file that cannot be read is treated as
    // different and moved aside.
    if (info.value.size == bytes.size()) {
        auto existing = qv::File::ReadAllBytes(path);
        if (existing.ok && existing.value == bytes) {
            identical = true;
            return true;
        }
    }
    return qv::File::Rename(path, VariationImages::KeptPath(path)).ok;
}

} // namespace

// The suffix goes behind the full name: "Lead-7.png" becomes "Lead-7.png.bak", so the kept copies
// of a png and a jpg do not collide.
qv::Path VariationImages::KeptPath(const qv::Path& path) {
    return qv::Path(path.Text() + kKeptSuffix);
}

bool VariationImages::SaveReport::Complete() const {
    return historyWritten && unavailableFolder.Text().empty() && unwrittenPictures.empty();
}

// Joins the failures into one line, such as "Could not save variation history; Could not save
// variation image Lead-7.png". The text is empty when nothing failed.
QString VariationImages::SaveReport::StatusText() const {
    QStringList parts;
    if (!historyWritten) parts << QStringLiteral("Could not save variation history");
    if (!unavailableFolder.Text().empty())
        parts
            << QStringLiteral("Could not create the variation image folder %1").arg(ToQt(unavailableFolder));
    if (unwrittenPictures.size() == 1) {
        parts << QStringLiteral("Could not save variation image %1").arg(ToQt(unwrittenPictures.front()));
    } else if (!unwrittenPictures.empty()) {
        QStringList names;
        for (const qv::String& name : unwrittenPictures) names << ToQt(name);
        parts << QStringLiteral("Could not save variation images %1").arg(names.join(QStringLiteral(", ")));
    }
    return parts.join(QStringLiteral("; "));
}

// Makes a name usable as a file name: " My Synth! 2 " becomes "My_Synth_2", each run of other
// characters turning into one underscore. Letters outside ASCII are replaced too, so different
// names can share a stem.
qv::String VariationImages::FileStem(std::string_view name) {
    QString stem = ToQt(std::string(name)).trimmed();
    if (stem.isEmpty()) stem = QStringLiteral("Untitled");
    static const QRegularExpression kOutside(QStringLiteral("[^A-Za-z0-9._-]+"));
    stem.replace(kOutside, QStringLiteral("_"));
    return ToQv(stem);
}

qv::Path VariationImages::HistoryPath(const qv::Path& projectFile, std::string_view pluginName,
                                      const qv::Path& workingDirectory) {
    // A saved project's history lies beside its file and takes that file's stem, so renaming the
    // plug-in does not move it. Without a project file the plug-in name and the working directory
    // stand in.
    if (!projectFile.Text().empty())
        return qv::Path(projectFile.Parent()).Child(FileStem(projectFile.Stem()) + kHistorySuffix);
    return workingDirectory.Child(FileStem(pluginName) + kHistorySuffix);
}

qv::Path VariationImages::FolderFor(const qv::Path& assetsBase, std::string_view pluginName) {
    return assetsBase.Child("UI Generation").Child(FileStem(pluginName) + kFolderSuffix);
}

// An empty path means that the folder could not be made; callers test for that before they use it.
qv::Path VariationImages::EnsureFolder(const qv::Path& assetsBase, std::string_view pluginName) {
    const qv::Path folder = FolderFor(assetsBase, pluginName);
    if (!qv::File::CreateDirectories(folder).ok) return {};
    return folder;
}

// Only the three bytes that open a JPEG are recognised. Everything else, empty data included, is
// named "png".
const char* VariationImages::Extension(const std::vector<uint8_t>& bytes) {
    const bool jpeg = bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
    return jpeg ? "jpg" : "png";
}

qv::String VariationImages::FileName(std::string_view stem, uint32_t id, const char* extension) {
    return qv::String(std::string(stem) + "-" + std::to_string(id) + "." + extension);
}

// The width and height are written only on success; on false the caller's values stay as they
// were.
bool VariationImages::PictureSize(const std::vector<uint8_t>& bytes, int& width, int& height) {
    if (bytes.empty()) return false;
    qv::gfx::Image decoded;
    if (!qv::gfx::Image::DecodePng(bytes.data(), bytes.size(), decoded)) return false;
    if (decoded.width <= 0 || decoded.height <= 0) return false;
    width = decoded.width;
    height = decoded.height;
    return true;
}

const std::vector<uint8_t>& VariationImages::Image(const qv::ai::GenerationSession& session,
                                                   uint32_t id) const {
    // Gives the returned reference something lasting to point to when the id is unknown. Other
    // results point into the cache or the session and hold only until those change.
    static const std::vector<uint8_t> kNone;
    if (const std::vector<uint8_t>* cached = Cached(id)) return *cached;
    if (const qv::ai::Variation* variation = session.Find(id)) return variation->png;
    return kNone;
}

const std::vector<uint8_t>* VariationImages::Cached(uint32_t id) const {
    auto it = cache.find(id);
    return it == cache.end() ? nullptr : &it->second;
}

PictureCache::Facts VariationImages::Facts(const qv::ai::GenerationSession& session, uint32_t id) const {
    const std::vector<uint8_t>* cached = Cached(id);
    if (!cached) return PictureCache::Shared().FactsOf(Image(session, id));
    // Facts about a cached picture are worked out on the first request and then kept by id.
    // Whoever replaces the bytes in the cache must drop this entry too, as Reset and Reload do.
    auto [it, added] = facts.try_emplace(id);
    if (added) it->second = PictureCache::Shared().FactsOf(*cached);
    return it->second;
}

HistoryWriter& VariationImages::Writer() {
    // Made on first need. Waiting and resetting test the pointer instead, so they do not create a
    // writer just to find it idle.
    if (!writer) writer = std::make_unique<HistoryWriter>();
    return *writer;
}

VariationImages::SaveReport VariationImages::Save(const qv::ai::GenerationSession& session,
                                                  const qv::Path& historyPath, const qv::Path& assetsBase,
                                                  std::string_view pluginName) {
    // Handed over first, so the history can be written while this thread saves the pictures. No
    // failure callback is needed, since Wait below gives the result.
    Writer().Write(historyPath, session.SharedSnapshot(), {});
    SaveReport report = SavePictures(session, assetsBase, pluginName);
    report.historyWritten = Writer().Wait();
    return report;
}

VariationImages::SaveReport VariationImages::SaveInBackground(const qv::ai::GenerationSession& session,
                                                              const qv::Path& historyPath,
                                                              const qv::Path& assetsBase,
                                                              std::string_view pluginName,
                                                              HistoryFailed failed) {
    // Copied here, each variation once: the session is the GUI thread's; the
    // document, its dump and the flush are the writer's.
    std::vector<std::shared_ptr<const qv::ai::Variation>> variations = session.SharedSnapshot();
    // The pictures are finished before the history is handed over, so their outcome is known when
    // the callback is built.
    SaveReport report = SavePictures(session, assetsBase, pluginName);
    // The callback holds its own copy of the report, so a later history failure is told together
    // with the picture failures. The report returned below cannot include that failure yet.
    Writer().Write(historyPath, std::move(variations), [report, failed = std::move(failed)] {
        SaveReport whole = report;
        whole.historyWritten = false;
        if (failed) failed(whole);
    });
    return report;
}

void VariationImages::WaitForHistory() {
    if (writer) writer->Wait();
}

void VariationImages::SetBeforeHistoryWrite(HistoryWriter::BeforeWrite hook) {
    Writer().SetBeforeWrite(std::move(hook));
}

void VariationImages::Reset() {
    // Comes first, so that no write of the old history is still running when the state it belongs
    // to is dropped.
    WaitForHistory();
    // Another history may use the same ids, and an entry left in one of these maps would then be
    // taken for the new variation's.
    cache.clear();
    facts.clear();
    stamps.clear();
    written.clear();
    cacheFolder = {};
    if (writer) writer->Know({});
}

VariationImages::SaveReport VariationImages::SavePictures(const qv::ai::GenerationSession& session,
                                                          const qv::Path& assetsBase,
                                                          std::string_view pluginName) {
    SaveReport report;
    bool anyPicture = false;
    // A first pass that does not touch the disk: a session without pictures must not leave an
    // empty folder behind.
    for (const qv::ai::Variation& variation : session.Variations())
        anyPicture = anyPicture || !Image(session, variation.id).empty();
    if (!anyPicture) return report;

    const qv::Path folder = EnsureFolder(assetsBase, pluginName);
    if (folder.Text().empty()) {
        // The path is built again because the failed call returned an empty one, and the status
        // text has to name the folder.
        report.unavailableFolder = FolderFor(assetsBase, pluginName);
        return report;
    }
    const qv::String stem = FileStem(pluginName);
    for (const qv::ai::Variation& variation : session.Variations()) {
        const std::vector<uint8_t>& bytes = Image(session, variation.id);
        if (bytes.empty()) continue;
        // One failure does not stop the rest; each picture that could not be written is listed by
        // its file name.
        if (!WritePicture(variation.id, folder, stem, bytes))
            report.unwrittenPictures.push_back(FileName(stem, variation.id, Extension(bytes)));
    }
    return report;
}

bool VariationImages::WritePicture(uint32_t id, const qv::Path& folder, const qv::String& stem,
                                   const std::vector<uint8_t>& bytes) {
    const char* extension = Extension(bytes);
    const qv::Path path = folder.Child(FileName(stem, id, extension));
    // A file that was written or read for this id and still has the same path and size is left
    // alone, without reading it. This keeps repeated saves cheap. A missing file or another size
    // leads to the full check below.
    if (auto known = written.find(id); known != written.end() && known->second.file == path) {
        auto stamp = qv::File::Stamp(path);
        if (stamp.ok && stamp.value.size == known->second.size) return true;
    }

    bool identical = false;
    if (!MoveAsideIfDifferent(path, bytes, identical)) return false;
    // A "png" of the same id hides a "jpg" when the pictures are read back.
    if (std::string_view(extension) == "jpg") {
        // Not looked at afterwards: a png with the same bytes may stay, since reading it back
        // gives the same picture.
        bool sameAsPng = false;
        if (!MoveAsideIfDifferent(folder.Child(FileName(stem, id, "png")), bytes, sameAsPng)) return false;
    }
    if (!identical) {
        // Through a sibling file: a write cut short (a full disk) must not
        // leave a part of the picture that a reload would take for the whole.
        const std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        if (!qv::File::WriteAllTextAtomicallyWithin(folder, path, data).ok) return false;
    }
    // Recorded for an identical file as well, so the next save can take the short way above.
    written[id] = Written{path, bytes.size()};
    return true;
}

VariationImages::LoadOutcome VariationImages::Load(qv::ai::GenerationSession& session,
                                                   const qv::Path& historyPath) {
    // A write still under way would change the file being read.
    Reset();
    if (!qv::File::Exists(historyPath)) return LoadOutcome::NoHistory;
    // The unreadable file is moved aside so that the next save does not write over it. The result
    // is the same whether or not the rename works.
    if (!session.Load(historyPath).ok) {
        (void)qv::File::Rename(historyPath, KeptPath(historyPath));
        return LoadOutcome::Unreadable;
    }
    Writer().Know(historyPath);
    return LoadOutcome::Loaded;
}

void VariationImages::Reload(const qv::ai::GenerationSession& session, const qv::Path& assetsBase,
                             std::string_view pluginName, const Progress& progress) {
    // Brings the cache in line with the folder. Each variation keeps the bytes already held when
    // its file is unchanged, gets them from disk when it is not, and otherwise has no entry, so
    // that Image falls back on the session.
    const qv::Path folder = EnsureFolder(assetsBase, pluginName);
    // A project that can no longer reach its folder keeps what it has.
    if (folder.Text().empty() && !cache.empty()) return;
    // False on the first load, when no folder was known yet.
    const bool moved = !cacheFolder.Text().empty() && !(cacheFolder == folder);

    // The old maps are emptied into locals and only what is still wanted is carried back, so
    // pictures of variations that are gone disappear with these locals.
    std::unordered_map<uint32_t, std::vector<uint8_t>> previous;
    previous.swap(cache);
    std::unordered_map<uint32_t, PictureCache::Facts> previousFacts;
    previousFacts.swap(facts);
    std::unordered_map<uint32_t, Stamp> previousStamps;
    previousStamps.swap(stamps);
    cacheFolder = folder;
    if (folder.Text().empty()) return;

    const qv::String stem = FileStem(pluginName);
    const auto& variations = session.Variations();
    const int count = static_cast<int>(variations.size());
    for (int i = 0; i < count; ++i) {
        if (progress) progress(i + 1, count);
        const uint32_t id = variations[static_cast<size_t>(i)].id;
        // A hand-edited history may list an id twice; its file is one.
        if (cache.count(id) != 0) continue;
        auto kept = previous.find(id);
        // The bytes held stay, and what is known of them with them.
        const auto keep = [&] {
            cache[id] = std::move(kept->second);
            if (auto seen = previousFacts.find(id); seen != previousFacts.end()) facts[id] = seen->second;
        };
        // After a change of folder the new one may not hold the pictures yet, so those in memory
        // are kept without looking there. They get no stamp, and the next reload therefore checks
        // the files.
        if (moved && kept != previous.end()) {
            keep();
            continue;
        }
        for (const char* extension : kExtensions) {
            const qv::Path path = folder.Child(FileName(stem, id, extension));
            // Taken before the file is read, so a change during the read shows up as a different
            // stamp next time and the file is read again.
            auto stamp = qv::File::Stamp(path);
            if (!stamp.ok) {
                // A missing png leads on to the jpg. A file that exists but gives no stamp ends
                // the search, and the session's own picture is shown.
                if (!qv::File::Exists(path)) continue;
                break;
            }
            // Every click reloads the whole history; a file as it was read
            // before is not read again.
            const Stamp read{path, stamp.value};
            // The path is part of the comparison, so a jpg that takes the place of a png is read
            // even if size and time agree.
            if (auto known = previousStamps.find(id);
                kept != previous.end() && known != previousStamps.end() && known->second == read) {
                keep();
                stamps[id] = read;
                break;
            }
            auto bytes = qv::File::ReadAllBytes(path);
            ++counters.reads;
            // An empty or unreadable file adds no entry, and the jpg is not tried in its place.
            if (bytes.ok && !bytes.value.empty()) {
                // The size has to be noted before the next line moves the bytes away. With this
                // entry the next save knows that the file is already there. No facts are carried
                // over, so they are worked out from the new bytes.
                written[id] = Written{path, bytes.value.size()};
                cache[id] = std::move(bytes.value);
                stamps[id] = read;
            }
            break;
        }
    }
}

} // namespace qv::designer
