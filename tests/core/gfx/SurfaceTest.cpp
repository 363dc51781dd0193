/*
 * Checks that Clear either writes the colour to the full pixel list or leaves it untouched,
 * without changing its length. Each case starts from a known old value and compares with the
 * packed form that Element builds.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/gfx/Canvas.h"

namespace {

uint32_t Element(const qv::gfx::Color& c) {
    const uint8_t bytes[4] = {c.r, c.g, c.b, c.a};
    uint32_t e = 0;
    // Copying bytes keeps r, g, b, a in memory order whatever the machine's byte order.
    std::memcpy(&e, bytes, 4);
    return e;
}

} // namespace

TEST(SurfaceTest, ClearWritesEveryElementOrNothing) {
    const qv::gfx::Color color{200, 100, 50, 255};
    const uint32_t old = 0x01020304u;
    struct Case { const char* name; int32_t width; int32_t height; size_t elements; bool filled; };
    // The length has to match only when both sides are positive: 3 x 2 takes 6 elements, not 5 or
    // 7, while 0 x 2 fills all 4.
    const Case cases[] = {
        {"full surface", 3, 2, 6, true},
        {"zero width fills what it has", 0, 2, 4, true},
        {"negative height fills what it has", 3, -1, 2, true},
        {"no elements", 3, 2, 0, false},
        {"short list is left alone", 3, 2, 5, false},
        {"long list is left alone", 3, 2, 7, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qv::gfx::Surface s{c.width, c.height, std::vector<uint32_t>(c.elements, old)};
        s.Clear(color);
        ASSERT_EQ(s.pixels.size(), c.elements);
        for (uint32_t e : s.pixels) EXPECT_EQ(e, c.filled ? Element(color) : old);
    }
    qv::gfx::Surface s{3, 2, std::vector<uint32_t>(6)};
    s.Clear(color);
    // Byte 20 is where the last of the six elements begins, 5 x 4.
    const auto* bytes = reinterpret_cast<const uint8_t*>(s.pixels.data());
    EXPECT_EQ(bytes[20], 200);
    EXPECT_EQ(bytes[21], 100);
    EXPECT_EQ(bytes[22], 50);
    EXPECT_EQ(bytes[23], 255);
}
