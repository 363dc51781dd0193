#pragma once

// What the fuzz targets share: a scratch folder of their own and a way to
// cut one input into the several files a reader takes.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

namespace qv::fuzz {

// A folder for the files one target writes, made once per process and
// emptied for every input so that no run sees another's output.
inline const std::filesystem::path& ScratchFolder() {
    static const std::filesystem::path folder = [] {
        std::filesystem::path p =
            std::filesystem::temp_directory_path() / ("qv-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(p);
        return p;
    }();
    return folder;
}

inline void ClearScratch() {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(ScratchFolder(), ignored))
        std::filesystem::remove_all(entry.path(), ignored);
}

inline std::string WriteScratch(const std::string& name, std::string_view bytes) {
    const std::filesystem::path path = ScratchFolder() / name;
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file) {
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    return path.string();
}

// Splits at the first "\n----\n": the part before and the part after. Without
// the marker the whole input is the first part and the second is empty, so
// the mutator can grow either side.
inline std::pair<std::string_view, std::string_view> SplitInput(const uint8_t* data, size_t size) {
    constexpr std::string_view kMarker = "\n----\n";
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const size_t at = all.find(kMarker);
    if (at == std::string_view::npos) return {all, {}};
    return {all.substr(0, at), all.substr(at + kMarker.size())};
}

} // namespace qv::fuzz
