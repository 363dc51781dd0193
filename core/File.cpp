#include "core/File.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <system_error>

#include "core/FileSync.h"
#include "core/NativePath.h"

#ifdef _WIN32
#include <io.h>
#include <process.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace qv {
namespace fs = std::filesystem;

namespace {

Error MakeError(const char* operation, const std::error_code& error) {
    qv::String message = operation;
    message += ": ";
    message += error.message();
    return Error{std::move(message), error.value()};
}

fs::path Native(const Path& path) { return NativePath(path); }

qv::String Utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return qv::String(reinterpret_cast<const char*>(text.data()), text.size());
}

Path FromNative(const fs::path& path) {
    return Path(Utf8(path));
}

// The system's remove reports a path below a regular file ("file/x") as "not
// a directory" rather than as missing, yet that path does not exist either.
bool DidNotExist(const Path& path, const std::error_code& error) {
    return error == std::errc::not_a_directory && !File::Exists(path);
}

std::FILE* Open(const Path& path, bool write) {
#ifdef _WIN32
    return _wfopen(Native(path).c_str(), write ? L"wb" : L"rb");
#else
    return std::fopen(path.Text().c_str(), write ? "wb" : "rb");
#endif
}

// Reads the whole stream; false on a read failure.
template <typename Buffer>
bool ReadAll(std::FILE* file, Buffer& out) {
    char chunk[65536];
    for (;;) {
        const size_t got = std::fread(chunk, 1, sizeof chunk, file);
        out.insert(out.end(), chunk, chunk + got);
        if (got < sizeof chunk) return !std::ferror(file);
    }
}

template <typename Buffer>
Result<Buffer, Error> ReadWhole(const Path& path) {
    std::FILE* file = Open(path, false);
    if (!file) return Error{"cannot open for read", 1};
    Buffer content;
    const bool read = ReadAll(file, content);
    std::fclose(file);
    if (!read) return Error{"read error", 3};
    return content;
}

std::atomic<FileSyncFunction> syncOverride{nullptr};

int Sync(int descriptor) {
    if (const FileSyncFunction sync = syncOverride.load()) return sync(descriptor);
#ifdef _WIN32
    return _commit(descriptor);
#else
    return ::fsync(descriptor);
#endif
}

// With `durable`, the bytes are on storage, not only in the system's cache,
// when this returns; a rename over the old file may follow safely.
Result<void, Error> WriteWhole(const Path& path, const void* data, size_t size, bool durable = false) {
    std::FILE* file = Open(path, true);
    if (!file) return Error{"cannot open for write", 1};
    bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    if (written && durable) {
#ifdef _WIN32
        const int descriptor = _fileno(file);
#else
        const int descriptor = fileno(file);
#endif
        written = std::fflush(file) == 0 && Sync(descriptor) == 0;
    }
    // Buffered bytes reach the disk only at the close, which can fail too
    // (a full disk, a quota).
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) return Error{"write error", 3};
    return {};
}

// A rename lasts a power loss only once the folder's entries are on storage
// too. A folder that cannot be opened for that (no read permission) keeps the
// rename as the system has it; a file system that cannot flush folders
// (EINVAL, ENOTSUP) is no failure either.
Result<void, Error> SyncFolder([[maybe_unused]] const fs::path& folder) {
#ifndef _WIN32
    const fs::path name = folder.empty() ? fs::path(".") : folder;
    const int descriptor = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return {};
    const int synced = Sync(descriptor);
    const int error = errno;
    ::close(descriptor);
    if (synced != 0 && error != EINVAL && error != ENOTSUP) return Error{"write error", 3};
#endif
    return {};
}

// The file a save through `path` writes: a chain of symbolic links is
// followed to its end, which need not exist yet, so that a dangling link
// gets the file it names and stays a link.
Result<Path, Error> FinalTarget(const Path& path) {
    constexpr int kMaxLinks = 40;
    fs::path current = Native(path);
    for (int links = 0; links < kMaxLinks; ++links) {
        std::error_code error;
        if (!fs::is_symlink(current, error)) return FromNative(current);
        const fs::path next = fs::read_symlink(current, error);
        if (error) return MakeError("read_symlink", error);
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    return MakeError("read_symlink", std::make_error_code(std::errc::too_many_symbolic_link_levels));
}

long ProcessId() {
#ifdef _WIN32
    return static_cast<long>(_getpid());
#else
    return static_cast<long>(getpid());
#endif
}

} // namespace

