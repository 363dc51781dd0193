#pragma once

#include <string_view>

namespace qv::exporting {

// The entry source's template: the section files of export/template joined in
// their listed order, built into the program by export/CMakeLists.txt.
std::string_view PluginEntryTemplate();

} // namespace qv::exporting
