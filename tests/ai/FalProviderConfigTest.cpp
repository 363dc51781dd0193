/*
 * Checks that Validate stops at the first fault and reports it, in the order key, model id, base
 * address, timeout. Each row gives a complete set of settings and the one message expected, or
 * null if they are accepted.
 */
#include <gtest/gtest.h>

#include "ai/FalProviderConfig.h"

TEST(FalProviderConfigTest, ValidateReportsTheFirstFault) {
    struct Case {
        const char* name;
        const char* apiKey;
        const char* modelId;
        const char* baseUrl;
        int32_t timeoutMs;
        int32_t maxPolls;
        const char* error;
    };
    // Rows with several faults fix the order: the carriage return row also has an empty model, yet
    // the key is reported. Whitespace matters only in the key, at either end or inside. A timeout
    // of 1 is the smallest accepted, and a negative poll count passes.
    constexpr Case kCases[] = {
        {"valid", "k", "m", "https://queue.fal.run", 30000, 300, nullptr},
        {"polls are not validated", "k", "m", "u", 1, -4, nullptr},
        {"key missing wins", "", "", "", 0, 0, "Fal.ai API key is missing (set it in user settings)"},
        {"trailing space", "abc ", "m", "u", 1, 1, "Fal.ai API key is malformed (contains whitespace)"},
        {"tab", "a\tb", "m", "u", 1, 1, "Fal.ai API key is malformed (contains whitespace)"},
        {"line feed", "abc\n", "m", "u", 1, 1, "Fal.ai API key is malformed (contains whitespace)"},
        {"carriage return", "\rabc", "", "u", 1, 1, "Fal.ai API key is malformed (contains whitespace)"},
        {"model empty", "k", "", "", 0, 1, "Fal.ai model id is empty"},
        {"base empty", "k", "m", "", 0, 1, "Fal.ai base URL is empty"},
        {"whitespace elsewhere passes", "k", "m m", "u u", 1, 1, nullptr},
        {"timeout zero", "k", "m", "u", 0, 1, "Fal.ai timeout must be positive"},
        {"timeout negative", "k", "m", "u", -1, 1, "Fal.ai timeout must be positive"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // The braces fill the settings by position, so the columns must follow the order of the
        // fields.
        const qv::ai::FalProviderConfig config{c.apiKey, c.modelId, c.baseUrl, c.timeoutMs, c.maxPolls};
        const auto result = config.Validate();
        EXPECT_EQ(result.ok, c.error == nullptr);
        EXPECT_EQ(result.error.message, c.error ? c.error : "");
        EXPECT_EQ(result.error.code, 0);
    }
}
