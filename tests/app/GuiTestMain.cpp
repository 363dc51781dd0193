// The main of every GUI test program. CTest runs each test case in a process
// of its own; this gives that process a fresh HOME, XDG folders, temporary
// folder and working folder before Qt reads any of them, so nothing of the
// developer's own settings or files is read or written.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include <QApplication>
#include <gtest/gtest.h>

namespace {

std::filesystem::path MakeSandbox() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qv-gui-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    const std::filesystem::path root = pattern;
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
    std::filesystem::current_path(root / "work");
    return root;
}

} // namespace

int main(int argc, char** argv) {
    const std::filesystem::path sandbox = MakeSandbox();
    int result = 0;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    std::error_code ignored;
    std::filesystem::current_path("/", ignored);
    std::filesystem::remove_all(sandbox, ignored);
    return result;
}
