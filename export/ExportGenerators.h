#pragma once

// The generators of the exported files. Each returns the whole text of its
// file and writes nothing; the export driver alone writes to the disk. They
// are internal to the export bundle and declared here so that the driver and
// the tests reach them.

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "core/Json.h"
#include "core/Path.h"
#include "core/String.h"
#include "export/ExportBundle.h"
#include "project/PluginDescription.h"

namespace qv::exporting {

// CMake lists and the helper placeholder.
String FormatTokens(const plugin::PluginDescription& description);
// The name lower-cased with every byte outside [A-Za-z0-9_] as "_"; "_plugin"
// is appended to an empty name and to one that CMake reserves.
String CMakeTargetName(std::string_view name);
// A value as one CMake argument: unchanged when CMake reads it that way
// unquoted, else a quoted argument with its escapes.
String CMakeArgument(std::string_view value);
String CMakeSkeleton(const ExportRequest& request);
String QvPluginCMakePlaceholder();

// CMake presets.
String CMakePresetsJson(const String& buildType, const String& vst3SdkDir, const String& aaxSdkDir,
                        const String& clapSdkDir, const String& auSdkDir);

// AAX page tables.
String AaxPagesXml(const ExportRequest& request);
String FourCcToString(uint32_t code);

// Visual Studio Code files.
String VsCodeExtensionsJson();
Json VsCodeSettingsObject();
String VsCodeSettingsJson();
String VsCodeWorkspaceJson();

// Asset manifest.
String AssetManifest(const ExportRequest& request, unsigned widgetCount);

// The entry source.
String PluginEntrySource(const ExportRequest& request);

// Assistant instructions and the build guide.
std::vector<String> SortedEntryNames(const std::filesystem::path& folder);
std::vector<String> ScanUiAssets(const Path& assetRoot);
String AiInstructionsMd(const ExportRequest& request, const std::vector<String>& inventory);
String ReadmeBuildMd(const ExportRequest& request);

} // namespace qv::exporting
