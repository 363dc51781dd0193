#include "export/ExportGenerators.h"

namespace qv::exporting {

// Stand-in until the build guide lands.
String ReadmeBuildMd(const ExportRequest&) {
    return "<!-- build guide: written by a later step -->\n";
}

} // namespace qv::exporting
