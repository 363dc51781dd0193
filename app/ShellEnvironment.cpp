/*
 * Gives the default answers about time, waiting, folders, variables and service addresses, taken
 * from Qt, the standard library and fixed paths. One instance is in force for the whole process:
 * Current reads it and Install replaces it. Methods that build on others call them through the
 * virtual interface, so overriding Variable also changes the search path and what FindExecutable
 * finds.
 */
#include "app/ShellEnvironment.h"

#include <thread>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QStandardPaths>
#include <QTimer>

namespace qv::designer {

namespace {

// A local static is built on first use, so the environment is there however early it is asked for.
// The pointer itself is returned by reference so that Install can replace it.
std::unique_ptr<ShellEnvironment>& Installed() {
    static std::unique_ptr<ShellEnvironment> environment = std::make_unique<ShellEnvironment>();
    return environment;
}

} // namespace

// Counted from an arbitrary start, so only the difference between two readings means something.
// Changes to the system's date do not affect it.
std::chrono::nanoseconds ShellEnvironment::MonotonicNow() const {
    return std::chrono::steady_clock::now().time_since_epoch();
}

void ShellEnvironment::SleepFor(std::chrono::milliseconds duration) const { std::this_thread::sleep_for(duration); }

QString ShellEnvironment::ApplicationFolder() const { return QCoreApplication::applicationDirPath(); }

QString ShellEnvironment::InstallTreeTop() const {
#ifdef Q_OS_WIN
    QDir dir(ApplicationFolder());
    const QString own = QDir::cleanPath(dir.absolutePath());
    // "C:/Apps/Designer/bin" gives "C:/Apps/Designer", while "D:/Designer" gives itself.
    if (!dir.cdUp() || dir.isRoot()) return own;
    return QDir::cleanPath(dir.absolutePath());
#else
    return {};
#endif
}

QStringList ShellEnvironment::ExecutableSearchPath() const {
    // The separator is a semicolon on Windows and a colon elsewhere. Empty parts are dropped, so
    // "/usr/bin::/bin" gives two folders.
    return Variable("PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts);
}

QString ShellEnvironment::Variable(const char* name) const { return qEnvironmentVariable(name); }

QString ShellEnvironment::HostedServiceBaseUrl() const { return QStringLiteral("https://queue.fal.run"); }

void ShellEnvironment::CallAfter(std::chrono::milliseconds delay, QObject* context,
                                 std::function<void()> call) const {
    // The context object ties the timer to its lifetime and has the call run in its thread.
    QTimer::singleShot(delay, context, std::move(call));
}

void ShellEnvironment::WaitProcessingEvents(std::chrono::milliseconds duration) const {
    QEventLoop loop;
    // The timer can fire only once the loop below runs, so even a zero duration cannot quit too
    // early. Other events are handled meanwhile and may call back into the code that is waiting.
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

QString ShellEnvironment::CodeHostingBaseUrl() const { return QStringLiteral("https://github.com"); }

QString ShellEnvironment::StandardFolder(Folder folder) const {
    switch (folder) {
    case Folder::Home:
        return QDir::homePath();
#ifdef Q_OS_WIN
    case Folder::ProgramFiles:
        return QStringLiteral("C:/Program Files");
    case Folder::ProgramFilesX86:
        return QStringLiteral("C:/Program Files (x86)");
#else
    // These cases stay in the switch on every platform, so that each folder has a defined answer.
    case Folder::ProgramFiles:
    case Folder::ProgramFilesX86:
        return {};
#endif
#ifdef Q_OS_MACOS
    case Folder::SystemApplications:
        return QStringLiteral("/Applications");
#else
    case Folder::SystemApplications:
        return {};
#endif
    case Folder::UserApplications:
        return QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    }
    return {};
}

QString ShellEnvironment::FindExecutable(const QString& program) const {
    const QStringList folders = ExecutableSearchPath();
    // Qt reads the process's own PATH when given no folders.
    if (folders.isEmpty()) return {};
    return QStandardPaths::findExecutable(program, folders);
}

QStringList ShellEnvironment::FixedCMakePaths() const {
    return {QStringLiteral("/Applications/Xcode.app/Contents/Developer/usr/bin/cmake"),
            QStringLiteral("/Library/Developer/CommandLineTools/usr/bin/cmake"),
            QStringLiteral("/opt/homebrew/bin/cmake"), QStringLiteral("/usr/local/bin/cmake"),
            QStringLiteral("/usr/bin/cmake")};
}

const ShellEnvironment& ShellEnvironment::Current() { return *Installed(); }

// The old environment is destroyed here, so a reference obtained from Current must not be kept
// across this call.
void ShellEnvironment::Install(std::unique_ptr<ShellEnvironment> environment) {
    Installed() = environment ? std::move(environment) : std::make_unique<ShellEnvironment>();
}

} // namespace qv::designer
