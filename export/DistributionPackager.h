#pragma once

#include <cstdint>

#include "core/Json.h"
#include "core/Result.h"
#include "core/String.h"
#include "export/ExportBundle.h"
#include "project/Project.h"

namespace qv {

// What a successful pack wrote and counted.
struct DistributionPackage {
    String manifestPath;
    String exportRoot;
    uint32_t formatCount = 0;
    uint32_t buildableCount = 0;
    uint32_t widgetCount = 0;
};

// The distribution manifest of an exported project for one target platform
// and architecture, whose names decide the bundle layouts.
class DistributionPackager {
public:
    // Fails only for a null or empty platform or architecture name.
    static Result<Json, Error> BuildManifest(const ExportManifest& manifest, const Project& project,
                                             const char* platform, const char* arch);
    // Writes "distribution.json" into the export root, creating it; a failed
    // write leaves an earlier manifest whole.
    static Result<DistributionPackage, Error> Pack(const ExportManifest& manifest, const Project& project,
                                                   const char* platform, const char* arch);
};

} // namespace qv
