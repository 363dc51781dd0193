#include "export/ExportGenerators.h"

namespace qv::exporting {

// Stand-ins until the asset scan and the assistant instructions land.
std::vector<String> SortedEntryNames(const std::filesystem::path&) {
    return {};
}

std::vector<String> ScanUiAssets(const Path&) {
    return {};
}

String AiInstructionsMd(const ExportRequest&, const std::vector<String>&) {
    return "<!-- assistant instructions: written by a later step -->\n";
}

} // namespace qv::exporting
