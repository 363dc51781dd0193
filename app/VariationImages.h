#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <QString>

#include "app/HistoryWriter.h"
#include "app/PictureCache.h"
#include "core/File.h"
#include "core/Path.h"
#include "core/String.h"

namespace qv::ai {
class GenerationSession;
}

namespace qv::designer {

// The pictures of the variation history: where the history file and the
// picture files live, and the cache of pictures read from those files. The
// history file never holds the pictures, so each variation's picture lies in
// a file of its own in the project's generated-interfaces folder.
class VariationImages {
public:
    // Called before each variation with (1-based number, count).
    using Progress = std::function<void(int done, int total)>;

    enum class LoadOutcome { NoHistory, Loaded, Unreadable };

    // What a save could not write; all empty when everything was written.
    struct SaveReport {
        bool historyWritten = true;
        // The picture folder that could not be created, when there were pictures to write.
        qv::Path unavailableFolder;
        std::vector<qv::String> unwrittenPictures;

        bool Complete() const;
        // The status-bar text of what failed; empty when nothing did.
        QString StatusText() const;
    };

    // The name as one element of a file name: trimmed, "Untitled" when that
    // is empty, each run of characters outside [A-Za-z0-9._-] made one "_".
    static qv::String FileStem(std::string_view name);
    // Beside the project file under its own stem; without a file, in the
    // working directory under the plug-in name.
    static qv::Path HistoryPath(const qv::Path& projectFile, std::string_view pluginName,
                                const qv::Path& workingDirectory);
    // [assets base]/UI Generation/[stem]DesigneUi, not created.
    static qv::Path FolderFor(const qv::Path& assetsBase, std::string_view pluginName);
    // The same folder, created with its parents; empty when it cannot be.
    static qv::Path EnsureFolder(const qv::Path& assetsBase, std::string_view pluginName);
    // "jpg" for bytes that begin FF D8 FF, "png" for anything else.
    static const char* Extension(const std::vector<uint8_t>& bytes);
    // Where a file is kept aside before it would be replaced: "<file name>.bak".
    static qv::Path KeptPath(const qv::Path& path);
    // [stem]-[id].[ext]
    static qv::String FileName(std::string_view stem, uint32_t id, const char* extension);
    // The size of a picture as the core decoder reads it, with its limits;
    // false when it does not decode.
    static bool PictureSize(const std::vector<uint8_t>& bytes, int& width, int& height);

    // A variation's picture: the cached file's bytes, else the bytes the
    // session holds in memory, else empty.
    const std::vector<uint8_t>& Image(const qv::ai::GenerationSession& session, uint32_t id) const;
    // The cached bytes of a variation, or null.
    const std::vector<uint8_t>* Cached(uint32_t id) const;
    size_t CachedCount() const { return cache.size(); }
    // What the shared picture cache says of a variation's picture. It is
    // kept with a cached file's bytes, so that a refresh of the views looks
    // up only the pictures read since the last one.
    PictureCache::Facts Facts(const qv::ai::GenerationSession& session, uint32_t id) const;

    // Counts the picture files read, so that tests and benchmarks can see
    // how often a file was read.
    struct Counters {
        uint64_t reads = 0;
    };
    const Counters& Count() const { return counters; }

    // Runs on this thread with the whole report of a save whose history
    // could not be written.
    using HistoryFailed = std::function<void(const SaveReport&)>;

    // Writes the history, then every variation's picture that is not already
    // in its file. An existing history other than the one last read or
    // written here is kept as "<file name>.bak" first, and so is an existing
    // picture file whose bytes differ, so a history the session never read
    // is never overwritten.
    SaveReport Save(const qv::ai::GenerationSession& session, const qv::Path& historyPath,
                    const qv::Path& assetsBase, std::string_view pluginName);
    // The same, with the history written on a thread of its own: the report
    // covers the pictures, and failed hears of the history's write.
    SaveReport SaveInBackground(const qv::ai::GenerationSession& session, const qv::Path& historyPath,
                                const qv::Path& assetsBase, std::string_view pluginName,
                                HistoryFailed failed);
    // Returns once the history handed to the background is on disk, or has
    // failed and said so.
    void WaitForHistory();
    // Runs on the writing thread before each history write.
    void SetBeforeHistoryWrite(HistoryWriter::BeforeWrite hook);
    // Forgets the pictures and the history of the previous session, once its
    // history is written.
    void Reset();

    // Replaces the session's variations by the history file's. The cache is
    // emptied in every case, so it never holds another session's pictures.
    // A history that cannot be read is kept aside at once, before anything
    // (another program finishing its write, the next save) can replace it.
    LoadOutcome Load(qv::ai::GenerationSession& session, const qv::Path& historyPath);

    // Refills the cache from the picture files ("png" first, then "jpg";
    // a "png" that exists hides the "jpg"); a file with the path, size and
    // modification time it had when read is not read again. After the
    // project moved to another folder or name, or when its folder cannot be
    // created, the pictures still held are kept, so the next save writes
    // them into the new folder.
    void Reload(const qv::ai::GenerationSession& session, const qv::Path& assetsBase,
                std::string_view pluginName, const Progress& progress = {});

private:
    struct Written {
        qv::Path file;
        uint64_t size = 0;
    };
    // A picture file as it was when it was read.
    struct Stamp {
        qv::Path file;
        qv::FileStamp version;

        bool operator==(const Stamp&) const = default;
    };

    SaveReport SavePictures(const qv::ai::GenerationSession& session, const qv::Path& assetsBase,
                            std::string_view pluginName);
    HistoryWriter& Writer();
    bool WritePicture(uint32_t id, const qv::Path& folder, const qv::String& stem,
                      const std::vector<uint8_t>& bytes);

    std::unordered_map<uint32_t, std::vector<uint8_t>> cache;
    std::unordered_map<uint32_t, Stamp> stamps;
    // The facts of the cached bytes, dropped with them.
    mutable std::unordered_map<uint32_t, PictureCache::Facts> facts;
    // The folder the cache was filled from; empty after a load.
    qv::Path cacheFolder;
    // The file known to hold each variation's picture, so that the saves
    // after every setup edit neither read back nor rewrite what is already
    // there.
    std::unordered_map<uint32_t, Written> written;
    // Made at the first use; it keeps the history file last read or written.
    std::unique_ptr<HistoryWriter> writer;
    Counters counters;
};

} // namespace qv::designer
