#include "app/CopyTreeRecursive.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace qv::designer {

namespace {

namespace fs = std::filesystem;

fs::path Native(const qv::Path& path) {
    const std::string& text = path.Text();
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

bool LinkStaysWithin(const fs::path& root, const fs::path& link) {
    std::error_code error;
    const fs::path base = fs::weakly_canonical(root, error);
    if (error) return false;
    const fs::path target = fs::canonical(link, error);
    if (error) return false;
    const fs::path relative = target.lexically_relative(base);
    return !relative.empty() && *relative.begin() != "..";
}

} // namespace

bool CopyTreeRecursive(const qv::Path& from, const qv::Path& to) {
    const fs::path source = Native(from);
    const fs::path destination = Native(to);
    std::error_code error;
    fs::create_directories(destination, error);
    if (error) return false;

    fs::recursive_directory_iterator it(source, error);
    if (error) return false;
    for (const fs::recursive_directory_iterator end; it != end; it.increment(error)) {
        if (error) return false;
        const fs::path relative = it->path().lexically_relative(source);
        if (relative.empty()) return false;
        const fs::path target = destination / relative;
        if (it->is_symlink(error) && !LinkStaysWithin(source, it->path())) continue;
        if (error) return false;
        if (it->is_directory(error)) {
            fs::create_directories(target, error);
        } else if (!error && it->is_regular_file(error)) {
            fs::create_directories(target.parent_path(), error);
            if (!error) fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, error);
        }
        if (error) return false;
    }
    return !error;
}

} // namespace qv::designer
