#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include <sys/resource.h>

namespace qv::test {

// A fresh folder under the system's temporary folder, removed with all it
// holds when the test ends.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Root() const { return root_; }
    // The path of an entry below the folder, with forward slashes.
    std::string operator/(const std::string& name) const { return (root_ / name).generic_string(); }
    // Writes a file below the folder, creating its parent folders; returns its path.
    std::string Write(const std::string& name, const std::string& bytes) const;
    // The number of entries directly in the folder.
    size_t EntryCount() const;

private:
    std::filesystem::path root_;
};

// The whole file, byte for byte; empty when it cannot be read.
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

// A golden document from a test data folder. Golden files end in one line
// feed that the documents themselves lack.
std::string Golden(const std::filesystem::path& dataFolder, const std::string& name);

// Runs body with the process's file-size limit lowered to bytes (SIGXFSZ
// ignored), so that a write past it fails as on a full disk.
void WithFileSizeLimit(rlim_t bytes, const std::function<void()>& body);

} // namespace qv::test
