// Writes the entry source of a project file (its "qvu" member the interface
// tree), so the CTest steps can compile and run what export produces.

#include <cstdio>

#include "core/File.h"
#include "core/Json.h"
#include "export/ExportGenerators.h"
#include "project/ExportValidation.h"
#include "project/Project.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <project.qvproj> <PluginEntry.cpp>\n", argv[0]);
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
    qv::plugin::EnsureDerivedIds(request.project.description);
    request.uiRoot = std::move(root.value);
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
