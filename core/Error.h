#pragma once

#include <cstdint>

#include "core/String.h"

namespace qv {

// Codes: 0 composed by the system, 1 cannot open, 2 missing path,
// 3 read or write failure, anything else the system's error number.
struct Error {
    String message;
    int32_t code = 0;
};

} // namespace qv
