// Writes the entry source of a project file (its "qvu" member the interface
// tree), so the CTest steps can compile and run what export produces.

#include <cstdio>

#include "core/File.h"
#include "core/Json.h"
#include "export/ExportGenerators.h"
#include "project/ExportValidation.h"
#include "project/Project.h"
#include "tests/export/ProjectFileRequest.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <project.qvproj> <PluginEntry.cpp>\n", argv[0]);
        return 2;
    }
    qv::ExportRequest request;
    if (!qv::test::ReadProjectFileRequest(argv[1], request)) return 1;
    qv::plugin::EnsureDerivedIds(request.project.description);
    const qv::Path out(argv[2]);
    auto folder = qv::File::CreateDirectories(qv::Path(out.Parent()));
    if (!folder.ok) {
        std::fprintf(stderr, "error: %s: %s\n", argv[2], folder.error.message.c_str());
        return 1;
    }
    auto written = qv::File::WriteAllText(out, qv::exporting::PluginEntrySource(request));
    if (!written.ok) {
        std::fprintf(stderr, "error: %s: %s\n", argv[2], written.error.message.c_str());
        return 1;
    }
    return 0;
}
