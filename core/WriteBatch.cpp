#include "core/WriteBatch.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "core/File.h"
#include "core/FileSync.h"
#include "core/NativePath.h"

#ifdef _WIN32
#include <io.h>
#endif

namespace qv {
namespace fs = std::filesystem;

WriteBatch::~WriteBatch() {
    WaitForFlushes();
    for (const auto& p : pending_) File::Remove(p->temporary);
}

Result<void, Error> WriteBatch::Add(const Path& path, std::string_view text) {
    auto resolved = File::SaveTarget(path);
    if (!resolved.ok) return std::move(resolved.error);
    // A folder where the file should go would fail the rename only at the
    // commit; it fails here as it would there, before anything else is done.
    if (File::IsDirectory(resolved.value)) {
        const std::error_code error = std::make_error_code(std::errc::is_a_directory);
        return Error{"rename: " + error.message(), error.value()};
    }
    static std::atomic<uint64_t> counter{0};
    auto p = std::make_unique<Pending>();
    p->target = resolved.value;
    // Appended rather than `"b" + ...`, which g++ 12 warns about wrongly at -O2.
    std::string tag(1, 'b');
    tag += std::to_string(counter.fetch_add(1));
    p->temporary = TemporarySibling(p->target, tag);
#ifdef _WIN32
    p->file = _wfopen(NativePath(p->temporary).c_str(), L"wbx");
#else
    p->file = std::fopen(NativePath(p->temporary).c_str(), "wbx");
#endif
    if (!p->file) return Error{"cannot open for write", 1};
    const bool written = text.empty() || std::fwrite(text.data(), 1, text.size(), p->file) == text.size();
    if (!written || std::fflush(p->file) != 0) {
        std::fclose(p->file);
        File::Remove(p->temporary);
        return Error{"write error", 3};
    }
    Pending& added = *p;
    pending_.push_back(std::move(p));
    try {
        added.flusher = std::thread([this, &added] { Flush(added); });
    } catch (const std::system_error&) {
        Flush(added);
    }
    return {};
}

void WriteBatch::Flush(Pending& p) {
#ifdef _WIN32
    const int descriptor = _fileno(p.file);
#else
    const int descriptor = fileno(p.file);
#endif
    p.flushed = FlushToStorage(descriptor) == 0;
    // A failure that shows only at the close counts too.
    p.flushed = std::fclose(p.file) == 0 && p.flushed;
    p.file = nullptr;
}

void WriteBatch::WaitForFlushes() {
    for (const auto& p : pending_)
        if (p->flusher.joinable()) p->flusher.join();
}

Result<void, Error> WriteBatch::Commit() {
    // Every temporary is on storage before any rename, so that a power loss
    // leaves the old file or the new one, never an empty one under the old
    // name.
    WaitForFlushes();
    std::vector<std::unique_ptr<Pending>> pending = std::move(pending_);
    pending_.clear();

    Result<void, Error> first;
    std::vector<Path> folders;
    for (const auto& p : pending) {
        // As with one save after the other, a failed write leaves the files
        // after it untouched.
        if (!first.ok || !p->flushed) {
            File::Remove(p->temporary);
            if (first.ok) first = Error{"write error", 3};
            continue;
        }
        // The new file keeps the permissions the old one had.
        std::error_code error;
        const fs::file_status previous = fs::status(NativePath(p->target), error);
        if (!error && fs::is_regular_file(previous))
            fs::permissions(NativePath(p->temporary), previous.permissions(), error);
        auto renamed = File::Rename(p->temporary, p->target);
        if (!renamed.ok) {
            File::Remove(p->temporary);
            if (first.ok) first = std::move(renamed.error);
            continue;
        }
        const Path folder(p->target.Parent());
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
    }

    // Flushes issued at once share the file system's journal commits instead
    // of waiting for one each.
    std::vector<Result<void, Error>> synced(folders.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < folders.size(); ++i) {
        auto flush = [&synced, &folders, i] { synced[i] = FlushFolderToStorage(folders[i]); };
        try {
            threads.emplace_back(flush);
        } catch (const std::system_error&) {
            flush();
        }
    }
    for (std::thread& thread : threads) thread.join();
    for (auto& s : synced)
        if (!s.ok && first.ok) first = std::move(s.error);
    return first;
}

} // namespace qv
