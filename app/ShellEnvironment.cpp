#include "app/ShellEnvironment.h"

#include <thread>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>

namespace qv::designer {

namespace {

std::unique_ptr<ShellEnvironment>& Installed() {
    static std::unique_ptr<ShellEnvironment> environment = std::make_unique<ShellEnvironment>();
    return environment;
}

} // namespace

std::chrono::nanoseconds ShellEnvironment::MonotonicNow() const {
    return std::chrono::steady_clock::now().time_since_epoch();
}

void ShellEnvironment::SleepFor(std::chrono::milliseconds duration) const { std::this_thread::sleep_for(duration); }

QString ShellEnvironment::ApplicationFolder() const { return QCoreApplication::applicationDirPath(); }

QStringList ShellEnvironment::ExecutableSearchPath() const {
    return Variable("PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts);
}

QString ShellEnvironment::Variable(const char* name) const { return qEnvironmentVariable(name); }

QString ShellEnvironment::HostedServiceBaseUrl() const { return QStringLiteral("https://queue.fal.run"); }

void ShellEnvironment::WaitProcessingEvents(std::chrono::milliseconds duration) const {
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

QString ShellEnvironment::CodeHostingBaseUrl() const { return QStringLiteral("https://github.com"); }

const ShellEnvironment& ShellEnvironment::Current() { return *Installed(); }

void ShellEnvironment::Install(std::unique_ptr<ShellEnvironment> environment) {
    Installed() = environment ? std::move(environment) : std::make_unique<ShellEnvironment>();
}

} // namespace qv::designer
