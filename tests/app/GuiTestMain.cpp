// The main of every GUI test program. Each test case starts in a fresh HOME,
// XDG folders, temporary folder and working folder, with Qt's stored settings
// there too, so nothing of the developer's own settings or files is read or
// written, and no case sees what another left behind, whether CTest runs
// each case in a process of its own or one process runs them all, in any
// order.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include <QApplication>
#include <QSettings>
#include <QString>
#include <gtest/gtest.h>

namespace {

std::filesystem::path MakeFolder(const std::filesystem::path& parent) {
    std::string pattern = (parent / "qv-gui-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
}

// Points the process at fresh folders below root.
void EnterSandbox(const std::filesystem::path& root) {
    const char* kFolders[] = {"home", "config", "data", "cache", "runtime", "tmp", "work"};
    for (const char* folder : kFolders) std::filesystem::create_directories(root / folder);
    std::filesystem::permissions(root / "runtime", std::filesystem::perms::owner_all);
    ::setenv("HOME", (root / "home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
    ::setenv("TMPDIR", (root / "tmp").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Qt reads the settings folder from the environment only once.
    const QString config = QString::fromStdString((root / "config").string());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
    std::filesystem::current_path(root / "work");
}

class FreshFoldersPerTest : public ::testing::EmptyTestEventListener {
public:
    explicit FreshFoldersPerTest(std::filesystem::path parent) : parent(std::move(parent)) {}

    void OnTestStart(const ::testing::TestInfo&) override {
        current = MakeFolder(parent);
        EnterSandbox(current);
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        std::error_code ignored;
        std::filesystem::current_path(parent, ignored);
        std::filesystem::remove_all(current, ignored);
    }

private:
    std::filesystem::path parent;
    std::filesystem::path current;
};

} // namespace

int main(int argc, char** argv) {
    const std::filesystem::path sandbox = MakeFolder(std::filesystem::temp_directory_path());
    EnterSandbox(sandbox);
    int result = 0;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        ::testing::UnitTest::GetInstance()->listeners().Append(new FreshFoldersPerTest(sandbox));
        result = RUN_ALL_TESTS();
    }
    std::error_code ignored;
    std::filesystem::current_path("/", ignored);
    std::filesystem::remove_all(sandbox, ignored);
    return result;
}
