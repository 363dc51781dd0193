#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/Json.h"
#include "project/QvuNode.h"

// A tree read from a document must write out as one that reads back.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto parsed = qv::Json::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!parsed.ok) return 0;
    auto tree = qv::QvuTree::FromJson(parsed.value);
    if (!tree.ok) return 0;
    (void)tree.value.CountNodes();
    auto again = qv::QvuTree::FromJson(qv::Json::Parse(tree.value.root.ToJson().Dump(false)).value);
    if (!again.ok) std::abort();
    return 0;
}
