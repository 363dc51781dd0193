#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/Json.h"

// Anything the parser accepts, the writer must write back as a document the
// parser accepts again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto parsed = qv::Json::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!parsed.ok) return 0;
    for (bool pretty : {false, true}) {
        const qv::String text = parsed.value.Dump(pretty);
        if (!qv::Json::Parse(text).ok) std::abort();
    }
    return 0;
}
