// Exports a project file (its "qvu" member the interface tree) into a folder
// with the CLAP include folder given, so the CTest steps can build the result
// with the real plug-in helper module.

#include <cstdio>

#include "core/File.h"
#include "core/Json.h"
#include "export/ExportBundle.h"
#include "project/Project.h"
#include "tests/export/ProjectFileRequest.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <project.qvproj> <output folder> <CLAP include folder>\n", argv[0]);
        return 2;
    }
    qv::ExportRequest request;
    if (!qv::test::ReadProjectFileRequest(argv[1], request)) return 1;
    request.outputDir = argv[2];
    request.clapIncludeDir = argv[3];
    auto exported = qv::ExportBundle::Export(request);
    if (!exported.ok) {
        std::fprintf(stderr, "error: export: %s\n", exported.error.message.c_str());
        return 1;
    }
    if (exported.value.clapHeadersDir.empty()) {
        std::fprintf(stderr, "error: export found no plug-in helper beside %s\n", argv[3]);
        return 1;
    }
    return 0;
}
