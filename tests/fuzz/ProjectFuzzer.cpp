#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/Json.h"
#include "project/Project.h"

// A project read from a document must write out as one that reads back.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto parsed = qv::Json::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!parsed.ok) return 0;
    auto project = qv::Project::FromJson(parsed.value);
    if (!project.ok) return 0;
    auto reparsed = qv::Json::Parse(project.value.ToJson().Dump(true));
    if (!reparsed.ok || !qv::Project::FromJson(reparsed.value).ok) std::abort();
    return 0;
}
