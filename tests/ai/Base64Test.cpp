/*
 * Checks the Base64 encoder on texts of 0 to 6 bytes, which covers each padding length, and on
 * bytes that need the last two symbols.
 */
#include <gtest/gtest.h>

#include <string>

#include "ai/Base64.h"

TEST(Base64Test, Rfc4648Vectors) {
    struct Case {
        const char* text;
        const char* encoded;
    };
    constexpr Case kCases[] = {
        {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        const std::string text = c.text;
        EXPECT_EQ(qv::ai::EncodeBase64(reinterpret_cast<const uint8_t*>(text.data()), text.size()), c.encoded);
    }
}

TEST(Base64Test, UsesPlusSlashAndKeepsZeroBytes) {
    // The first three bytes split into the 6-bit values 62, 63, 62, 63; the two zeros give AAA and
    // one pad.
    const uint8_t bytes[] = {0xFB, 0xFF, 0xBF, 0x00, 0x00};
    EXPECT_EQ(qv::ai::EncodeBase64(bytes, sizeof(bytes)), "+/+/AAA=");
}
