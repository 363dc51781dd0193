#pragma once

#include "core/Path.h"

namespace qv::designer {

// Copies the folder tree at `from` into `to`, creating `to` with its parents
// and overwriting files of the same name; other files in `to` stay. Links to
// folders are not descended into; a link whose target lies outside `from` is
// skipped, so a shared project's link copies nothing of this machine's own
// files; anything but folders and files is skipped.
// False at the first error; what was copied before it stays.
bool CopyTreeRecursive(const qv::Path& from, const qv::Path& to);

} // namespace qv::designer
