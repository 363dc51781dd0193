/*
 * Stresses parser and writer together with hostile texts, cut-off documents, extreme numbers and
 * generated trees. The fixed cases state whether a text is accepted and, if not, the exact error.
 * The generated part builds trees with RandomJson, dumps them, parses the text and dumps again,
 * expecting the same text both times. RandomJson draws all its choices from one seeded engine, so
 * adding, removing or reordering a draw changes the values that follow.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "core/Json.h"

namespace {

// Every class of hostile input ends in a value or an error, never a crash.
TEST(JsonBadInputTest, HostileInputReturnsAnErrorOrAValue) {
    struct Case {
        const char* name;
        std::string text;
        bool ok;
        const char* error;
    };
    // Repeats an overflow, a negative overflow and an underflow 1000 times; the closing 0 follows
    // the last comma so that the array stays valid.
    std::string manyNumbers = "[";
    for (int i = 0; i < 1000; ++i) manyNumbers += "1e999,-1e999,1e-999,";
    manyNumbers += "0]";
    // The depth error falls on the first byte of level 257. Each {"a": takes five bytes and opens
    // one level, so 256 * 5 = 1280. Each [{"": also takes five bytes but opens two levels, so 128
    // * 5 = 640. Numbers too large or too small for a double are accepted, whatever the length of
    // their digits.
    const Case cases[] = {
        {"100000 brackets", std::string(100000, '['), false, "maximum nesting depth exceeded at offset 256"},
        {"100000 objects",
         [] {
             std::string s;
             for (int i = 0; i < 100000; ++i) s += "{\"a\":";
             return s;
         }(),
         false, "maximum nesting depth exceeded at offset 1280"},
        {"alternating nesting",
         [] {
             std::string s;
             for (int i = 0; i < 50000; ++i) s += "[{\"\":";
             return s;
         }(),
         false, "maximum nesting depth exceeded at offset 640"},
        {"truncated object", "{\"name\": \"Ga", false, "unterminated string at offset 12"},
        {"truncated literal", "[true, fal", false, "invalid literal at offset 7"},
        {"truncated escape", "\"\\u00", false, "bad \\u escape at offset 3"},
        {"invalid escape", "\"\\q\"", false, "invalid escape at offset 3"},
        {"lone high surrogate", "\"\\ud800\"", true, nullptr},
        {"lone low surrogate", "\"\\udfff x\"", true, nullptr},
        {"nul outside a string", std::string("[1,") + '\0' + "]", false, "invalid value at offset 3"},
        {"nul after the document", std::string("{}") + '\0', false, "unexpected trailing data at offset 2"},
        {"nul inside a string", std::string("\"") + '\0' + "\"", true, nullptr},
        {"huge exponent", "1e99999999999999999999", true, nullptr},
        {"400 digits", std::string(400, '9'), true, nullptr},
        {"long number run", std::string(100000, '1') + ".5e-99999", true, nullptr},
        {"long run of signs", std::string(100000, '-'), false, "invalid number at offset 100000"},
        {"overflow and underflow", manyNumbers, true, nullptr},
        {"form feed is no whitespace", "\f1", false, "invalid value at offset 0"},
        {"comment", "[1 /* x */]", false, "expected ',' or ']' at offset 3"},
        {"single quotes", "['a']", false, "invalid value at offset 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = qv::Json::Parse(c.text);
        // EXPECT rather than ASSERT, so that the message is still compared and the remaining cases
        // still run after a mismatch.
        EXPECT_EQ(r.ok, c.ok) << r.error.message;
        if (c.error) {
            EXPECT_EQ(r.error.message, c.error);
        }
    }
}

TEST(JsonBadInputTest, EveryTruncationOfADocumentFails) {
    const std::string doc =
        R"({"name": "G\u00e9in \"x\"", "size": [400, -3.5e2, true, false, null], "on": {}})";
    // The full text must parse first; otherwise the failures below would prove nothing about the
    // cuts.
    ASSERT_TRUE(qv::Json::Parse(doc).ok);
    for (size_t n = 0; n < doc.size(); ++n) {
        SCOPED_TRACE(n);
        // The view ends in the middle of a larger buffer, so the bytes after the cut are the rest
        // of a valid document and reading past the view's length could make the parse succeed.
        EXPECT_FALSE(qv::Json::Parse(std::string_view(doc).substr(0, n)).ok);
    }
}

