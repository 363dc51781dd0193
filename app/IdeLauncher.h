#pragma once

#include <QString>

#include "app/VsCodeExtensionCheck.h"
#include "core/Path.h"

namespace qv::designer {

class ExportHost;
class LaunchPrompt;
struct IdeChoice;

// How the designer opens an exported project in each IDE it knows.
struct IdeBehaviour {
    enum class Start { Program, OpenApplication };

    const char* id;
    // What the project's build settings record for the IDE.
    const char* ideTarget;
    // The CMake preset that generates the IDE's project; null for none.
    const char* preset;
    // Where the generated project lies below the project folder.
    const char* buildFolder;
    const char* entryPatterns[2];
    bool entriesAreFolders;
    // Opens the project's workspace file, after the extension check.
    bool workspace;
    Start start;
};

// clang-format off
inline constexpr IdeBehaviour kIdeBehaviours[] = {
    {"vs2026", "vs2026", "vs2026-x64", "/out/build/vs2026-x64", {"*.slnx", "*.sln"}, false, false,
     IdeBehaviour::Start::Program},
    {"vscode", "CMake", nullptr, nullptr, {nullptr, nullptr}, false, true, IdeBehaviour::Start::Program},
    {"xcode", "xcode", "xcode", "/out/build/xcode", {"*.xcodeproj", nullptr}, true, false,
     IdeBehaviour::Start::OpenApplication},
};
// clang-format on

// The behaviour of an IDE id, or null for one the designer cannot start.
const IdeBehaviour* FindIdeBehaviour(const QString& id);
// The build settings' record of an IDE id: "none" for an unknown one.
QString IdeTargetFor(const QString& id);

// The sidebar's IDE launch and the exporter page's IDE choice: exports into
// the project folder for the chosen IDE, generates its project with CMake
// where it needs one, checks the code editor's extensions and starts the IDE
// detached.
class IdeLauncher {
public:
    IdeLauncher(ExportHost& host, LaunchPrompt& prompt, VsCodeToolLimits limits = {})
        : host(host), prompt(prompt), limits(limits) {}

    void Launch();
    // Records an installed row's IDE in the build settings.
    void SelectIde(int index);

private:
    // Asks when the folder was last launched for another IDE; false when
    // the launch ends here.
    bool SettleFolderConflict(QString& launchId, qv::Path& folder);
    // The generated project to open, configured first when there is none.
    QString ProjectEntry(const IdeBehaviour& behaviour, const QString& folder);
    bool StartIde(const IdeBehaviour& behaviour, const IdeChoice& row, const QString& folder);

    ExportHost& host;
    LaunchPrompt& prompt;
    VsCodeToolLimits limits;
};

} // namespace qv::designer
