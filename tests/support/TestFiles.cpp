/*
 * Gives tests a private folder, whole-file reads and writes in binary mode, and a way to make
 * writes fail. Bytes pass through unchanged, apart from the last line feed that Golden drops.
 */
#include "tests/support/TestFiles.h"

#include <atomic>
#include <csignal>
#include <fstream>
#include <random>
#include <sstream>

#include <unistd.h>

namespace qv::test {

TempFolder::TempFolder() {
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    // Process id, counter and random number keep names apart within one process and between test
    // processes running side by side.
    root_ = std::filesystem::temp_directory_path() /
            ("qv-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
             std::to_string(random()));
    std::filesystem::create_directories(root_);
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // The error_code overload reports a failure instead of throwing, which would end the process
    // from a destructor.
    std::filesystem::remove_all(root_, ignored);
}

std::string TempFolder::Write(const std::string& name, const std::string& bytes) const {
    const auto path = root_ / name;
    std::filesystem::create_directories(path.parent_path());
    WriteFile(path, bytes);
    return path.generic_string();
}

size_t TempFolder::EntryCount() const {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(root_)) ++count;
    return count;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string Golden(const std::filesystem::path& dataFolder, const std::string& name) {
    std::string text = ReadFile(dataFolder / name);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

void WithFileSizeLimit(rlim_t bytes, const std::function<void()>& body) {
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Only the soft limit drops, because an unprivileged process could not raise a lowered hard
    // limit again.
    small.rlim_cur = bytes;
    // Must come before the lower limit, since the signal's default action kills the process.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    body();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
}

} // namespace qv::test
