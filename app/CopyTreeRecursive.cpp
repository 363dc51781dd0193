/*
 * Walks the source tree and rebuilds each entry's relative path beneath the destination, with file
 * system failures reported through one shared error code.
 */
#include "app/CopyTreeRecursive.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "core/File.h"
#include "core/NativePath.h"

namespace qv::designer {

namespace fs = std::filesystem;

bool CopyTreeRecursive(const qv::Path& from, const qv::Path& to) {
    const fs::path source = qv::NativePath(from);
    const fs::path destination = qv::NativePath(to);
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
        // The type tests below follow links, so a link that is kept arrives as a copy of its file,
        // or as an empty folder when it points to one.
        if (it->is_symlink(error) && !qv::File::LinkStaysWithin(from, qv::FromNativePath(it->path()))) continue;
        if (error) return false;
        if (it->is_directory(error)) {
            fs::create_directories(target, error);
        } else if (!error && it->is_regular_file(error)) {
            fs::create_directories(target.parent_path(), error);
            if (!error) fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, error);
        }
        if (error) return false;
    }
    // A failed increment turns the iterator into the end iterator, which leaves the loop before
    // its own check, so the error is tested again here.
    return !error;
}

} // namespace qv::designer
