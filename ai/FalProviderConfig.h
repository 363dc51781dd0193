#pragma once

#include <cstdint>

#include "core/Result.h"
#include "core/String.h"

namespace qv::ai {

// Settings of the hosted image provider. The key lives in memory only.
struct FalProviderConfig {
    String apiKey;
    // The service's model path, appended to the base address.
    String modelId;
    String baseUrl;
    int32_t timeoutMs = 30000;
    // Most status polls of one queued generation; not validated.
    int32_t maxPolls = 300;

    Result<void> Validate() const;
};

} // namespace qv::ai
