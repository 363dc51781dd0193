#pragma once

#include <functional>
#include <iterator>
#include <optional>

#include <QString>
#include <QStringList>

class QProcess;

namespace qv::designer {

class LaunchPrompt;

struct VsCodeExtension {
    const char* id;
    const char* label;
    bool essential;
};

// Examined and installed in this order.
inline constexpr VsCodeExtension kVsCodeExtensions[] = {
    {"ms-vscode.cmake-tools", "CMake Tools", true},
    {"ms-vscode.cpptools", "C/C++", true},
    {"vadimcn.vscode-lldb", "CodeLLDB", false},
};

inline constexpr const char* kExtensionsDismissedKey = "vscode/extensionsDismissed";
inline constexpr const char* kExtensionsCheckedKey = "vscode/extensionsChecked";

// The arguments as one command line for cmd.exe: each quoted as a program's
// argument vector expects, then every character that cmd itself acts on
// escaped with "^", so that no argument can end the command or start another.
QString CmdCommandLine(const QStringList& arguments);

// How long the editor's command-line tool may take, in milliseconds.
struct VsCodeToolLimits {
    int listMs = 15000;
    int installMs = 180000;
    // After an install is killed.
    int killWaitMs = 5000;
};

// Before the code editor opens: finds the extensions it lacks for plug-in
// work and, when the user agrees, installs them through the editor's
// command-line tool.
class VsCodeExtensionCheck {
public:
    VsCodeExtensionCheck(LaunchPrompt& prompt, std::function<void(const QString&)> status,
                         VsCodeToolLimits limits = {})
        : prompt(prompt), status(std::move(status)), limits(limits) {}

    // The code editor row's program, possibly empty.
    void Run(const QString& codeExecutable);

private:
    struct Launcher {
        QString program;
        // The command-line tool, when it runs through cmd.exe.
        QString cmdTool;
    };

    std::optional<Launcher> FindLauncher(const QString& codeExecutable) const;
    static void Start(QProcess& process, const Launcher& launcher, const QStringList& arguments);
    // Whether the install of one extension ended well within its time.
    bool Install(const Launcher& launcher, const QString& id) const;

    LaunchPrompt& prompt;
    std::function<void(const QString&)> status;
    VsCodeToolLimits limits;
};

} // namespace qv::designer
