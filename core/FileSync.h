#pragma once

#include <string_view>

#include "core/Path.h"
#include "core/Result.h"

namespace qv {

// The call that flushes an open file, or a folder's entries, to storage
// (fsync): the atomic write makes it on the temporary file before the rename
// and on the folder after it. Tests install their own to watch that order or
// to make a flush fail; null puts the system's back. Returns the one before.
using FileSyncFunction = int (*)(int descriptor);
FileSyncFunction SetFileSyncForTesting(FileSyncFunction sync);

// The flushes the atomic write makes, for the writes that share them
// (WriteBatch): an open file's bytes, and a folder's entries, where a folder
// that cannot be opened or flushed is no failure.
int FlushToStorage(int descriptor);
Result<void, Error> FlushFolderToStorage(const Path& folder);

// The sibling an atomic write fills before renaming it over `target`: the
// process id and the writer's `serial` keep two writers off one name.
Path TemporarySibling(const Path& target, std::string_view serial);

} // namespace qv
