/*
 * Compares the extensions that the editor's command-line tool lists with a fixed table and offers
 * to install those it lacks. Run drives it: FindLauncher picks the program to start, one process
 * lists what is installed, the prompt asks, and Install runs once for each missing entry. Both
 * kinds of process go through Start, which hides whether the tool needs cmd.exe. Two settings
 * outlast a run: the dismissed key ends later runs at once, and the checked key records that
 * nothing was missing or every install succeeded.
 */
#include "app/VsCodeExtensionCheck.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QTimer>

#include "app/LaunchPrompt.h"
#include "app/ShellEnvironment.h"

namespace qv::designer {

namespace {

constexpr const char* kTitle = "Visual Studio Code extensions";

// The characters that cmd.exe expands or treats as syntax on a command line.
bool IsCmdSpecial(QChar c) {
    // The double quote is in the set too: cmd.exe takes "^" literally inside a quoted section, so
    // no such section may open.
    return QStringView(u"()%!^\"<>&|").contains(c);
}

// Backslashes are held back until the next character shows what they mean: before a quote they are
// doubled and one more is added, elsewhere they stay as they are. So a\"b becomes "a\\\"b", while
// a\b becomes "a\b". An empty argument still yields a pair of quotes and keeps its place.
QString ArgvQuoted(const QString& argument) {
    QString out = QStringLiteral("\"");
    int backslashes = 0;
    for (const QChar c : argument) {
        if (c == QLatin1Char('\\')) {
            ++backslashes;
            continue;
        }
        if (c == QLatin1Char('"')) backslashes = backslashes * 2 + 1;
        out += QString(backslashes, QLatin1Char('\\'));
        out += c;
        backslashes = 0;
    }
    // Backslashes before the closing quote would escape it.
    out += QString(backslashes * 2, QLatin1Char('\\'));
    out += QLatin1Char('"');
    return out;
}

} // namespace

// The two layers go on in this order because cmd.exe removes its carets first and the program then
// parses the quotes. For example a&b becomes "a&b" and then ^"a^&b^".
QString CmdCommandLine(const QStringList& arguments) {
    QStringList parts;
    for (const QString& argument : arguments) {
        QString escaped;
        for (const QChar c : ArgvQuoted(argument)) {
            if (IsCmdSpecial(c)) escaped += QLatin1Char('^');
            escaped += c;
        }
        parts << escaped;
    }
    return parts.join(QLatin1Char(' '));
}

// Tries "code" on the shell environment's search path, then bin/code.cmd beside the given
// executable, then that executable itself. The result is empty only when the search finds nothing
// and no executable was given.
std::optional<VsCodeExtensionCheck::Launcher>
VsCodeExtensionCheck::FindLauncher(const QString& codeExecutable) const {
    const ShellEnvironment& environment = ShellEnvironment::Current();
    QString tool = environment.FindExecutable(QStringLiteral("code"));
    if (tool.isEmpty() && !codeExecutable.isEmpty()) {
        const QString beside = QFileInfo(codeExecutable).absolutePath() + QStringLiteral("/bin/code.cmd");
        if (QFileInfo::exists(beside)) tool = beside;
    }
    if (tool.isEmpty()) {
        if (codeExecutable.isEmpty()) return std::nullopt;
        return Launcher{codeExecutable, {}};
    }
    const QString suffix = QFileInfo(tool).suffix().toLower();
    // Batch files need a command interpreter, so it becomes the program and the script moves to
    // cmdTool, which is how Start tells the two cases apart.
    if (suffix == QLatin1String("cmd") || suffix == QLatin1String("bat")) {
        QString interpreter = environment.Variable("ComSpec");
        if (interpreter.isEmpty()) interpreter = QStringLiteral("cmd.exe");
        return Launcher{interpreter, tool};
    }
    return Launcher{tool, {}};
}

void VsCodeExtensionCheck::Start(QProcess& process, const Launcher& launcher, const QStringList& arguments) {
    if (launcher.cmdTool.isEmpty()) {
        process.start(launcher.program, arguments);
        return;
    }
#ifdef Q_OS_WIN
    // cmd.exe splits its command line by its own rules, not by the quoting
    // that QProcess applies.
    process.setProgram(launcher.program);
    // Native arguments are appended as they stand, so the carets and quotes reach cmd.exe
    // unchanged.
    process.setNativeArguments(QStringLiteral("/c ") +
                               CmdCommandLine(QStringList{launcher.cmdTool} + arguments));
    process.start();
#else
    process.start(launcher.program, QStringList{QStringLiteral("/c"), launcher.cmdTool} + arguments);
#endif
}

// Waits in a local event loop, so the window keeps repainting during an install that may take
// minutes. The loop ends when the process finishes, fails to start or runs out of time.
bool VsCodeExtensionCheck::Install(const Launcher& launcher, const QString& id) const {
    QProcess process;
    QEventLoop loop;
    bool failedToStart = false;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    // Connected before Start, because the failure can be signalled while the process is being
    // started. Quitting a loop that is not yet running has no effect, so the flag is what keeps
    // loop.exec() from waiting for the timer.
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        failedToStart = true;
        loop.quit();
    });
    QTimer::singleShot(limits.installMs, &loop, &QEventLoop::quit);
    Start(process, launcher, {QStringLiteral("--install-extension"), id});
    if (!failedToStart && process.state() != QProcess::NotRunning) loop.exec();
    // Still running here means that the time ran out; the install is killed and counts as failed.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(limits.killWaitMs);
        return false;
    }
    // A program that never started has no exit code to judge by.
    if (failedToStart) return false;
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

