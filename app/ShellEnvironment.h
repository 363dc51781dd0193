#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <QString>
#include <QStringList>

class QObject;

namespace qv::designer {

// What the shell reads of the world outside the program and of time: the
// monotonic clock, waiting, the hosted service's address and the places where
// programs and SDKs are looked for. Tests install their own so that nothing
// waits in real time or reads the developer's machine.
class ShellEnvironment {
public:
    virtual ~ShellEnvironment() = default;

    virtual std::chrono::nanoseconds MonotonicNow() const;
    virtual void SleepFor(std::chrono::milliseconds duration) const;
    // The folder of the running program.
    virtual QString ApplicationFolder() const;
    // The top of the program's own install tree: the search for copies kept
    // beside the application (SDKs, CMake) goes no higher. Empty where it may
    // climb its usual number of folders. On Windows the application folder's
    // parent, or the folder itself when that parent is a drive's root, since
    // any local user may make folders there.
    virtual QString InstallTreeTop() const;
    // The folders of the PATH variable, in order.
    virtual QStringList ExecutableSearchPath() const;
    // An environment variable's value, empty when unset.
    virtual QString Variable(const char* name) const;

    // The hosted image service's queue endpoint, the provider page's default.
    virtual QString HostedServiceBaseUrl() const;
    // Waits on the GUI thread with the event loop running, so the window
    // keeps answering meanwhile.
    virtual void WaitProcessingEvents(std::chrono::milliseconds duration) const;
    // Calls call once, on the GUI thread, after delay, unless context is
    // gone by then.
    virtual void CallAfter(std::chrono::milliseconds delay, QObject* context, std::function<void()> call) const;
    // The code-hosting site that the SDK archives are downloaded from.
    virtual QString CodeHostingBaseUrl() const;
    // The program's file found in the folders of ExecutableSearchPath, or
    // empty; an empty search path finds nothing.
    virtual QString FindExecutable(const QString& program) const;
    // Where CMake is looked for when it is neither beside the application
    // nor on the search path, in order.
    virtual QStringList FixedCMakePaths() const;

    // Folders where installed programs are looked for.
    enum class Folder { Home, ProgramFiles, ProgramFilesX86, SystemApplications, UserApplications };
    // The folder's absolute path, or empty where the platform has no such
    // folder (a Windows folder elsewhere would be read relative to the
    // working folder).
    virtual QString StandardFolder(Folder folder) const;

    // The environment in force; the default one until a test installs another.
    static const ShellEnvironment& Current();
    // Replaces the environment in force; null restores the default.
    static void Install(std::unique_ptr<ShellEnvironment> environment);
};

} // namespace qv::designer
