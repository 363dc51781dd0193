#include "export/ExportBundle.h"

#include <atomic>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "core/File.h"
#include "core/Json.h"
#include "core/Parallel.h"
#include "core/Path.h"
#include "core/WriteBatch.h"
#include "export/ExportGenerators.h"
#include "project/ExportValidation.h"
#include "project/PluginFileName.h"
#include "project/PluginMetadata.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Path texts are UTF-8; the file system gets them in its own encoding.
fs::path Native(const Path& path) {
    const String& text = path.Text();
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

String FromNative(const fs::path& path) {
    const std::u8string text = path.generic_u8string();
    return String(reinterpret_cast<const char*>(text.data()), text.size());
}

unsigned CountWidgets(const QvuNode& node) {
    unsigned count = 1;
    for (const QvuNode& child : node.children) count += CountWidgets(child);
    return count;
}

unsigned CountParameters(const QvuNode& node) {
    unsigned count = node.kind == QvuNode::Slider || node.kind == QvuNode::Knob ? 1 : 0;
    for (const QvuNode& child : node.children) count += CountParameters(child);
    return count;
}

// The same file-system object, not the same spelling: two folders of a
// case-sensitive file system that differ in letter case are two places.
bool SamePath(const Path& a, const Path& b) {
    std::error_code error;
    const fs::path first = Native(a);
    const fs::path second = Native(b);
    if (!fs::exists(first, error) || !fs::exists(second, error)) return false;
    const bool same = fs::equivalent(first, second, error);
    return !error && same;
}

// Copies a folder tree into the export folder `out`; links to folders are
// recreated as folders but not followed. With `skipped`, for a source that
// came with the project, a file link is copied as the file it names only when
// that lies inside the source; other links are left out and their paths added
// to `skipped`. A destination inside the source (an export into a folder of
// the asset library) is passed over, so the copy never feeds itself.
bool CopyDirectoryRecursive(const Path& from, const Path& to, const Path& out, std::vector<String>* skipped) {
    if (!File::CreateDirectories(to).ok) return false;
    const fs::path source = Native(from);
    const fs::path target = Native(to);
    std::error_code error;
    fs::recursive_directory_iterator it(source, fs::directory_options::none, error);
    if (error) return false;
    const fs::recursive_directory_iterator end;
    std::vector<std::pair<fs::path, fs::path>> files;
    while (it != end) {
        const fs::directory_entry& entry = *it;
        const fs::path relative = entry.path().lexically_relative(source);
        if (relative.empty()) return false;
        const fs::path destination = target / relative;
        std::error_code kindError;
        if (skipped && entry.is_symlink(kindError) && !File::LinkStaysWithin(from, Path(FromNative(entry.path())))) {
            if (skipped) skipped->push_back(FromNative(entry.path()));
        } else if (entry.is_directory(kindError)) {
            std::error_code sameError;
            if (fs::equivalent(entry.path(), target, sameError)) {
                it.disable_recursion_pending();
            } else {
                std::error_code made;
                fs::create_directories(destination, made);
                if (made) return false;
            }
        } else if (entry.is_regular_file(kindError)) {
            std::error_code ignored;
            fs::create_directories(destination.parent_path(), ignored);
            if (!File::KeepWithin(out, Path(FromNative(destination))).ok) return false;
            files.emplace_back(entry.path(), destination);
        }
        it.increment(error);
        if (error) return false;
    }
    // A library is hundreds of files; copied side by side they take a
    // fraction of the time one after the other takes.
    std::atomic<bool> failed{false};
    ForEachInParallel(files.size(), [&](size_t i) {
        if (failed) return;
        std::error_code copyError;
        fs::copy_file(files[i].first, files[i].second, fs::copy_options::overwrite_existing, copyError);
        if (copyError) failed = true;
    });
    return !failed;
}

// Writes a generated text in place of the file without ever leaving it
// truncated; a file whose content differs, perhaps edited by the user, is
// first kept beside it as "<name>.bak". A link at either that leads out of
// the export folder `out` is replaced, never followed nor read. The new text
// replaces the file when the batch is committed.
Result<void> WriteGenerated(const Path& out, WriteBatch& batch, const Path& path, std::string_view text) {
    for (const Path& file : {path, Path(path.Text() + ".bak")}) {
        auto kept = File::KeepWithin(out, file);
        if (!kept.ok) return kept;
    }
    if (File::Exists(path) && !File::IsDirectory(path)) {
        auto existing = File::ReadAllText(path);
        if (!existing.ok) return std::move(existing.error);
        if (existing.value != text) {
            auto backup = File::WriteAllTextAtomically(Path(path.Text() + ".bak"), existing.value);
            if (!backup.ok) return std::move(backup.error);
        }
    }
    return batch.Add(path, text);
}

// Whether `folder` is `root` or lies below it.
bool WithinFolder(const Path& folder, const Path& root) {
    std::error_code error;
    const fs::path top = Native(root);
    for (fs::path at = fs::absolute(Native(folder), error); !error; at = at.parent_path()) {
        std::error_code sameError;
        if (fs::equivalent(at, top, sameError)) return true;
        if (at == at.parent_path()) break;
    }
    return false;
}

Error Failure(String message) {
    return Error{std::move(message), 0};
}

Result<ExportManifest> ExportInto(const ExportRequest& request, WriteBatch& batch) {
    ExportRequest copy = request;
    plugin::PluginDescription& description = copy.project.description;
    plugin::EnsureDerivedIds(description);

    const plugin::ExportValidation validation = plugin::ValidateDesignForExport(description, copy.uiRoot);
    if (!validation.ok || !validation.issues.empty()) {
        String message = "export validation failed:";
        for (const plugin::ExportIssue issue : validation.issues) {
            message += ' ';
            message += plugin::ToString(issue);
        }
        return Failure(std::move(message));
    }
    if (copy.uiRoot.children.empty()) return Failure("cannot export an empty interface (no widgets)");
    if (CountParameters(copy.uiRoot) == 0)
        return Failure("cannot export: interface has no parameters (add at least one knob or slider)");

    const bool vsCode = copy.ide.empty() || copy.ide == "vscode";
    const Path out(copy.outputDir);
    for (const char* folder : {"", "cmake", "source", "assets", ".vscode", ".github"}) {
        if (String(folder) == ".vscode" && !vsCode) continue;
        auto made = File::CreateDirectories(out.Child(folder));
        if (!made.ok) return std::move(made.error);
    }

    // Every file name formed from the plug-in name stays inside its folder.
    const String stem = plugin::FileNameElement(description.name);
    ExportManifest manifest;
    manifest.root = copy.outputDir;
    manifest.projectFile = out.Child(stem + ".qvproj").Text();
    manifest.cmakeLists = out.Child("CMakeLists.txt").Text();
    manifest.pluginCmake = out.Child("cmake").Child("QVPlugin.cmake").Text();
    manifest.assetsManifest = out.Child("assets").Child("manifest.json").Text();
    manifest.pluginMetadata = out.Child("plugin-metadata.json").Text();
    manifest.vscodeExtensions = out.Child(".vscode").Child("extensions.json").Text();
    manifest.vscodeSettings = out.Child(".vscode").Child("settings.json").Text();
    manifest.pluginEntry = out.Child("source").Child("PluginEntry.cpp").Text();
    manifest.aaxPages = out.Child("source").Child(stem + "Pages.xml").Text();
    manifest.cmakePresets = out.Child("CMakePresets.json").Text();
    manifest.readmeBuild = out.Child("README-BUILD.md").Text();
    manifest.codeWorkspace = out.Child(stem + ".code-workspace").Text();
    manifest.agentsMd = out.Child("AGENTS.md").Text();
    manifest.copilotInstructions = out.Child(".github").Child("copilot-instructions.md").Text();
    manifest.widgetCount = CountWidgets(copy.uiRoot);

    auto write = [&out, &batch](const String& path, std::string_view text) {
        return WriteGenerated(out, batch, Path(path), text);
    };

    Json projectJson = copy.project.ToJson();
    projectJson.Set("qvu", copy.uiRoot.ToJson());
    const ProjectBuildConfig& build = copy.project.build;
    const std::pair<const String*, String> generated[] = {
        {&manifest.projectFile, projectJson.Dump(true)},
        {&manifest.cmakeLists, exporting::CMakeSkeleton(copy)},
        {&manifest.pluginEntry, exporting::PluginEntrySource(copy)},
        {&manifest.aaxPages, exporting::AaxPagesXml(copy)},
        {&manifest.cmakePresets,
         exporting::CMakePresetsJson(build.buildType, build.vst3SdkDir, build.aaxSdkDir, build.clapSdkDir,
                                     build.auSdkDir)},
        {&manifest.readmeBuild, exporting::ReadmeBuildMd(copy)},
    };
    for (const auto& [path, text] : generated) {
        auto written = write(*path, text);
        if (!written.ok) return std::move(written.error);
    }

    String helperText = exporting::QvPluginCMakePlaceholder();
    bool helperFound = false;
    const Path clapInclude(copy.clapIncludeDir);
    if (!copy.clapIncludeDir.empty() && File::Exists(clapInclude)) {
        const Path clapParent(clapInclude.Parent());
        struct Candidate {
            Path helper;
            bool installPrefix;
        };
        const Candidate candidates[] = {
            {Path(Path(clapParent.Parent()).Parent()).Child("cmake").Child("QVPlugin.cmake"), false},
            {clapParent.Child("lib").Child("cmake").Child("qv").Child("QVPlugin.cmake"), true},
        };
        for (const Candidate& candidate : candidates) {
            if (!File::Exists(candidate.helper)) continue;
            auto text = File::ReadAllText(candidate.helper);
            if (!text.ok) continue;
            helperText = std::move(text.value);
            helperFound = true;
            const Path headers = out.Child("third_party").Child("clap").Child("include");
            manifest.clapHeadersDir = headers.Text();
            // An installation prefix's include folder holds other libraries'
            // headers too; only CLAP's own belong to the project.
            const Path from = candidate.installPrefix ? clapInclude.Child("clap") : clapInclude;
            const Path to = candidate.installPrefix ? headers.Child("clap") : headers;
            // Headers found in an earlier export of this folder are already
            // in place, and a file cannot be copied onto itself.
            // A copy that reads the output folder finds the files written so far.
            if (WithinFolder(out, from)) {
                auto committed = batch.Commit();
                if (!committed.ok) return std::move(committed.error);
            }
            if (!SamePath(from, to) && !CopyDirectoryRecursive(from, to, out, nullptr))
                return Failure("failed to copy CLAP headers from " + copy.clapIncludeDir);
            const Path license = clapParent.Child("LICENSE");
            const Path licenseCopy = out.Child("third_party").Child("clap").Child("LICENSE");
            if (File::Exists(license) && !SamePath(license, licenseCopy)) {
                auto kept = File::KeepWithin(out, licenseCopy);
                if (!kept.ok) return std::move(kept.error);
                auto licensed = File::Copy(license, licenseCopy);
                if (!licensed.ok) return std::move(licensed.error);
            }
            break;
        }
    }

    // Without a helper to copy, a helper the user placed there, as the
    // placeholder tells them to, is theirs to keep.
    bool keepUserHelper = false;
    const Path helperPath(manifest.pluginCmake);
    if (!helperFound && File::Exists(helperPath) && !File::IsDirectory(helperPath)) {
        auto existing = File::ReadAllText(helperPath);
        keepUserHelper = !existing.ok || existing.value != helperText;
    }
    if (!keepUserHelper) {
        auto written = write(manifest.pluginCmake, helperText);
        if (!written.ok) return std::move(written.error);
    }

    const Path assets(copy.uiAssetsDir);
    if (!copy.uiAssetsDir.empty() && File::IsDirectory(assets)) {
        const Path destination = out.Child("UI Generation");
        manifest.uiAssetsDir = destination.Text();
        if (WithinFolder(out, assets)) {
            auto committed = batch.Commit();
            if (!committed.ok) return std::move(committed.error);
        }
        if (!SamePath(assets, destination) &&
            !CopyDirectoryRecursive(assets, destination, out, &manifest.skippedLinks))
            return Failure("failed to copy UI assets from " + copy.uiAssetsDir);
    }

    const Path tool(copy.sliceToolPath);
    if (!copy.sliceToolPath.empty() && File::Exists(tool) && !File::IsDirectory(tool)) {
        const Path tools = out.Child("tools");
        auto made = File::CreateDirectories(tools);
        if (!made.ok) return std::move(made.error);
        // ".exe" on Windows, where the tool does not start without it.
        const Path destination = tools.Child("qv_ui_slice" + tool.Extension());
        manifest.sliceTool = destination.Text();
        if (!SamePath(tool, destination)) {
            auto kept = File::KeepWithin(out, destination);
            if (!kept.ok) return std::move(kept.error);
            auto copied = File::Copy(tool, destination);
            if (!copied.ok) return std::move(copied.error);
        }
    }

    const std::vector<String> inventory = exporting::ScanUiAssets(Path(manifest.uiAssetsDir));
    const String instructions = exporting::AiInstructionsMd(copy, inventory);
    std::vector<std::pair<const String*, String>> rest = {
        {&manifest.agentsMd, instructions},
        {&manifest.copilotInstructions, instructions},
        {&manifest.assetsManifest, exporting::AssetManifest(copy, manifest.widgetCount)},
        {&manifest.pluginMetadata, plugin::PluginMetadataJson(description)},
    };
    if (vsCode) {
        rest.emplace_back(&manifest.vscodeExtensions, exporting::VsCodeExtensionsJson());
        rest.emplace_back(&manifest.vscodeSettings, exporting::VsCodeSettingsJson());
        rest.emplace_back(&manifest.codeWorkspace, exporting::VsCodeWorkspaceJson());
    }
    for (const auto& [path, text] : rest) {
        auto written = write(*path, text);
        if (!written.ok) return std::move(written.error);
    }
    return manifest;
}

} // namespace

// The generated files share their flushes. What was written before a failure
// is still put in place, as when each file was saved on its own.
Result<ExportManifest> ExportBundle::Export(const ExportRequest& request) {
    WriteBatch batch;
    auto exported = ExportInto(request, batch);
    auto committed = batch.Commit();
    if (exported.ok && !committed.ok) return std::move(committed.error);
    return exported;
}

} // namespace qv