TEST(JsonBadInputTest, NumbersOutOfRange) {
    auto r = qv::Json::Parse("[1e999, -1e999, 1e-999, 4.9e-324]");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.value.items[0].numberValue, std::numeric_limits<double>::infinity());
    EXPECT_EQ(r.value.items[1].numberValue, -std::numeric_limits<double>::infinity());
    EXPECT_EQ(r.value.items[2].numberValue, 0.0);
    // 4.9e-324 rounds to the smallest subnormal double, so it must not be flushed to zero as
    // 1e-999 is.
    EXPECT_EQ(r.value.items[3].numberValue, std::numeric_limits<double>::denorm_min());
    // The writer never emits what its parser rejects.
    EXPECT_EQ(r.value.Dump(false), "[null,null,0,4.9406564584124654e-324]");
}

class RandomJson {
public:
    explicit RandomJson(uint32_t seed) : rng_(seed) {}

    qv::Json Value(int depth) {
        // Kinds 4 and 5 are the containers. Beyond depth 4 the pick covers 0 to 3, so only scalars
        // remain and the recursion ends; the trees therefore stay far below the parser's limit of
        // 256 levels.
        const int kind = Pick(depth > 4 ? 4 : 6);
        switch (kind) {
        case 0:
            return qv::Json();
        case 1:
            return qv::Json(Pick(2) == 1);
        case 2:
            return qv::Json(Number());
        case 3:
            return qv::Json(Text());
        case 4: {
            qv::Json array = qv::Json::Array();
            // Pick runs once, in the loop's initialiser, so the array gets 0 to 5 elements.
            for (int i = Pick(6); i > 0; --i) array.PushBack(Value(depth + 1));
            return array;
        }
        default: {
            qv::Json object = qv::Json::Object();
            // Text can return the same key twice, and Set then replaces the earlier member, so an
            // object may hold fewer members than were drawn.
            for (int i = Pick(6); i > 0; --i) object.Set(Text(), Value(depth + 1));
            return object;
        }
        }
    }

private:
    // Gives 0 to n - 1. n must be positive, since a remainder by zero is undefined.
    int Pick(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }

    double Number() {
        switch (Pick(4)) {
        case 0:
            // Widening to 64 bits before subtracting keeps the result signed: the integers run
            // from -2^31 to 2^31 - 1.
            return static_cast<double>(static_cast<int64_t>(rng_()) - (1LL << 31));
        case 1:
            return std::uniform_real_distribution<double>(-1e6, 1e6)(rng_);
        case 2: {
            // Any bit pattern: subnormals, huge values, infinities, NaNs.
            uint64_t bits = (static_cast<uint64_t>(rng_()) << 32) | rng_();
            double d;
            // Copying the bytes reinterprets the bits as a double without breaking the aliasing
            // rules.
            std::memcpy(&d, &bits, sizeof d);
            return d;
        }
        default:
            // Eighths from 0 to 249.875, all of them exact in binary.
            return static_cast<double>(Pick(2000)) / 8.0;
        }
    }

    // Returns 0 to 11 bytes that need not be valid UTF-8 and may include quotes, backslashes,
    // control bytes and NUL, for keys as well as values.
    qv::String Text() {
        qv::String text;
        for (int i = Pick(12); i > 0; --i) {
            // Mostly plain letters, with every byte value possible.
            text.push_back(Pick(3) == 0 ? static_cast<char>(Pick(256)) : static_cast<char>('a' + Pick(26)));
        }
        return text;
    }

    std::mt19937 rng_;
};

// Compares texts, not trees, because the first dump can lose information: NaN and the infinities
// are written as null, and -0 as 0. From the first text on, nothing more may change.
TEST(JsonRoundTripTest, DumpParseDumpGivesTheSameText) {
    RandomJson random(20240601);
    for (int i = 0; i < 300; ++i) {
        const qv::Json value = random.Value(0);
        for (bool pretty : {false, true}) {
            const qv::String first = value.Dump(pretty);
            auto parsed = qv::Json::Parse(first);
            ASSERT_TRUE(parsed.ok) << parsed.error.message << "\n" << first;
            EXPECT_EQ(parsed.value.Dump(pretty), first);
        }
    }
}

} // namespace
