// Exports a project file (its "qvu" member the interface tree) into a folder
// with the CLAP include folder given, so the CTest steps can build the result
// with the real plug-in helper module.

#include <cstdio>

#include "core/File.h"
#include "core/Json.h"
#include "export/ExportBundle.h"
#include "project/Project.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <project.qvproj> <output folder> <CLAP include folder>\n", argv[0]);
        return 2;
    }
    auto text = qv::File::ReadAllText(qv::Path(argv[1]));
    if (!text.ok) {
        std::fprintf(stderr, "error: %s: %s\n", argv[1], text.error.message.c_str());
        return 1;
    }
    auto json = qv::Json::Parse(text.value);
    if (!json.ok) {
        std::fprintf(stderr, "error: %s: %s\n", argv[1], json.error.message.c_str());
        return 1;
    }
    auto project = qv::Project::FromJson(json.value);
    const qv::Json* qvu = json.value.Find("qvu");
    auto root =
        qvu ? qv::QvuNode::FromJson(*qvu) : qv::Result<qv::QvuNode>(qv::Error{"no \"qvu\" member", 0});
    if (!project.ok || !root.ok) {
        std::fprintf(stderr, "error: %s: %s\n", argv[1],
                     (project.ok ? root.error : project.error).message.c_str());
        return 1;
    }
    qv::ExportRequest request;
    request.project = std::move(project.value);
    request.uiRoot = std::move(root.value);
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
