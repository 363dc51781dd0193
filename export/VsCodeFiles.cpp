/*
 * Builds the JSON text of the Visual Studio Code extension, settings and workspace files. The
 * workspace embeds the same objects that the two other files are dumped from, so a change in
 * either helper reaches both places.
 */
#include "export/ExportGenerators.h"

namespace qv::exporting {
namespace {

constexpr const char* kExtensions[] = {"ms-vscode.cmake-tools", "ms-vscode.cpptools", "vadimcn.vscode-lldb"};

Json ExtensionList() {
    Json list = Json::Array();
    for (const char* extension : kExtensions) list.PushBack(Json(extension));
    return list;
}

Json Recommendations() {
    Json object = Json::Object();
    object.Set("recommendations", ExtensionList());
    return object;
}

} // namespace

String VsCodeExtensionsJson() {
    return Recommendations().Dump(true);
}

Json VsCodeSettingsObject() {
    Json settings = Json::Object();
    // CMake Tools hands the C/C++ extension its include paths and defines, so it must stay among
    // the recommended extensions.
    settings.Set("C_Cpp.default.configurationProvider", Json("ms-vscode.cmake-tools"));
    settings.Set("cmake.configureOnOpen", Json(true));
    settings.Set("cmake.useCMakePresets", Json("always"));
    return settings;
}

String VsCodeSettingsJson() {
    return VsCodeSettingsObject().Dump(true);
}

String VsCodeWorkspaceJson() {
    Json folder = Json::Object();
    // A relative path is resolved from the workspace file's own folder.
    folder.Set("path", Json("."));
    Json folders = Json::Array();
    folders.PushBack(std::move(folder));
    Json workspace = Json::Object();
    workspace.Set("folders", std::move(folders));
    workspace.Set("settings", VsCodeSettingsObject());
    workspace.Set("extensions", Recommendations());
    return workspace.Dump(true);
}

} // namespace qv::exporting
