#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/Path.h"
#include "core/Result.h"
#include "core/String.h"

namespace qv {

struct FileInfo {
    Path path;
    int32_t kind = 0; // 1 regular file, 2 directory, 3 anything else
    uint64_t size = 0;
    bool exists = false;
};

// What tells one version of a file from another without reading it.
struct FileStamp {
    uint64_t size = 0;
    int64_t modified = 0; // in the file system clock's ticks

    bool operator==(const FileStamp&) const = default;
};

// File-system operations that report failures as values and never throw.
class File {
public:
    static bool Exists(const Path& path);
    static bool IsDirectory(const Path& path);
    static Result<FileInfo, Error> Info(const Path& path);
    // A regular file's size and modification time; an error for anything
    // else, or nothing at all, at path.
    static Result<FileStamp, Error> Stamp(const Path& path);

    static Result<void, Error> CreateDirectories(const Path& path);
    static Result<void, Error> Remove(const Path& path);
    static Result<void, Error> RemoveAll(const Path& path);
    // Copies one file onto `to`, replacing a file there; a folder at `to` is
    // an error, never a destination to copy into.
    static Result<void, Error> Copy(const Path& from, const Path& to);
    static Result<void, Error> Rename(const Path& from, const Path& to);

    static Result<Path, Error> CurrentWorkingDirectory();
    static Result<void, Error> SetCurrentWorkingDirectory(const Path& directory);
    static Result<Path, Error> TempDirectory();
    static Result<std::vector<Path>, Error> ListDirectory(const Path& directory);

    static Result<qv::String, Error> ReadAllText(const Path& path);
    static Result<std::vector<uint8_t>, Error> ReadAllBytes(const Path& path);
    static Result<void, Error> WriteAllText(const Path& path, std::string_view text);
    static Result<void, Error> WriteAllBytes(const Path& path, const std::vector<uint8_t>& bytes);

    // Writes a sibling temporary file, flushes it to storage and renames it
    // over the target, so a failure or a power loss leaves the old file as it
    // was. Through a symbolic link, even a dangling one, the link's target is
    // written and the link stays.
    static Result<void, Error> WriteAllTextAtomically(const Path& path, std::string_view text);
    // The file an atomic save through `path` writes.
    static Result<Path, Error> SaveTarget(const Path& path);

    // For a file the program writes on its own inside `folder` (a project's,
    // its asset library's, an export's), which may have come from someone
    // else: a symbolic link at `path` whose target lies outside `folder` is
    // removed, so that the write that follows makes a file of its own in its
    // place. A `path` whose own folder lies outside `folder` fails, naming it.
    static Result<void, Error> KeepWithin(const Path& folder, const Path& path);
    // Whether the symbolic link `link` leads, through all its links, to a
    // place inside `root`: the link of a shared folder may lead anywhere on
    // the machine of whoever shared it. One that cannot be followed does not.
    static bool LinkStaysWithin(const Path& root, const Path& link);
    // KeepWithin, then WriteAllTextAtomically.
    static Result<void, Error> WriteAllTextAtomicallyWithin(const Path& folder, const Path& path,
                                                            std::string_view text);
};

} // namespace qv
