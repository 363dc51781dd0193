#pragma once

namespace qv {

// The call that flushes an open file, or a folder's entries, to storage
// (fsync): the atomic write makes it on the temporary file before the rename
// and on the folder after it. Tests install their own to watch that order or
// to make a flush fail; null puts the system's back. Returns the one before.
using FileSyncFunction = int (*)(int descriptor);
FileSyncFunction SetFileSyncForTesting(FileSyncFunction sync);

} // namespace qv