void VsCodeExtensionCheck::Run(const QString& codeExecutable) {
    QSettings settings(QStringLiteral("Quorvel"), QStringLiteral("Designer"));
    if (settings.value(QLatin1String(kExtensionsDismissedKey)).toBool()) return;
    const std::optional<Launcher> launcher = FindLauncher(codeExecutable);
    if (!launcher) return;

    QSet<QString> installed;
    {
        QProcess listing;
        Start(listing, *launcher, {QStringLiteral("--list-extensions")});
        // False means a timeout or a tool that did not start. Either way the run ends without a
        // question and stores nothing, so a later run tries again.
        if (!listing.waitForFinished(limits.listMs)) {
            if (listing.state() != QProcess::NotRunning) {
                listing.kill();
                listing.waitForFinished(limits.killWaitMs);
            }
            return;
        }
        if (listing.exitStatus() == QProcess::CrashExit) return;
        const QStringList lines =
            QString::fromUtf8(listing.readAllStandardOutput())
                .split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
        // Lower case on this side only: the ids in the table must be lower case themselves, or
        // they would never match.
        for (const QString& line : lines) installed.insert(line.trimmed().toLower());
    }

    QList<const VsCodeExtension*> missing;
    QString lines;
    for (const VsCodeExtension& extension : kVsCodeExtensions) {
        if (installed.contains(QLatin1String(extension.id))) continue;
        missing << &extension;
        lines += QStringLiteral("• %1 (%2)%3\n")
                     .arg(QLatin1String(extension.label), QLatin1String(extension.id),
                          extension.essential ? QStringLiteral(" - essential") : QString());
    }
    if (missing.isEmpty()) {
        settings.setValue(QLatin1String(kExtensionsCheckedKey), true);
        return;
    }

    const QString question =
        QStringLiteral("Visual Studio Code is missing extensions needed for audio plugin development:\n\n%1\n"
                       "Install them now?")
            .arg(lines);
    switch (prompt.AskInstallExtensions(QLatin1String(kTitle), question)) {
    case LaunchPrompt::ExtensionsAnswer::DontAskAgain:
        settings.setValue(QLatin1String(kExtensionsDismissedKey), true);
        return;
    // Nothing is stored, so the question comes back at the next run.
    case LaunchPrompt::ExtensionsAnswer::Skip:
        return;
    case LaunchPrompt::ExtensionsAnswer::InstallAll:
        break;
    }

    const int count = static_cast<int>(missing.size());
    prompt.BeginProgress(QStringLiteral("Installing VS Code extensions"), count);
    QStringList failed;
    for (int i = 0; i < count; ++i) {
        const VsCodeExtension& extension = *missing[i];
        const QString id = QLatin1String(extension.id);
        prompt.SetProgress(QStringLiteral("Installing %1 (%2)...").arg(QLatin1String(extension.label), id),
                           i);
        // A failed install does not stop the ones after it; the failures are reported together at
        // the end.
        if (!Install(*launcher, id)) failed << id;
    }
    prompt.SetProgress({}, count);
    prompt.EndProgress();

    if (!failed.isEmpty()) {
        prompt.Warn(
            QLatin1String(kTitle),
            QStringLiteral("Could not install: %1\n\nVS Code will still open; it may prompt you to install "
                           "the recommended extensions from the workspace.")
                .arg(failed.join(QStringLiteral(", "))));
        // Leaves before the checked key is written, since something is still missing.
        return;
    }
    settings.setValue(QLatin1String(kExtensionsCheckedKey), true);
    if (status) status(QStringLiteral("Installed VS Code extensions for audio plugin development"));
}

} // namespace qv::designer
