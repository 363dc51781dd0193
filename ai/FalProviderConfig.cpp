/*
 * Checks the provider's settings one by one and returns the first failure as an error worded for
 * the user.
 */
#include "ai/FalProviderConfig.h"

namespace qv::ai {

Result<void> FalProviderConfig::Validate() const {
    if (apiKey.empty()) return Error{"Fal.ai API key is missing (set it in user settings)", 0};
    // The key becomes part of a header value, which a line break would end.
    if (apiKey.find_first_of(" \t\n\v\f\r") != String::npos)
        return Error{"Fal.ai API key is malformed (contains whitespace)", 0};
    if (modelId.empty()) return Error{"Fal.ai model id is empty", 0};
    if (baseUrl.empty()) return Error{"Fal.ai base URL is empty", 0};
    if (timeoutMs <= 0) return Error{"Fal.ai timeout must be positive", 0};
    return {};
}

} // namespace qv::ai
