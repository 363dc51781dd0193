/*
 * Checks that a Result hands on either a value or an error: Inner makes one or the other, and
 * Outer passes a failure on under a different value type.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Result.h"

namespace {

qv::Result<std::vector<int>> Inner(bool fail) {
    if (fail) return qv::Error{"cannot open for read", 1};
    return std::vector<int>{1, 2, 3};
}

qv::Result<void> Outer(bool fail) {
    auto r = Inner(fail);
    // Just the error moves on, as the two Result types differ.
    if (!r.ok) return std::move(r.error);
    return {};
}

} // namespace

TEST(ResultTest, SuccessCarriesEmptyError) {
    auto r = Inner(false);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.value, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(r.error.message.empty());
    EXPECT_EQ(r.error.code, 0);
}

TEST(ResultTest, FailurePassedOnKeepsFirstMessageAndCode) {
    auto r = Outer(true);
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.error.message, "cannot open for read");
    EXPECT_EQ(r.error.code, 1);
    auto inner = Inner(true);
    EXPECT_TRUE(inner.value.empty());
    EXPECT_TRUE(Outer(false).ok);
}

TEST(ResultTest, StringKeepsUtf8Bytes) {
    // Split after \x9F, since a hex escape would also take the hex digit e that follows.
    const qv::String text = "Gr\xC3\xBC\xC3\x9F"
                            "e";
    qv::Result<qv::String> r = text;
    ASSERT_TRUE(r.ok);
    // Counted in bytes: three plain letters and two two-byte ones.
    EXPECT_EQ(r.value.size(), 7u);
    EXPECT_EQ(r.value, text);
    std::string plain = r.value;
    qv::String back = plain;
    EXPECT_EQ(back, text);
}
