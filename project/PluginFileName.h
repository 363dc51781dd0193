#pragma once

#include <string_view>

#include "core/String.h"

namespace qv::plugin {

// The plug-in name as one element of a file name: trimmed, leading dots
// dropped (with the blanks between them), each of the nine characters that
// some file system refuses (\ / : * ? " < > |) and each control character
// replaced by "_", and "Untitled" for a name that is then empty (all dots or
// all blanks), so no name can reach outside the folder it is placed in or
// name a hidden file.
String FileNameElement(std::string_view name);

} // namespace qv::plugin
