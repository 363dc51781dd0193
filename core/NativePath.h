#pragma once

#include <filesystem>

#include "core/Path.h"

namespace qv {

// Path texts are UTF-8; the file system gets them in its own encoding.
std::filesystem::path NativePath(const Path& path);
Path FromNativePath(const std::filesystem::path& path);

} // namespace qv
