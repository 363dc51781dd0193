#pragma once

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

// Conversions from JSON numbers (doubles) to integers that are defined for
// every input: a plain cast of NaN, an infinity or an out-of-range value is
// undefined behaviour, and the parser can deliver infinities.
namespace qv::number {

// Truncates toward zero and clamps to the signed 32-bit range; NaN gives 0.
inline int32_t SaturateToInt32(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Truncates toward zero and clamps to the signed 64-bit range; NaN gives 0.
inline int64_t SaturateToInt64(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 9223372036854775808.0) return INT64_MAX;
    if (value < -9223372036854775808.0) return INT64_MIN;
    return static_cast<int64_t>(value);
}

// Truncates toward zero to a signed 64-bit integer; anything outside that
// range, NaN included, gives 0.
inline int64_t TruncateToInt64OrZero(double value) {
    if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0)) return 0;
    return static_cast<int64_t>(value);
}

// The low 32 bits of the value truncated to 64 bits, outside range giving 0:
// reads back both the signed form that is written and the unsigned form.
inline uint32_t LowBitsOrZero(double value) {
    return static_cast<uint32_t>(static_cast<uint64_t>(TruncateToInt64OrZero(value)));
}

// The low 32 bits of the value truncated and saturated to 64 bits.
inline uint32_t LowBitsSaturating(double value) {
    return static_cast<uint32_t>(static_cast<uint64_t>(SaturateToInt64(value)));
}

// Clamps to the float range; NaN gives 0. A double beyond that range has no
// defined conversion, and an infinity would be written back as null.
inline float SaturateToFloat(double value) {
    if (std::isnan(value)) return 0.0f;
    return static_cast<float>(std::clamp(value, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

// The 32 bits of an unsigned field read as a signed integer, as a JSON number.
inline double AsSignedNumber(uint32_t value) { return static_cast<double>(static_cast<int32_t>(value)); }

} // namespace qv::number
