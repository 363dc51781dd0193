#pragma once

// Reads a project file (its "qvu" member the interface tree) into the
// project and interface root of an export request, for the small programs
// that the CTest steps run; prints the reason and returns false on failure.

#include <cstdio>
#include <utility>

#include "core/File.h"
#include "core/Json.h"
#include "export/ExportBundle.h"
#include "project/Project.h"

namespace qv::test {

inline bool ReadProjectFileRequest(const char* path, qv::ExportRequest& request) {
    auto text = qv::File::ReadAllText(qv::Path(path));
    if (!text.ok) {
        std::fprintf(stderr, "error: %s: %s\n", path, text.error.message.c_str());
        return false;
    }
    auto json = qv::Json::Parse(text.value);
    if (!json.ok) {
        std::fprintf(stderr, "error: %s: %s\n", path, json.error.message.c_str());
        return false;
    }
    auto project = qv::Project::FromJson(json.value);
    const qv::Json* qvu = json.value.Find("qvu");
    auto root =
        qvu ? qv::QvuNode::FromJson(*qvu) : qv::Result<qv::QvuNode>(qv::Error{"no \"qvu\" member", 0});
    if (!project.ok || !root.ok) {
        std::fprintf(stderr, "error: %s: %s\n", path, (project.ok ? root.error : project.error).message.c_str());
        return false;
    }
    request.project = std::move(project.value);
    request.uiRoot = std::move(root.value);
    return true;
}

} // namespace qv::test