fs::path NativePath(const Path& path) {
    const qv::String& text = path.Text();
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

Path FromNativePath(const fs::path& path) {
    return FromNative(path);
}

Path TemporarySibling(const Path& target, std::string_view serial) {
    return target.WithFilename(target.Filename() + ".tmp-" + std::to_string(ProcessId()) + "-" + qv::String(serial));
}

bool File::Exists(const Path& path) {
    std::error_code error;
    const auto status = fs::status(Native(path), error);
    return !error && fs::exists(status);
}

bool File::IsDirectory(const Path& path) {
    std::error_code error;
    const auto status = fs::status(Native(path), error);
    return !error && fs::is_directory(status);
}

Result<FileInfo, Error> File::Info(const Path& path) {
    if (!Exists(path)) return Error{"path does not exist", 2};
    std::error_code error;
    const auto status = fs::status(Native(path), error);
    if (error) return MakeError("status", error);
    FileInfo info;
    info.path = path;
    info.exists = true;
    if (fs::is_regular_file(status)) {
        info.kind = 1;
        const auto size = fs::file_size(Native(path), error);
        if (error) return MakeError("file_size", error);
        info.size = size;
    } else {
        info.kind = fs::is_directory(status) ? 2 : 3;
    }
    return info;
}

Result<FileStamp, Error> File::Stamp(const Path& path) {
    std::error_code error;
    const auto native = Native(path);
    const auto modified = fs::last_write_time(native, error);
    if (error) return MakeError("last_write_time", error);
    // Fails for anything but a regular file.
    const auto size = fs::file_size(native, error);
    if (error) return MakeError("file_size", error);
    return FileStamp{size, static_cast<int64_t>(modified.time_since_epoch().count())};
}

Result<void, Error> File::CreateDirectories(const Path& path) {
    std::error_code error;
    fs::create_directories(Native(path), error);
    if (error) return MakeError("create_directories", error);
    return {};
}

Result<void, Error> File::Remove(const Path& path) {
    std::error_code error;
    fs::remove(Native(path), error);
    if (error && !DidNotExist(path, error)) return MakeError("remove", error);
    return {};
}

Result<void, Error> File::RemoveAll(const Path& path) {
    std::error_code error;
    fs::remove_all(Native(path), error);
    if (error && !DidNotExist(path, error)) return MakeError("remove_all", error);
    return {};
}

Result<void, Error> File::Copy(const Path& from, const Path& to) {
    // The system's copy puts a file that meets a folder inside it, one level
    // below where the caller asked for it.
    if (IsDirectory(to) && Exists(from) && !IsDirectory(from))
        return MakeError("copy", std::make_error_code(std::errc::is_a_directory));
    std::error_code error;
    fs::copy(Native(from), Native(to), fs::copy_options::overwrite_existing, error);
    if (error) return MakeError("copy", error);
    return {};
}

Result<void, Error> File::Rename(const Path& from, const Path& to) {
    std::error_code error;
    fs::rename(Native(from), Native(to), error);
    if (error) return MakeError("rename", error);
    return {};
}

Result<Path, Error> File::CurrentWorkingDirectory() {
    std::error_code error;
    const auto directory = fs::current_path(error);
    if (error) return MakeError("current_path", error);
    return FromNative(directory);
}

Result<void, Error> File::SetCurrentWorkingDirectory(const Path& directory) {
    std::error_code error;
    fs::current_path(Native(directory), error);
    if (error) return MakeError("current_path", error);
    return {};
}

Result<Path, Error> File::TempDirectory() {
    std::error_code error;
    const auto directory = fs::temp_directory_path(error);
    if (error) return MakeError("temp_directory_path", error);
    return FromNative(directory);
}

Result<std::vector<Path>, Error> File::ListDirectory(const Path& directory) {
    std::error_code error;
    fs::directory_iterator it(Native(directory), error);
    if (error) return MakeError("directory_iterator", error);
    qv::String prefix = directory.Text();
    if (!prefix.empty() && !Path::IsSep(prefix.back())) prefix.push_back('/');
    std::vector<Path> entries;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        entries.emplace_back(prefix + Utf8(it->path().filename()));
    }
    if (error) return MakeError("directory_iterator", error);
    return entries;
}

