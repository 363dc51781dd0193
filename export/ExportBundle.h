#pragma once

#include <cstdint>
#include <vector>

#include "core/Result.h"
#include "core/String.h"
#include "project/Project.h"
#include "project/QvuNode.h"

namespace qv {

// What the shell hands the export: the project, its interface tree and where
// the helpers of the export are to be found.
struct ExportRequest {
    Project project;
    QvuNode uiRoot;
    String outputDir;
    String clapIncludeDir;
    String uiAssetsDir;
    String sliceToolPath;
    String ide;
};

// Every path the export placed; empty slots name what it did not write.
struct ExportManifest {
    String root;
    String projectFile;
    String cmakeLists;
    String pluginCmake;
    String assetsManifest;
    String pluginMetadata;
    String vscodeExtensions;
    String vscodeSettings;
    String pluginEntry;
    String aaxPages;
    String cmakePresets;
    String readmeBuild;
    String codeWorkspace;
    String clapHeadersDir;
    String agentsMd;
    String copilotInstructions;
    String uiAssetsDir;
    String sliceTool;
    uint32_t widgetCount = 0;
    // Links of the asset library that lead out of it, left out of the copy.
    std::vector<String> skippedLinks;

    ExportManifest() = default;
    ExportManifest(const ExportManifest&) = default;
    ExportManifest(ExportManifest&&) noexcept = default;
    ExportManifest& operator=(const ExportManifest&) = default;
    ExportManifest& operator=(ExportManifest&&) noexcept = default;
};

class ExportBundle {
public:
    static Result<ExportManifest> Export(const ExportRequest& request);
};

} // namespace qv
