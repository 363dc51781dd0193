#pragma once

#include <cstdint>

#include "core/Json.h"
#include "core/Path.h"
#include "core/Result.h"
#include "core/String.h"
#include "project/PluginDescription.h"

namespace qv {

struct ProjectBuildConfig {
    String format;
    String ideTarget;
    bool headlessBuild = true;
    String projectFolder;
    String activeIde;
    String buildType = "Release";
    String vst3SdkDir;
    String aaxSdkDir;
    String clapSdkDir;
    String auSdkDir;
};

// The project document; the interface tree is kept beside it by the design
// controller and stored as the file's "qvu" member.
struct Project {
    plugin::PluginDescription description;
    ProjectBuildConfig build;
    uint32_t version = 1;

    Json ToJson() const;
    static Result<Project> FromJson(const Json& json);
    Result<void> Save(const Path& path) const;
    static Result<Project> Load(const Path& path);
    static Result<void> Migrate(Project& project, uint32_t fromVersion);
};

} // namespace qv
