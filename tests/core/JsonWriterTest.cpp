/*
 * Checks the text that qv::Json::Dump produces: layout, number format and string escapes, along
 * with the tree operations Set, Find, PushBack and copying. Sample supplies a small document with
 * nested and empty containers, which the layout and copy tests use; Numbers wraps doubles in an
 * array for the locale test. Number output is compared both with fixed strings and with what
 * snprintf gives for a large seeded set of doubles. One test changes the process-wide locale and
 * puts it back before its assertions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>

#include "core/Json.h"

namespace {

qv::Json Numbers(std::initializer_list<double> values) {
    qv::Json array = qv::Json::Array();
    for (double v : values) array.PushBack(qv::Json(v));
    return array;
}

// The order of the Set calls is the order of the output, and the copy test reaches "size" by its
// index 1, so moving or inserting members here changes what other tests expect.
qv::Json Sample() {
    qv::Json on = qv::Json::Object();
    on.Set("step", qv::Json(0.25));
    qv::Json size = qv::Json::Array();
    size.PushBack(qv::Json(400.0));
    size.PushBack(qv::Json(300.5));
    qv::Json doc = qv::Json::Object();
    doc.Set("name", qv::Json("Gain"));
    doc.Set("size", std::move(size));
    doc.Set("image", qv::Json());
    doc.Set("default", qv::Json(true));
    doc.Set("children", qv::Json::Array());
    doc.Set("on", std::move(on));
    return doc;
}

} // namespace

TEST(JsonWriterTest, PrettyAndCompactForms) {
    const qv::Json doc = Sample();
    // The pretty form indents by four spaces per level, puts a space after the colon and ends
    // without a line feed. Empty containers stay on one line, as "children" shows.
    EXPECT_EQ(doc.Dump(true), "{\n"
                              "    \"name\": \"Gain\",\n"
                              "    \"size\": [\n"
                              "        400,\n"
                              "        300.5\n"
                              "    ],\n"
                              "    \"image\": null,\n"
                              "    \"default\": true,\n"
                              "    \"children\": [],\n"
                              "    \"on\": {\n"
                              "        \"step\": 0.25\n"
                              "    }\n"
                              "}");
    EXPECT_EQ(
        doc.Dump(false),
        R"({"name":"Gain","size":[400,300.5],"image":null,"default":true,"children":[],"on":{"step":0.25}})");
    EXPECT_EQ(qv::Json::Object().Dump(true), "{}");
    EXPECT_EQ(qv::Json::Array().Dump(true), "[]");
}

TEST(JsonWriterTest, Numbers) {
    struct Case {
        const char* name;
        double number;
        const char* text;
    };
    // Whole numbers below 1e15 in magnitude are written as integers, which also turns -0.0 into
    // "0". Everything else finite follows %.17g: 1e15 has 16 digits and fits without an exponent,
    // 1e20 does not, and 0.1 shows its full 17 digits. JSON has no spelling for infinities or NaN,
    // so they become null.
    const Case cases[] = {
        {"integral", 3.0, "3"},
        {"negative", -7.0, "-7"},
        {"negative zero", -0.0, "0"},
        {"largest short integer", 999999999999999.0, "999999999999999"},
        {"1e15 through %.17g", 1e15, "1000000000000000"},
        {"2^53", 9007199254740992.0, "9007199254740992"},
        {"1e20", 1e20, "1e+20"},
        {"fraction", 0.75, "0.75"},
        {"tenth", 0.1, "0.10000000000000001"},
        {"float tenth", static_cast<double>(0.1f), "0.10000000149011612"},
        {"small", 1e-300, "1e-300"},
        {"infinity", std::numeric_limits<double>::infinity(), "null"},
        {"minus infinity", -std::numeric_limits<double>::infinity(), "null"},
        {"not a number", std::nan(""), "null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qv::Json(c.number).Dump(false), c.text);
        EXPECT_EQ(qv::Json(c.number).Dump(true), c.text);
    }
}

TEST(JsonWriterTest, NumbersMatchPrintf) {
    // The fixed seed keeps the sequence repeatable, so the index printed on failure identifies the
    // value, and i % 4 tells which generator made it.
    std::mt19937_64 rng(17);
    for (int i = 0; i < 200000; ++i) {
        double d = 0;
        switch (i % 4) {
        case 0: {
            // Any 64-bit pattern, which reaches subnormals and extreme exponents that the other
            // cases miss.
            const uint64_t bits = rng();
            std::memcpy(&d, &bits, sizeof d);
            break;
        }
        case 1:
            d = std::uniform_real_distribution<double>(-1000, 1000)(rng);
            break;
        case 2:
            // A factor from 1 up to but not including 2, in steps of 1/4096, scaled by a power of
            // two from 2^-20 to 2^59. This lands on both sides of the 1e15 bound.
            d = std::ldexp(1.0 + static_cast<double>(rng() % 4096) / 4096, static_cast<int>(rng() % 80) - 20);
            break;
        default:
            // Decimals with up to eight places, such as 12345 / 100 = 123.45, the kind of number
            // people type.
            d = static_cast<double>(rng() % 100000) / std::pow(10.0, static_cast<double>(rng() % 9));
            break;
        }
        // Infinities and NaN are written as null, which printf would not match.
        if (!std::isfinite(d)) continue;
        char expected[64];
        // Mirrors the writer's choice between its two formats; if the 1e15 bound moves there, it
        // must move here too. Below the bound the cast to long long cannot overflow.
        if (d == std::floor(d) && std::fabs(d) < 1e15) {
            std::snprintf(expected, sizeof expected, "%lld", static_cast<long long>(d));
        } else {
            std::snprintf(expected, sizeof expected, "%.17g", d);
        }
        ASSERT_EQ(qv::Json(d).Dump(false), expected) << i;
    }
}

TEST(JsonWriterTest, NumbersIgnoreTheProcessLocale) {
    const char* chosen = nullptr;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"}) {
        // setlocale returns null and leaves the locale alone when the name is not installed, so
        // the loop stops at the first one that took effect. These locales use a comma as the
        // decimal mark.
        if (std::setlocale(LC_ALL, name)) {
            chosen = name;
            break;
        }
    }
    // Dump and Parse must both run before the locale is restored, or they would not be tested
    // under it.
    const qv::String text = Numbers({2.5, 1e20, 1e-7, 0.1}).Dump(false);
    // "+2.5" and the out-of-range number take the C library's conversion.
    auto parsed = qv::Json::Parse("[2.5, +2.5, 1.5e999]");
    // Restored before anything that can leave the test early: GTEST_SKIP and a failed ASSERT both
    // return, and the comma locale would then leak into later tests.
    std::setlocale(LC_ALL, "C");
    if (!chosen) GTEST_SKIP() << "no comma-decimal locale installed";
    EXPECT_EQ(text, "[2.5,1e+20,9.9999999999999995e-08,0.10000000000000001]");
    ASSERT_TRUE(parsed.ok) << parsed.error.message;
    EXPECT_EQ(parsed.value.items[0].numberValue, 2.5);
    EXPECT_EQ(parsed.value.items[1].numberValue, 2.5);
    EXPECT_TRUE(std::isinf(parsed.value.items[2].numberValue));
}

TEST(JsonWriterTest, Escapes) {
    // The NUL is added as a char, because a NUL inside the literal would end the string there.
    const qv::String text =
        std::string("q\" b\\ t\t n\n r\r f\f b\b \x01 \x1b \x7f / \xC3\xA9 ") + '\0' + "end";
    // Quotes, backslashes and control bytes are escaped, with lower-case hex digits. The slash,
    // 0x7F and UTF-8 bytes are written as they are.
    EXPECT_EQ(qv::Json(text).Dump(false),
              "\"q\\\" b\\\\ t\\t n\\n r\\r f\\f b\\b \\u0001 \\u001b \x7f / \xC3\xA9 \\u0000end\"");
}

// A byte below 0x20 without a short escape is written as \u00XX, up to and
// including 0x1F; 0x20 and above stay as they are.
TEST(JsonWriterTest, EveryControlByteIsEscaped) {
    for (int b = 0; b <= 0x20; ++b) {
        SCOPED_TRACE(b);
        const char* shortForms = "btn\0fr";
        const char shortForm = b >= 0x08 && b <= 0x0D ? shortForms[b - 0x08] : 0;
        char expected[16];
        if (b == 0x20)
            std::snprintf(expected, sizeof expected, "\"a b\"");
        else if (shortForm)
            std::snprintf(expected, sizeof expected, "\"a\\%cb\"", shortForm);
        else
            std::snprintf(expected, sizeof expected, "\"a\\u%04xb\"", b);
        const qv::String text = std::string("a") + static_cast<char>(b) + "b";
        EXPECT_EQ(qv::Json(text).Dump(false), expected);
    }
}

TEST(JsonWriterTest, SetReplacesInPlaceAndKeysAreCaseSensitive) {
    qv::Json doc = qv::Json::Object();
    doc.Set("a", qv::Json(1.0));
    doc.Set("Name", qv::Json(2.0));
    doc.Set("a", qv::Json(3.0));
    doc.Set("name", qv::Json(4.0));
    // Replacing "a" keeps it first, while "Name" and "name" remain two separate members.
    EXPECT_EQ(doc.Dump(false), R"({"a":3,"Name":2,"name":4})");
    ASSERT_NE(doc.Find("name"), nullptr);
    EXPECT_EQ(doc.Find("name")->numberValue, 4.0);
    EXPECT_EQ(doc.Find("missing"), nullptr);
    // Find on something other than an object returns null here instead of failing.
    EXPECT_EQ(qv::Json::Array().Find("a"), nullptr);
}

TEST(JsonWriterTest, SetOnNonObjectIsStoredButNotWritten) {
    qv::Json number(5.0);
    number.Set("a", qv::Json(true));
    number.PushBack(qv::Json(1.0));
    EXPECT_NE(number.Find("a"), nullptr);
    // Dump goes by the value's kind, so the member and the item stored on a number do not show up.
    EXPECT_EQ(number.Dump(false), "5");
}

TEST(JsonWriterTest, DeepCopySharesNothing) {
    qv::Json original = Sample();
    qv::Json copy = original;
    original.Set("name", qv::Json("Other"));
    // Emptying the nested array through the original would show in the copy if the two shared
    // anything below the top level. A fresh Sample is the reference, as the original has changed
    // by now.
    original.members[1].second.items.clear();
    EXPECT_EQ(copy.Dump(false), Sample().Dump(false));
}
