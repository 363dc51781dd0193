/*
 * Checks that a test process runs under its own home folder, and that an environment passed to
 * Install answers through Current until Install(nullptr) withdraws it.
 */
#include "app/ShellEnvironment.h"

#include <QDir>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace qv::designer {
namespace {

class FrozenEnvironment : public ShellEnvironment {
public:
    std::chrono::nanoseconds MonotonicNow() const override { return std::chrono::seconds(42); }
};

TEST(ShellEnvironmentTest, TestProcessesGetTheirOwnHome) {
    const QString home = QDir::homePath();
    EXPECT_TRUE(home.contains("qv-gui-")) << home.toStdString();
    // Dropping the last part of the home path leaves its parent: /a/qv-gui-1/home gives
    // /a/qv-gui-1, and the data folder must lie under that too.
    EXPECT_TRUE(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).startsWith(home.section('/', 0, -2)));
    EXPECT_TRUE(QDir::currentPath().endsWith("/work"));
}

TEST(ShellEnvironmentTest, InstalledEnvironmentReplacesTheClockUntilReset) {
    ShellEnvironment::Install(std::make_unique<FrozenEnvironment>());
    EXPECT_EQ(ShellEnvironment::Current().MonotonicNow(), std::chrono::seconds(42));
    ShellEnvironment::Install(nullptr);
    EXPECT_NE(ShellEnvironment::Current().MonotonicNow(), std::chrono::seconds(42));
}

} // namespace
} // namespace qv::designer
