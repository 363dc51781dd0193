#pragma once

#include <algorithm>

namespace qv::designer {

// The tallest aspect a frame stands for, in heights per width. The blank
// frame of a generation and the loading mosaic both stop here: past it a
// taller picture only costs memory and time (a typed size of 1 x 1e9 would
// otherwise ask for gigabytes, or for a billion mosaic rows every frame).
inline constexpr float kMaxFrameTallness = 100.0f;

// Height ÷ width of a frame of that size, from 0 up to kMaxFrameTallness. A
// side that is not positive (a NaN included) counts as the 3 x 2 default, and
// two infinite sides as a square.
inline float FrameTallness(float width, float height) {
    const float w = width > 0 ? width : 3.0f;
    const float h = height > 0 ? height : 2.0f;
    const float tallness = h / w;
    if (tallness != tallness) return 1.0f;
    return std::min(tallness, kMaxFrameTallness);
}

} // namespace qv::designer
