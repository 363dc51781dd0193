/*
 * Finds a CMake program and runs one preset configure with it, blocking the calling thread until
 * it ends or runs out of time. The program is looked up anew for each run. Failures before CMake
 * has finished get a fixed text, while a crash or a nonzero exit code is reported by a line picked
 * from what CMake printed.
 */
#include "app/CMakeConfigure.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

#include "app/ShellEnvironment.h"

namespace qv::designer {

namespace {

constexpr int kFoldersSearched = 6;
// The limits are in milliseconds: 15 seconds for the process to start, then five minutes for it to
// finish.
constexpr int kStartTimeoutMs = 15000;
constexpr int kFinishTimeoutMs = 300000;

// Callers may pass null for a text they do not want.
void SetText(QString* out, const QString& text) {
    if (out) *out = text;
}

} // namespace

QString FindCMake() {
    const ShellEnvironment& environment = ShellEnvironment::Current();
    // No suffix on any platform: a copy beside the application is unpacked
    // under this one name.
    const QString top = environment.InstallTreeTop();
    QDir dir(environment.ApplicationFolder());
    for (int i = 0; i < kFoldersSearched; ++i) {
        const QString candidate = dir.filePath(QStringLiteral("tools/cmake/bin/cmake"));
        if (QFileInfo::exists(candidate)) return QDir::cleanPath(candidate);
        // The top of the install tree is itself searched before the loop stops, so no folder above
        // the installation is considered. With an empty top, only the folder count and the file
        // system root end the climb.
        if (!top.isEmpty() && QDir::cleanPath(dir.absolutePath()) == QDir::cleanPath(top)) break;
        if (!dir.cdUp()) break;
    }
    const QString onPath = environment.FindExecutable(QStringLiteral("cmake"));
    if (!onPath.isEmpty()) return onPath;
    for (const QString& fixed : environment.FixedCMakePaths())
        if (QFileInfo::exists(fixed)) return fixed;
    return {};
}

QString CMakeFailureLine(const QString& output) {
    const QStringList lines = output.split(QLatin1Char('\n'));
    QString firstNonEmpty;
    // For "Configuring\nCMake Error at x" the second line is returned, as a line with "error"
    // beats an earlier one without it.
    for (const QString& line : lines) {
        const QString trimmed = line.trimmed();
        if (trimmed.contains(QLatin1String("error"), Qt::CaseInsensitive)) return trimmed;
        if (firstNonEmpty.isEmpty()) firstNonEmpty = trimmed;
    }
    return firstNonEmpty.isEmpty() ? QStringLiteral("CMake configure failed") : firstNonEmpty;
}

bool RunCMakeConfigure(const QString& folder, const QString& preset, QString* error, QString* output) {
    const QString cmake = FindCMake();
    if (cmake.isEmpty()) {
        SetText(error, QStringLiteral("CMake not found"));
        return false;
    }
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(cmake, {QStringLiteral("--preset"), preset}, QIODevice::ReadWrite);
    if (!process.waitForStarted(kStartTimeoutMs)) {
        SetText(error, QStringLiteral("could not start CMake"));
        return false;
    }
    if (!process.waitForFinished(kFinishTimeoutMs)) {
        process.kill();
        // kill() does not wait, so this gives the process time to end before the QProcess is
        // destroyed.
        process.waitForFinished();
        SetText(error, QStringLiteral("CMake configure timed out"));
        return false;
    }
    if (process.exitStatus() == QProcess::CrashExit || process.exitCode() != 0) {
        // Standard error goes first so that its lines are the first CMakeFailureLine looks at.
        QByteArray printed = process.readAllStandardError();
        printed += process.readAllStandardOutput();
        const QString text = QString::fromUtf8(printed);
        SetText(error, CMakeFailureLine(text));
        SetText(output, text);
        return false;
    }
    return true;
}

} // namespace qv::designer
