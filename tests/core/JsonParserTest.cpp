/*
 * Feeds texts to qv::Json::Parse and checks the result it returns: the ok flag, the error message
 * with its offset, and the tree of values. Most tests walk a table of cases and name the current
 * one through SCOPED_TRACE, so a failure deep in a loop can be told apart. Some cases read the
 * tree's fields directly, while others call Dump(false) and compare compact text, which checks
 * order and structure in one step. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/Json.h"

TEST(JsonParserTest, ErrorsNameTheOffset) {
    struct Case {
        const char* name;
        // A std::string rather than a pointer, because the depth cases are built at run time from
        // repeated brackets.
        std::string text;
        const char* error;
    };
    const Case cases[] = {
        {"empty", "", "unexpected end of input at offset 0"},
        {"spaces", "   ", "unexpected end of input at offset 3"},
        {"trailing comma", "[1,]", "invalid value at offset 3"},
        {"missing comma", "[1 2]", "expected ',' or ']' at offset 3"},
        {"comma before brace", "{\"a\":1,}", "expected object key string at offset 7"},
        {"number key", "{1:2}", "expected object key string at offset 1"},
        {"missing colon", "{\"a\" 1}", "expected ':' at offset 5"},
        {"missing member comma", "{\"a\":1 \"b\":2}", "expected ',' or '}' at offset 7"},
        {"short literal", "tru", "invalid literal at offset 0"},
        {"capital literal", "True", "invalid value at offset 0"},
        {"nan", "nan", "invalid literal at offset 0"},
        {"literal with tail", "truex", "unexpected trailing data at offset 4"},
        {"number with tail", "12abc", "unexpected trailing data at offset 2"},
        {"lone minus", "-", "invalid number at offset 1"},
        {"two points", "[1.2.3]", "invalid number at offset 6"},
        {"bare exponent", "1e", "invalid number at offset 2"},
        {"inner minus", "1-2", "invalid number at offset 3"},
        {"byte-order mark", "\xEF\xBB\xBF{}", "invalid value at offset 0"},
        {"unterminated string", "\"abc", "unterminated string at offset 4"},
        {"unterminated escape", "\"\\", "unterminated escape at offset 2"},
        {"invalid escape", "\"\\x\"", "invalid escape at offset 3"},
        {"short unicode escape", "\"\\u12\"", "bad \\u escape at offset 3"},
        {"bad hex", "\"\\u12G4\"", "bad hex in \\u escape at offset 6"},
        {"high half before bad hex", "\"\\ud83d\\u12G4\"", "bad hex in \\u escape at offset 12"},
        {"high half before a short escape", "\"\\ud83d\\u12\"", "bad \\u escape at offset 9"},
        {"high half before an invalid escape", "\"\\ud83d\\x\"", "invalid escape at offset 9"},
        {"unclosed object", "{\"a\":1", "unexpected end of input at offset 6"},
        {"unclosed array", "[", "unexpected end of input at offset 1"},
        {"257 levels", std::string(257, '['), "maximum nesting depth exceeded at offset 256"},
        {"number at level 257", std::string(256, '[') + "1" + std::string(256, ']'),
         "maximum nesting depth exceeded at offset 256"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = qv::Json::Parse(c.text);
        // ASSERT ends the whole test here, since the error fields below mean nothing once a text
        // has been accepted.
        ASSERT_FALSE(r.ok);
        EXPECT_EQ(r.error.message, c.error);
        // Failures leave the code at 0 and the value Null, so a caller gets the details from the
        // message and never sees a half-built tree from these inputs.
        EXPECT_EQ(r.error.code, 0);
        EXPECT_EQ(r.value.kind, qv::Json::Kind::Null);
    }
}

TEST(JsonParserTest, ValuesAndLenientNumbers) {
    // Several of these spellings go beyond the JSON grammar: a leading plus, leading zeros, and a
    // point with no digit before or after it. They are accepted on purpose, so making the parser
    // stricter breaks this test.
    auto r = qv::Json::Parse("  [ 7, +1, 007, .5, 5., -0, 1e999, 2.5e-3, true, false, null, \"x\", {} ]  ");
    ASSERT_TRUE(r.ok) << r.error.message;
    const auto& items = r.value.items;
    ASSERT_EQ(items.size(), 13u);
    EXPECT_EQ(items[0].numberValue, 7);
    EXPECT_EQ(items[1].numberValue, 1);
    EXPECT_EQ(items[2].numberValue, 7);
    EXPECT_EQ(items[3].numberValue, 0.5);
    EXPECT_EQ(items[4].numberValue, 5);
    EXPECT_EQ(items[5].numberValue, 0);
    // -0.0 compares equal to 0, so the line above cannot tell whether the sign survived; signbit
    // can.
    EXPECT_TRUE(std::signbit(items[5].numberValue));
    EXPECT_TRUE(std::isinf(items[6].numberValue));
    // isinf holds for both signs, so this comparison pins the overflow of 1e999 to positive
    // infinity.
    EXPECT_GT(items[6].numberValue, 0);
    EXPECT_EQ(items[7].numberValue, 2.5e-3);
    EXPECT_EQ(items[8].kind, qv::Json::Kind::Bool);
    EXPECT_TRUE(items[8].boolValue);
    EXPECT_FALSE(items[9].boolValue);
    EXPECT_EQ(items[10].kind, qv::Json::Kind::Null);
    EXPECT_EQ(items[11].stringValue, "x");
    EXPECT_EQ(items[12].kind, qv::Json::Kind::Object);
    // Comparing numberValue says nothing about the kind, so the eight numeric items are checked
    // for it separately.
    for (size_t i = 0; i <= 7; ++i) EXPECT_EQ(items[i].kind, qv::Json::Kind::Number);
}

TEST(JsonParserTest, AnyValueIsAWholeDocument) {
    struct Case {
        const char* text;
        const char* compact;
    };
    // Scalars count as whole documents just like arrays and objects. Spaces, tabs, carriage
    // returns and line feeds around the value are skipped and do not reach the compact output.
    const Case cases[] = {
        {"[ ]", "[]"}, {"  {} ", "{}"}, {"7", "7"}, {" \"x\"\t", "\"x\""}, {"\r\nnull\n", "null"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto r = qv::Json::Parse(c.text);
        ASSERT_TRUE(r.ok) << r.error.message;
        EXPECT_EQ(r.value.Dump(false), c.compact);
    }
}

TEST(JsonParserTest, RepeatedKeyReplacesInPlace) {
    auto r = qv::Json::Parse(R"({"a":1,"b":2,"a":3})");
    ASSERT_TRUE(r.ok);
    // The later value wins but the key keeps its first position: "a" becomes 3 and still comes
    // before "b".
    EXPECT_EQ(r.value.Dump(false), R"({"a":3,"b":2})");
}

TEST(JsonParserTest, RepeatedKeyInALargeObjectReplacesInPlace) {
    std::string text = "{";
    // The loop leaves a comma after its last member, which the literal appended next needs as its
    // separator.
    for (int i = 0; i < 1000; ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    text += R"("k0":"first","k999":"last","k500":"middle","new":true})";
    auto r = qv::Json::Parse(text);
    ASSERT_TRUE(r.ok) << r.error.message;
    const auto& members = r.value.members;
    // 1000 distinct keys, three repeats and one new key make 1001 members. Because a repeat does
    // not move its key, member i still belongs to key "k" plus i, which the index checks below
    // rely on.
    ASSERT_EQ(members.size(), 1001u);
    EXPECT_EQ(members[0].second.stringValue, "first");
    EXPECT_EQ(members[500].second.stringValue, "middle");
    EXPECT_EQ(members[999].second.stringValue, "last");
    // A neighbour of a replaced member must be untouched, which catches a replacement that lands
    // one slot off.
    EXPECT_EQ(members[998].second.numberValue, 998);
    EXPECT_EQ(members[1000].first, "new");
}

TEST(JsonParserTest, StringEscapesAndRawBytes) {
    struct Case {
        const char* name;
        // Both texts are std::string because some cases hold a NUL byte, where a plain C string
        // would end early.
        std::string text;
        std::string decoded;
    };
    // A high half followed by a low half joins into one code point: D83D and DE00 give 0x10000 +
    // (0x3D << 10) + 0x200 = 0x1F600, four bytes in UTF-8. A half without its partner is kept as
    // its own three bytes, D83D becoming ED A0 BD, and the text after it is decoded afresh, so a
    // second high half can still start a pair. Raw control bytes and invalid UTF-8 pass through
    // unchanged.
    const Case cases[] = {
        {"two-byte escape", "\"\\u00e9\"", "\xC3\xA9"},
        {"three-byte escape", "\"\\u20AC\"", "\xE2\x82\xAC"},
        {"surrogate pair", "\"\\ud83d\\ude00\"", "\xF0\x9F\x98\x80"},
        {"surrogate pair in capitals, between text", "\"a\\uD834\\uDD1Eb\"", "a\xF0\x9D\x84\x9E" "b"},
        {"lone high half", "\"\\ud83d\"", "\xED\xA0\xBD"},
        {"lone low half", "\"\\ude00\"", "\xED\xB8\x80"},
        {"low half before high half", "\"\\ude00\\ud83d\"", "\xED\xB8\x80\xED\xA0\xBD"},
        {"high half before a plain byte", "\"\\ud83dx\"", "\xED\xA0\xBDx"},
        {"high half before another escape", "\"\\ud83d\\n\"", "\xED\xA0\xBD\n"},
        {"high half before a unit that is no low half", "\"\\ud83d\\u0041\"", "\xED\xA0\xBD" "A"},
        {"high half before a pair", "\"\\ud83d\\ud83d\\ude00\"", "\xED\xA0\xBD\xF0\x9F\x98\x80"},
        {"nul escape", "\"\\u0000\"", std::string(1, '\0')},
        {"short escapes", "\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"", "\"\\/\b\f\n\r\t"},
        {"raw control bytes", "\"a\nb\tc\"", "a\nb\tc"},
        {"invalid utf-8 kept", "\"\xFF\xC3\"", "\xFF\xC3"},
        {"raw nul", std::string("\"a") + '\0' + "b\"", std::string("a") + '\0' + "b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = qv::Json::Parse(c.text);
        ASSERT_TRUE(r.ok) << r.error.message;
        EXPECT_EQ(r.value.kind, qv::Json::Kind::String);
        EXPECT_EQ(r.value.stringValue, c.decoded);
    }
}

TEST(JsonParserTest, DepthCountsNestingNotValues) {
    // 256 levels is the deepest nesting accepted; one more fails in the error table above.
    auto deep = qv::Json::Parse(std::string(256, '[') + std::string(256, ']'));
    EXPECT_TRUE(deep.ok) << deep.error.message;

    std::string wide = "[";
    // 100000 siblings at one level would exceed the limit if the depth were not released after
    // each value. The text also shows that the default value limit admits 100001 values, the array
    // included.
    for (int i = 0; i < 100000; ++i) wide += i ? ",1" : "1";
    wide += "]";
    auto r = qv::Json::Parse(wide);
    ASSERT_TRUE(r.ok) << r.error.message;
    EXPECT_EQ(r.value.items.size(), 100000u);
}

TEST(JsonParserTest, ValueLimitCountsEveryValue) {
    struct Case {
        const char* name;
        const char* text;
        uint64_t maxValues;
        const char* error;  // null: parses
    };
    // A container counts as one value and so does each value inside it, but keys do not count.
    // {"a": [1], "b": 2} holds four: the object, the array, 1 and 2. With a limit of 3 the failure
    // is reported where the first value too many starts, here the 2 at offset 16.
    const Case cases[] = {
        {"scalar at the limit", "7", 1, nullptr},
        {"nothing allowed", "7", 0, "too many values at offset 0"},
        {"array and items at the limit", "[1, 2, 3]", 4, nullptr},
        {"one item over", "[1, 2, 3]", 3, "too many values at offset 7"},
        {"members count with their object", "{\"a\": [1], \"b\": 2}", 4, nullptr},
        {"member over", "{\"a\": [1], \"b\": 2}", 3, "too many values at offset 16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = qv::Json::Parse(c.text, c.maxValues);
        if (c.error == nullptr) {
            EXPECT_TRUE(r.ok) << r.error.message;
        } else {
            ASSERT_FALSE(r.ok);
            EXPECT_EQ(r.error.message, c.error);
        }
    }
}
