#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/gfx/Canvas.h"

// A decoded image holds exactly its pixels; a failed decode leaves the
// output untouched.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qv::gfx::Image image;
    if (!qv::gfx::Image::DecodePng(data, size, image)) {
        if (image.width != 0 || image.height != 0 || !image.pixels.empty()) std::abort();
        return 0;
    }
    if (image.width < 1 || image.height < 1 ||
        image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height))
        std::abort();
    return 0;
}
