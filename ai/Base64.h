#pragma once

#include <cstddef>
#include <cstdint>

#include "core/String.h"

namespace qv::ai {

// Standard Base64 (RFC 4648 alphabet with "+" and "/"), padded with "=",
// without line breaks.
String EncodeBase64(const uint8_t* data, size_t size);

} // namespace qv::ai