Result<qv::String, Error> File::ReadAllText(const Path& path) {
    return ReadWhole<qv::String>(path);
}

Result<std::vector<uint8_t>, Error> File::ReadAllBytes(const Path& path) {
    return ReadWhole<std::vector<uint8_t>>(path);
}

Result<void, Error> File::WriteAllText(const Path& path, std::string_view text) {
    return WriteWhole(path, text.data(), text.size());
}

Result<void, Error> File::WriteAllBytes(const Path& path, const std::vector<uint8_t>& bytes) {
    return WriteWhole(path, bytes.data(), bytes.size());
}

Result<void, Error> File::WriteAllTextAtomically(const Path& path, std::string_view text) {
    // A save through a symbolic link replaces the file it points to, not the
    // link itself.
    auto resolved = FinalTarget(path);
    if (!resolved.ok) return std::move(resolved.error);
    const Path& target = resolved.value;
    static std::atomic<uint64_t> counter{0};
    const Path temporary = TemporarySibling(target, std::to_string(counter.fetch_add(1)));
    // Flushed before the rename, so that a power loss leaves the old file or
    // the new one, never an empty one under the old name.
    auto written = WriteWhole(temporary, text.data(), text.size(), true);
    if (!written.ok) {
        // When it could not be opened nothing was created; whatever stands
        // under that name is not ours to remove.
        if (written.error.code != 1) Remove(temporary);
        return std::move(written.error);
    }
    // The new file keeps the permissions the old one had.
    std::error_code error;
    const fs::file_status previous = fs::status(Native(target), error);
    if (!error && fs::is_regular_file(previous)) fs::permissions(Native(temporary), previous.permissions(), error);
    auto renamed = Rename(temporary, target);
    if (!renamed.ok) {
        Remove(temporary);
        return std::move(renamed.error);
    }
    return SyncFolder(Native(target).parent_path());
}

namespace {

// Whether `inner` names `outer` or a path below it; both are made absolute,
// and the links of their existing part resolved, first.
bool LiesWithin(const fs::path& outer, const fs::path& inner) {
    std::error_code error;
    const fs::path base = fs::weakly_canonical(fs::absolute(outer, error), error);
    if (error) return false;
    const fs::path resolved = fs::weakly_canonical(fs::absolute(inner, error), error);
    if (error) return false;
    auto a = base.begin();
    auto b = resolved.begin();
    for (; a != base.end(); ++a, ++b) {
        if (a->empty() && std::next(a) == base.end()) break; // a final separator
        if (b == resolved.end() || *a != *b) return false;
    }
    return true;
}

} // namespace

Result<void, Error> File::KeepWithin(const Path& folder, const Path& path) {
    const fs::path file = Native(path);
    const fs::path parent = file.has_parent_path() ? file.parent_path() : fs::path(".");
    if (!LiesWithin(Native(folder), parent))
        return Error{"refused to write " + path.Text() + ": it lies outside " + folder.Text(), 1};
    std::error_code error;
    if (!fs::is_symlink(file, error)) return {};
    auto target = FinalTarget(path);
    if (target.ok && LiesWithin(Native(folder), Native(target.value))) return {};
    // A link out of the folder, or one that cannot be followed to its end.
    fs::remove(file, error);
    if (error) return MakeError("remove", error);
    return {};
}

bool File::LinkStaysWithin(const Path& root, const Path& link) {
    std::error_code error;
    const fs::path base = fs::weakly_canonical(Native(root), error);
    if (error) return false;
    const fs::path target = fs::canonical(Native(link), error);
    if (error) return false;
    const fs::path relative = target.lexically_relative(base);
    return !relative.empty() && *relative.begin() != "..";
}

Result<void, Error> File::WriteAllTextAtomicallyWithin(const Path& folder, const Path& path,
                                                       std::string_view text) {
    auto kept = KeepWithin(folder, path);
    if (!kept.ok) return kept;
    return WriteAllTextAtomically(path, text);
}

FileSyncFunction SetFileSyncForTesting(FileSyncFunction sync) {
    return syncOverride.exchange(sync);
}

Result<Path, Error> File::SaveTarget(const Path& path) {
    return FinalTarget(path);
}

int FlushToStorage(int descriptor) {
    return Sync(descriptor);
}

Result<void, Error> FlushFolderToStorage(const Path& folder) {
    return SyncFolder(Native(folder));
}

} // namespace qv
