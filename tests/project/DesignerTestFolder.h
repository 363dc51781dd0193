#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace qv::designer::testing {

// A fresh folder per test, removed with everything in it at the end.
class TestFolder {
public:
    TestFolder() {
        std::random_device random;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = std::filesystem::temp_directory_path() /
                ("qv-designer-" + std::string(info ? info->name() : "test") + "-" + std::to_string(random()));
        std::filesystem::create_directories(root_);
    }
    ~TestFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::filesystem::path& Root() const { return root_; }
    std::string operator/(const std::string& name) const { return (root_ / name).generic_string(); }

    // Writes a file below the folder, creating its parent folders.
    std::string Write(const std::string& name, const std::string& text) const {
        const auto path = root_ / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path.generic_string();
    }

private:
    std::filesystem::path root_;
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string DataFile(const std::string& name) { return std::string(QV_DESIGNER_TEST_DATA) + "/" + name; }

} // namespace qv::designer::testing
