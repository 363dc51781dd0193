#include <algorithm>
#include <cstring>

#include "core/gfx/Canvas.h"

namespace qv::gfx {

void Surface::Clear(const Color& color) {
    const uint8_t bytes[4] = {color.r, color.g, color.b, color.a};
    uint32_t element = 0;
    std::memcpy(&element, bytes, sizeof element);

    if (width > 0 && height > 0) {
        // A list of any other length breaks the surface's invariant; writing
        // width x height elements into it would run past its end.
        const uint64_t expected = uint64_t(width) * uint64_t(height);
        if (pixels.size() != expected) return;
    }
    std::fill(pixels.begin(), pixels.end(), element);
}

} // namespace qv::gfx
