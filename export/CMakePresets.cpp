/*
 * Produces the CMake presets text by filling a fixed JSON template with the SDK folders and the
 * build type. Each SDK setting first becomes one complete JSON member; the members are then joined
 * in two forms, one for presets that hold nothing else and one for the Ninja preset, where another
 * member follows. The template supplies the surrounding braces and indentation, so the joined text
 * has to fit its commas and tabs.
 */
#include <vector>

#include "core/Json.h"
#include "export/ExportGenerators.h"
#include "export/TextTemplate.h"

namespace qv::exporting {
namespace {

// Two spaces a level, every four leading spaces written as a tab.
constexpr std::string_view kPresetsTemplate = R"json({
  "version": 6,
  "cmakeMinimumRequired": {
	"major": 3,
	"minor": 25,
	"patch": 0
  },
  "configurePresets": [
	{
	  "name": "vs2026-x64",
	  "displayName": "Visual Studio 2026 (x64)",
	  "description": "Build with the Visual Studio 2026 generator",
	  "generator": "Visual Studio 18 2026",
	  "architecture": {
		"value": "x64",
		"strategy": "set"
	  },
	  "binaryDir": "${sourceDir}/out/build/vs2026-x64",
	  "cacheVariables": {
		@SDK_ONLY@
	  }
	},
	{
	  "name": "vscode-ninja",
	  "displayName": "VS Code / Ninja (@CFG@)",
	  "description": "Build with Ninja (used by VS Code CMake Tools)",
	  "generator": "Ninja",
	  "binaryDir": "${sourceDir}/out/build/vscode-ninja",
	  "cacheVariables": {
		@SDK_LINE@"CMAKE_BUILD_TYPE": "@CFG@"
	  }
	},
	{
	  "name": "xcode",
	  "displayName": "Xcode",
	  "description": "Build with the Xcode generator (macOS)",
	  "generator": "Xcode",
	  "binaryDir": "${sourceDir}/out/build/xcode",
	  "cacheVariables": {
		@SDK_ONLY@
	  }
	}
  ],
  "buildPresets": [
	{
	  "name": "vs2026-x64",
	  "configurePreset": "vs2026-x64",
	  "configuration": "@CFG@"
	},
	{
	  "name": "vs2026-x64-debug",
	  "configurePreset": "vs2026-x64",
	  "configuration": "Debug"
	},
	{
	  "name": "vs2026-x64-release",
	  "configurePreset": "vs2026-x64",
	  "configuration": "Release"
	},
	{
	  "name": "vscode-ninja",
	  "configurePreset": "vscode-ninja"
	},
	{
	  "name": "xcode",
	  "configurePreset": "xcode",
	  "configuration": "@CFG@"
	},
	{
	  "name": "xcode-debug",
	  "configurePreset": "xcode",
	  "configuration": "Debug"
	},
	{
	  "name": "xcode-release",
	  "configurePreset": "xcode",
	  "configuration": "Release"
	}
  ]
}
)json";

// The two tabs match the indentation of the placeholders in the template, so that second and later
// entries line up with the first.
constexpr std::string_view kEntrySeparator = ",\n\t\t";

// The folder with forward slashes, as a JSON string: a quote or a backslash
// in a folder name cannot end the value early.
String Entry(const char* key, const String& folder) {
    // Works on a copy, since the caller's folder text must stay as it is. The folder C:\SDKs\clap
    // comes out as C:/SDKs/clap.
    String forward = folder;
    for (char& c : forward)
        if (c == '\\') c = '/';
    // The key is written without escaping, so it must be a plain name; only the folder goes
    // through the JSON writer, which also adds its quotes.
    return String("\"") + key + "\": " + Json(std::move(forward)).Dump(false);
}

} // namespace

// An empty folder means that none was configured. VST3 and AAX then fall back to an environment
// variable that CMake reads at configure time, while CLAP and AU leave their cache variable out of
// the presets.
String CMakePresetsJson(const String& buildType, const String& vst3SdkDir, const String& aaxSdkDir,
                        const String& clapSdkDir, const String& auSdkDir) {
    // Matched exactly: an empty text, "debug" or any other value gives Release. The template
    // therefore receives one of two known words, which need no JSON escaping.
    const char* configuration = buildType == "Debug" ? "Debug" : "Release";
    std::vector<String> entries;
    if (!clapSdkDir.empty()) entries.push_back(Entry("QV_CLAP_INCLUDE_DIR", clapSdkDir));
    // VST3 and AAX add an entry in either case, so the list is never empty and the presets holding
    // only SDK entries always get valid members.
    entries.push_back(vst3SdkDir.empty() ? String("\"QV_VST3_SDK_DIR\": \"$env{QV_VST3_SDK_DIR}\"")
                                         : Entry("QV_VST3_SDK_DIR", vst3SdkDir));
    entries.push_back(aaxSdkDir.empty() ? String("\"QV_AAX_SDK_DIR\": \"$env{QV_AAX_SDK_DIR}\"")
                                        : Entry("QV_AAX_SDK_DIR", aaxSdkDir));
    if (!auSdkDir.empty()) entries.push_back(Entry("QV_AU_SDK_DIR", auSdkDir));

    String joined;
    String prefixed;
    // With entries A and B, joined becomes "A, B" and prefixed "A, B,". The closing comma is
    // needed because CMAKE_BUILD_TYPE follows in the Ninja preset, and would be invalid JSON in
    // the others, where the brace comes next.
    for (const String& entry : entries) {
        if (!joined.empty()) joined += kEntrySeparator;
        joined += entry;
        prefixed += entry;
        prefixed += kEntrySeparator;
    }
    return FillTemplate(kPresetsTemplate, {
                                              {"@SDK_ONLY@", joined},
                                              {"@SDK_LINE@", prefixed},
                                              {"@CFG@", configuration},
                                          });
}

} // namespace qv::exporting
