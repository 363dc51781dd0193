/*
 * These tests check how an export request becomes the text of a plug-in's C++ entry file. Most of
 * them build a small request, change a few fields, turn it into placeholder/value pairs with
 * EntrySourceTokens and compare the values as exact text, since that text lands in C++ source as
 * it is. A few go further and check the filled result of PluginEntrySource, or the template itself
 * against its section files and the list of known placeholders. The last ones cover the string
 * helpers for escaping, replacing and splitting. Each test starts from its own request; the only
 * process-wide state touched is the locale, which one test switches and puts back.
 */
#include "export/PluginEntrySource.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <map>
#include <regex>

#include "export/ExportGenerators.h"
#include "export/PluginEntryTemplate.h"
#include "tests/support/TestFiles.h"

namespace qv::exporting {
namespace {

// Fields not passed here keep the defaults of QvuNode. Several tests depend on that, for instance
// for a node with no image or with no pivot set.
QvuNode Node(int32_t kind, float x = 0, float y = 0, float w = 0, float h = 0) {
    QvuNode node;
    node.kind = kind;
    node.x = x;
    node.y = y;
    node.w = w;
    node.h = h;
    return node;
}

// The default is a position within the range, not a value in its units: 0.25 on a range of 0 to 2
// means 0.5. Size and image stay unset, so such a knob yields a parameter but no image row.
QvuNode Knob(const char* text, float minValue, float maxValue, float defaultValue) {
    QvuNode node = Node(QvuNode::Knob);
    node.text = text;
    node.minValue = minValue;
    node.maxValue = maxValue;
    node.defaultValue = defaultValue;
    return node;
}

// Returns a fresh request on each call, so a test may change it freely. Other tests rely on its
// contents: the name and bundle ID appear in expected strings, and the knob is reached as
// children[0].
ExportRequest Request() {
    ExportRequest request;
    plugin::PluginDescription& d = request.project.description;
    d.name = "Half Gain";
    d.vendor = "Quorvel Tests";
    d.bundleId = "com.quorvel.tests.halfgain";
    d.uniqueId = "HfGn";
    request.uiRoot = Node(QvuNode::Panel, 0, 0, 400, 200);
    // The default is 0.25 rather than 0.5 because a first parameter at 0.5 gets special treatment,
    // shown in ParameterDefaultsFollowTheUnityGainRule.
    request.uiRoot.children.push_back(Knob("Gain", 0, 2, 0.25f));
    return request;
}

// Copies names and values into owned strings, so the map does not depend on the token vector.
// Looking up a name that is absent with [] gives an empty string, so a mistyped name reads like an
// empty value.
std::map<std::string, std::string> Tokens(const ExportRequest& request) {
    std::map<std::string, std::string> out;
    for (const EntryToken& token : EntrySourceTokens(request))
        out[std::string(token.placeholder)] = token.value;
    return out;
}

// Counts matches that do not overlap, since each search resumes behind the previous match: "aa" is
// found once in "aaa". The searched text must not be empty, or the position would never advance
// and the loop would not end.
size_t Count(std::string_view text, std::string_view what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

TEST(EntrySourceTemplate, IsTheSectionFilesJoinedInOrder) {
    std::string joined;
    std::string list = QV_ENTRY_TEMPLATE_SECTIONS;
    // The bound is <= so that the last piece, which has no bar behind it, is handled by the same
    // code. For "a|b" start goes 0, 2, 4 and the loop ends as 4 exceeds the size of 3. A bar at
    // the very end would give an empty path and fail the check below.
    for (size_t start = 0; start <= list.size();) {
        const size_t bar = std::min(list.find('|', start), list.size());
        std::string text = test::ReadFile(list.substr(start, bar - start));
        ASSERT_FALSE(text.empty()) << list.substr(start, bar - start);
        // Carriage returns are dropped so that section files saved with CRLF line ends compare the
        // same as files with LF.
        text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
        joined += text;
        start = bar + 1;
    }
    EXPECT_EQ(PluginEntryTemplate(), joined);
}

// Checks both directions: whatever looks like a placeholder in the template must be in the known
// list, and each known one must stay within its number of uses. Zero uses pass, because only the
// upper limit is tested.
TEST(EntrySourceTemplate, HoldsOnlyKnownPlaceholdersAtMostAsOftenAsTheyAreFilled) {
    const std::string text(PluginEntryTemplate());
    const std::vector<std::string_view> known = EntryPlaceholders();
    const std::regex placeholder("@@[A-Z0-9_]+@@");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), placeholder); it != std::sregex_iterator();
         ++it) {
        EXPECT_NE(std::find(known.begin(), known.end(), it->str()), known.end()) << it->str();
    }
    // A placeholder missing from this table may occur once at most. Using one of these more often
    // in the template means raising its number here.
    const std::map<std::string_view, size_t> several = {
        {"@@PLUGIN_NAME@@", 7}, {"@@PLUGIN_VENDOR@@", 2}, {"@@PLUGIN_VERSION@@", 2}, {"@@PLUGIN_URL@@", 2}};
    for (std::string_view p : known) {
        SCOPED_TRACE(std::string(p));
        const auto limit = several.find(p);
        EXPECT_LE(Count(text, p), limit == several.end() ? 1u : limit->second);
    }
}

TEST(EntrySource, LeavesNoPlaceholderOfTheTemplate) {
    const String source = PluginEntrySource(Request());
    EXPECT_EQ(source.find("@@"), String::npos);
    EXPECT_NE(source.find("constexpr const char* kPluginName = \"Half Gain\";"), String::npos);
}

// Values may themselves contain placeholder text, and it must come out unchanged. That holds only
// if inserted text is not searched again; with one replacement pass per placeholder, the name
// given here could turn into the vendor.
TEST(EntrySource, ExpandsNoPlaceholderTextInsideAValue) {
    ExportRequest request = Request();
    plugin::PluginDescription& d = request.project.description;
    d.name = "@@PLUGIN_VENDOR@@ */ \\";
    d.vendor = "@@PLUGIN_NAME@@";
    d.pluginDescription = "@@FEATURES@@ @@NUM_PARAMS@@";
    request.uiRoot.children[0].text = "@@PARAM_NAMES@@";
    const String source = PluginEntrySource(request);
    EXPECT_NE(source.find("kPluginName = \"@@PLUGIN_VENDOR@@ */ \\\\\";"), String::npos);
    EXPECT_NE(source.find("kPluginVendor = \"@@PLUGIN_NAME@@\";"), String::npos);
    EXPECT_NE(source.find("kParamNames[] = {\"@@PARAM_NAMES@@\"};"), String::npos);

    // Every placeholder text left in the output came in with a value.
    const std::string text(PluginEntryTemplate());
    const std::vector<EntryToken> tokens = EntrySourceTokens(request);
    // Predicts how often each placeholder text may remain. A token whose placeholder stands n
    // times in the template and whose value holds p once contributes n copies of p. A higher count
    // means a placeholder was left unfilled, a lower one that text inside a value was expanded.
    for (std::string_view p : EntryPlaceholders()) {
        size_t fromValues = 0;
        for (const EntryToken& token : tokens)
            fromValues += Count(text, token.placeholder) * Count(token.value, p);
        EXPECT_EQ(Count(source, p), fromValues) << p;
    }
}

// The name goes into a // comment on the first line, so a raw line break would let the rest of it
// become code. It is written as the two characters \n instead, and the closing quote and period
// keep the final backslash from joining the next line to the comment.
TEST(EntrySource, CommentHeaderCannotBeLeftByTheName) {
    ExportRequest request = Request();
    request.project.description.name = "a */ b\nint x; \\";
    const String source = PluginEntrySource(request);
    const String first = source.substr(0, source.find('\n'));
    EXPECT_EQ(first, "// PluginEntry.cpp of the plug-in \"a */ b\\nint x; \\\\\".");
}

TEST(EntrySource, TokensInTableOrder) {
    const std::vector<EntryToken> tokens = EntrySourceTokens(Request());
    const std::vector<std::string_view> names = EntryPlaceholders();
    // The size checks are ASSERTs because the loop and names[38] index into both lists; with other
    // sizes the test has to stop here. A new placeholder changes the 40 as well.
    ASSERT_EQ(tokens.size(), 40u);
    ASSERT_EQ(names.size(), tokens.size());
    for (size_t i = 0; i < tokens.size(); ++i) EXPECT_EQ(tokens[i].placeholder, names[i]);
    EXPECT_EQ(names.front(), "@@PLUGIN_ID@@");
    EXPECT_EQ(names[38], "@@AAX_PACKAGE_VERSION@@");
}

// Covers the plain description fields and the values derived from them. An empty version falls
// back to 1.0.0, and a tab in the description is escaped for use in a string literal.
TEST(EntrySourceTokens, IdentityValues) {
    ExportRequest request = Request();
    plugin::PluginDescription& d = request.project.description;
    d.version = "";
    d.website = "https://example.com";
    d.email = "a@b.c";
    d.pluginDescription = "Tab\there";
    d.numInputs = 0;
    d.numOutputs = 6;
    auto t = Tokens(request);
    EXPECT_EQ(t["@@PLUGIN_ID@@"], "com.quorvel.tests.halfgain");
    EXPECT_EQ(t["@@PLUGIN_NAME@@"], "Half Gain");
    EXPECT_EQ(t["@@PLUGIN_VERSION@@"], "1.0.0");
    EXPECT_EQ(t["@@AAX_PACKAGE_VERSION@@"], "1");
    EXPECT_EQ(t["@@PLUGIN_URL@@"], "https://example.com");
    EXPECT_EQ(t["@@PLUGIN_EMAIL@@"], "a@b.c");
    EXPECT_EQ(t["@@PLUGIN_DESCRIPTION@@"], "Tab\\there");
    EXPECT_EQ(t["@@NUM_INPUTS@@"], "0");
    EXPECT_EQ(t["@@NUM_OUTPUTS@@"], "6");
    EXPECT_EQ(t["@@IS_SYNTH@@"], "false");
    EXPECT_EQ(t["@@MIDI_INPUT@@"], "false");
    EXPECT_EQ(t["@@EVENT_INPUT@@"], "");
    // Pins the derived class ID for this identity. VST3 hosts recognise a plug-in by that ID, so a
    // change in how it is computed would make saved projects lose the plug-in.
    EXPECT_EQ(t["@@VST3_UID@@"], "0x28843284u, 0xBF4B5D74u, 0xC79D7716u, 0x80013CAAu");
    EXPECT_EQ(t["@@AAX_PAGES@@"], "Half GainPages.xml");
    EXPECT_EQ(t["@@PLUGIN_FILE_NAME@@"], "Half Gain");

    // The slash cannot be part of a file name, so it becomes an underscore in both file names.
    d.isSynth = true;
    d.name = "A/B";
    t = Tokens(request);
    EXPECT_EQ(t["@@IS_SYNTH@@"], "true");
    // The value brings its own indentation and line end, so the whole statement vanishes when the
    // value is empty.
    EXPECT_EQ(t["@@EVENT_INPUT@@"], "\t\taddEventInput(STR16(\"Event In\"), 1);\n");
    EXPECT_EQ(t["@@AAX_PAGES@@"], "A_BPages.xml");
    EXPECT_EQ(t["@@PLUGIN_FILE_NAME@@"], "A_B");
    EXPECT_NE(t["@@VST3_UID@@"], "0x28843284u, 0xBF4B5D74u, 0xC79D7716u, 0x80013CAAu");
    // MIDI input alone is enough to get the event input; being a synth is not required.
    d.isSynth = false;
    d.midiInput = true;
    EXPECT_EQ(Tokens(request)["@@MIDI_INPUT@@"], "true");
    EXPECT_EQ(Tokens(request)["@@EVENT_INPUT@@"], "\t\taddEventInput(STR16(\"Event In\"), 1);\n");
}

// A first parameter with the default 0.5 starts at the value 1, clamped to its range: on 0 to 2
// that is position 0.5, on 2 to 4 it is the value 2 at position 0. Other defaults are clamped to 0
// to 1 and scaled, so 3 on -10 to 10 gives 10. NaN counts as 0, and an empty range gives position
// 0 instead of dividing by zero.
TEST(EntrySourceTokens, ParameterDefaultsFollowTheUnityGainRule) {
    struct Case {
        const char* name;
        float minValue, maxValue, defaultValue;
        const char* defaults;
        const char* norms;
    };
    constexpr Case kCases[] = {
        {"range 0 to 1", 0, 1, 0.5f, "1, 0.5", "1, 0.5"},
        {"range 0 to 2", 0, 2, 0.5f, "1, 0.5", "0.5, 0.5"},
        {"range 2 to 4 clamps", 2, 4, 0.5f, "2, 0.5", "0, 0.5"},
        {"empty range", 3, 3, 0.5f, "3, 0.5", "0, 0.5"},
        {"other default kept", 0, 2, 0.25f, "0.5, 0.5", "0.25, 0.5"},
        {"negative default", 0, 10, -1, "0, 0.5", "0, 0.5"},
        {"default above 1", -10, 10, 3, "10, 0.5", "1, 0.5"},
        {"NaN default", 0, 10, std::numeric_limits<float>::quiet_NaN(), "0, 0.5", "0, 0.5"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ExportRequest request = Request();
        // The second knob also has the default 0.5 but keeps it, which shows that the rule does
        // not reach beyond the first parameter here.
        request.uiRoot.children = {Knob("", c.minValue, c.maxValue, c.defaultValue), Knob("", 0, 1, 0.5f)};
        auto t = Tokens(request);
        EXPECT_EQ(t["@@PARAM_DEFAULTS@@"], c.defaults);
        EXPECT_EQ(t["@@PARAM_DEFAULT_NORM@@"], c.norms);
    }
}

// Parameters are numbered depth first: the label takes no number, and the two controls inside the
// panel come before the knob that follows it. A control without text is named after its position
// counted from 1, so the slider becomes "Parameter 2".
TEST(EntrySourceTokens, ParameterRowsInTreeOrder) {
    ExportRequest request = Request();
    QvuNode panel = Node(QvuNode::Panel);
    QvuNode slider = Node(QvuNode::Slider);
    slider.minValue = -12;
    slider.maxValue = 12;
    slider.stepValue = 0.5f;
    slider.unit = "dB";
    slider.defaultValue = 0.1f;
    panel.children = {Knob("", 0, 1, 0.5f), slider};
    request.uiRoot.children = {Node(QvuNode::Label), panel, Knob("Mix \"wet\"", 0, 100, 0.5f)};
    auto t = Tokens(request);
    EXPECT_EQ(t["@@PARAM_NAMES@@"], "\"Parameter 1\", \"Parameter 2\", \"Mix \\\"wet\\\"\"");
    EXPECT_EQ(t["@@PARAM_MINS@@"], "0, -12, 0");
    EXPECT_EQ(t["@@PARAM_MAXS@@"], "1, 12, 100");
    EXPECT_EQ(t["@@PARAM_STEPS@@"], "0, 0.5, 0");
    EXPECT_EQ(t["@@PARAM_UNITS@@"], "\"\", \"dB\", \"\"");
    EXPECT_EQ(t["@@PARAM_DEFAULT_NORM@@"], "1, 0.100000001, 0.5");
    // The slider's value is computed in double: 0.1f is slightly above 0.1, so -12 + 0.1f * 24
    // gives -9.59999996. Float arithmetic would print other digits.
    EXPECT_EQ(t["@@PARAM_DEFAULTS@@"], "1, -9.59999996, 50");
    EXPECT_EQ(t["@@NUM_PARAMS@@"], "3");
}

// The values fill C++ array initialisers, which must not be empty, so one neutral row stands in
// while the counts say 0.
TEST(EntrySourceTokens, NoParametersAndNoImagesGiveNeutralRows) {
    ExportRequest request = Request();
    request.uiRoot.children = {Node(QvuNode::Label)};
    auto t = Tokens(request);
    EXPECT_EQ(t["@@PARAM_NAMES@@"], "\"\"");
    EXPECT_EQ(t["@@PARAM_DEFAULTS@@"], "0.5");
    EXPECT_EQ(t["@@PARAM_DEFAULT_NORM@@"], "0.5");
    EXPECT_EQ(t["@@PARAM_MINS@@"], "0");
    EXPECT_EQ(t["@@PARAM_MAXS@@"], "1");
    EXPECT_EQ(t["@@PARAM_STEPS@@"], "0");
    EXPECT_EQ(t["@@PARAM_UNITS@@"], "\"\"");
    EXPECT_EQ(t["@@NUM_PARAMS@@"], "0");
    EXPECT_EQ(t["@@UI_IMAGES@@"], "{\"\" , 0, 0, 0, 0, 0, 0, -1, 0}");
    EXPECT_EQ(t["@@NUM_UI_IMAGES@@"], "0");
    // The design size is 0 although the root panel is 400 by 200, because there are no image rows.
    EXPECT_EQ(t["@@DESIGN_W@@"], "0");
    EXPECT_EQ(t["@@DESIGN_H@@"], "0");
}

// Offsets of the parents add up: the image at 10, 20 in a panel at 5, 5 lands at 15, 25. After
// path, position and size come the pivot, the parameter index or -1, and a number for the kind of
// node. An unset pivot is the middle of the node, 15 and 20.5 for 30 by 41.
TEST(EntrySourceTokens, ImageRowsArePlacedAbsolutely) {
    ExportRequest request = Request();
    request.uiRoot = Node(QvuNode::Panel, 0, 0, 799.6f, 450.4f);
    QvuNode panel = Node(QvuNode::Panel, 5, 5, 300, 300);
    QvuNode image = Node(QvuNode::Image, 10, 20, 30, 41);
    image.image = "UI Generation/a \"b\".png";
    QvuNode knob = Knob("K", 0, 1, 0.5f);
    knob.x = 1;
    knob.y = 2;
    knob.w = 64;
    knob.h = 64;
    knob.image = "k.png";
    QvuNode button = Node(QvuNode::Button, 0, 0, 40, 20);
    button.image = "b.png";
    button.pivotX = 0;
    button.pivotY = 3.25f;
    // The two sliders have no image and give no row, but they still take parameter indices 0 and
    // 1, so the knob refers to index 2.
    panel.children = {image, Node(QvuNode::Slider), Node(QvuNode::Slider), knob, button};
    request.uiRoot.children = {panel};
    auto t = Tokens(request);
    EXPECT_EQ(t["@@UI_IMAGES@@"], "{\"UI Generation/a \\\"b\\\".png\", 15, 25, 30, 41, 15, 20.5, -1, 0}, "
                                  "{\"k.png\", 6, 7, 64, 64, 32, 32, 2, 1}, "
                                  "{\"b.png\", 5, 5, 40, 20, 0, 3.25, -1, 3}");
    EXPECT_EQ(t["@@NUM_UI_IMAGES@@"], "3");
    // The design size is rounded to the nearest whole number, 799.6 to 800 and 450.4 to 450.
    EXPECT_EQ(t["@@DESIGN_W@@"], "800");
    EXPECT_EQ(t["@@DESIGN_H@@"], "450");
}

// Under a German locale, printf-style output would write 0,125, which reads as two elements in an
// initialiser list. Infinity becomes the largest finite float with its sign, and NaN becomes 0,
// since neither has a plain C++ literal.
TEST(EntrySourceTokens, NumbersIgnoreTheProcessLocaleAndStayFinite) {
    ExportRequest request = Request();
    QvuNode knob =
        Knob("K", -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), 0.3f);
    knob.stepValue = 0.125f;
    knob.image = "k.png";
    knob.w = std::numeric_limits<float>::infinity();
    request.uiRoot.children = {Knob("G", 0, 2.5f, 0.5f), knob};
    request.uiRoot.w = std::numeric_limits<float>::quiet_NaN();
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // The name is copied because a later setlocale call may overwrite the string the pointer
    // refers to.
    const std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale to test against";
    auto t = Tokens(request);
    // Restored before the checks so that neither their output nor a later test runs under the
    // German locale.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(t["@@PARAM_STEPS@@"], "0, 0.125");
    // The first knob follows the unity gain rule: 1 / 2.5 = 0.4.
    EXPECT_EQ(t["@@PARAM_DEFAULT_NORM@@"], "0.4, 0.300000012");
    EXPECT_EQ(t["@@PARAM_MINS@@"], "0, -3.40282347e+38");
    EXPECT_EQ(t["@@PARAM_MAXS@@"], "2.5, 0");
    // The pivot equals the full width because half of infinity is still infinity and is limited
    // only afterwards. Limiting the width first would give half the largest float.
    EXPECT_EQ(t["@@UI_IMAGES@@"], "{\"k.png\", 0, 0, 3.40282347e+38, 0, 3.40282347e+38, 0, 1, 1}");
    EXPECT_EQ(t["@@DESIGN_W@@"], "0");
    // This scans all tokens, text values included, so names used in this request must not contain
    // "inf" or "nan".
    for (const auto& [name, value] : t) {
        EXPECT_EQ(value.find("inf"), std::string::npos) << name;
        EXPECT_EQ(value.find("nan"), std::string::npos) << name;
    }
}

// Nine significant digits are enough to restore any float exactly. 123456789 is stored as the
// nearest float, 123456792, and 1e9 switches to exponent form because it would need ten digits.
// The sign of -0 is kept.
TEST(EntrySourceTokens, NumbersAreFormattedAsNineSignificantDigits) {
    ExportRequest request = Request();
    request.uiRoot.children.clear();
    for (float step : {16777216.0f, 1e9f, -0.0f, 1.5e-5f, 0.1f, 123456789.0f}) {
        QvuNode knob = Knob("K", 0, 1, 0.5f);
        knob.stepValue = step;
        request.uiRoot.children.push_back(knob);
    }
    EXPECT_EQ(Tokens(request)["@@PARAM_STEPS@@"],
              "16777216, 1e+09, -0, 1.49999996e-05, 0.100000001, 123456792");
}

// The ID is the first four characters as ASCII bytes, filled up with X (0x58), so "Ab" gives 41 62
// 58 58. The AudioSuite ID swaps the last byte for A (0x41), or for B if the native ID already
// ends in A, so that the two always differ.
TEST(EntrySourceTokens, AaxIdentifiers) {
    struct Case {
        const char* uniqueId;
        const char* native;
        const char* audioSuite;
    };
    constexpr Case kCases[] = {
        {"Ab", "0x41625858u", "0x41625841u"},
        {"AbcA", "0x41626341u", "0x41626342u"},
        {"", "0x58585858u", "0x58585841u"},
        {"WXYZ-more", "0x5758595Au", "0x57585941u"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.uniqueId);
        ExportRequest request = Request();
        request.project.description.uniqueId = c.uniqueId;
        request.project.description.aaxManufacturerId = 0x51564C54u;
        request.project.description.aaxProductId = 7;
        auto t = Tokens(request);
        EXPECT_EQ(t["@@AAX_PLUGIN_ID@@"], c.native);
        EXPECT_EQ(t["@@AAX_PLUGIN_ID_AS@@"], c.audioSuite);
        EXPECT_EQ(t["@@AAX_MANUF_ID@@"], "0x51564C54u");
        EXPECT_EQ(t["@@AAX_PROD_ID@@"], "0x00000007u");
    }
}

// The extra AddName line appears from 32 characters on and carries the first 31. The quote at
// position 32 is therefore cut off and never reaches the literal.
TEST(EntrySourceTokens, AaxNameLineOnlyForLongNames) {
    ExportRequest request = Request();
    request.project.description.name = std::string(31, 'n');
    EXPECT_EQ(Tokens(request)["@@AAX_NAMES@@"], "");
    request.project.description.name = std::string(31, 'n') + "\"";
    EXPECT_EQ(Tokens(request)["@@AAX_NAMES@@"],
              "\t\terr = plugInDescriptor->AddName(\"" + std::string(31, 'n') + "\");\n");
}

// Takes the leading number of the version and keeps it between 1 and 2147483647, the largest
// 32-bit signed integer. Text without a leading digit, such as "v2", gives 1, as does "0.9".
TEST(EntrySourceTokens, PackageVersion) {
    struct Case {
        const char* version;
        const char* package;
    };
    constexpr Case kCases[] = {{"2.3.4", "2"},
                               {"0.9", "1"},
                               {"10", "10"},
                               {"", "1"},
                               {"v2", "1"},
                               {"007.1", "7"},
                               {"99999999999.0", "2147483647"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.version);
        ExportRequest request = Request();
        request.project.description.version = c.version;
        EXPECT_EQ(Tokens(request)["@@AAX_PACKAGE_VERSION@@"], c.package);
    }
}

// The VST3 arrangement and the AAX stem fall back to stereo independently: 7 and 12 channels have
// a stem of their own but a stereo arrangement, while 9 and 13 are stereo in both.
TEST(EntrySourceTokens, ChannelLayouts) {
    struct Case {
        uint32_t channels;
        const char* arrangement;
        const char* stem;
    };
    constexpr Case kCases[] = {
        {0, "kStereo", "Stereo"}, {1, "kMono", "Mono"},       {2, "kStereo", "Stereo"},
        {3, "k30Cine", "LCR"},    {4, "k31Cine", "LCRS"},     {5, "k50", "5_0"},
        {6, "k51", "5_1"},        {7, "kStereo", "7_0_SDDS"}, {8, "k71Cine", "7_1_SDDS"},
        {9, "kStereo", "Stereo"}, {12, "kStereo", "7_1_4"},   {13, "kStereo", "Stereo"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.channels);
        ExportRequest request = Request();
        request.project.description.numInputs = c.channels;
        // The output count always differs from the input count, so swapping the two sides would
        // show up.
        request.project.description.numOutputs = c.channels == 1 ? 2 : 1;
        auto t = Tokens(request);
        EXPECT_EQ(t["@@ARR_IN@@"], std::string("Steinberg::Vst::SpeakerArr::") + c.arrangement);
        EXPECT_EQ(t["@@AAX_STEM_IN@@"], std::string("AAX_eStemFormat_") + c.stem);
        EXPECT_EQ(t["@@ARR_OUT@@"], c.channels == 1 ? "Steinberg::Vst::SpeakerArr::kStereo"
                                                    : "Steinberg::Vst::SpeakerArr::kMono");
        EXPECT_EQ(t["@@AAX_STEM_OUT@@"], c.channels == 1 ? "AAX_eStemFormat_Stereo" : "AAX_eStemFormat_Mono");
    }
}

// The first recognised entry of a comma-separated list wins, ignoring case and outer spaces.
// Unknown entries are skipped, so "Delay, ANALYZER" gives Analyzer. A bar does not separate:
// "Instrument|Synth" is a single unknown entry and falls back to Fx.
TEST(EntrySourceTokens, Vst3PrimaryCategory) {
    struct Case {
        const char* category;
        const char* primary;
    };
    constexpr Case kCases[] = {{"Fx, Instrument", "Fx"},
                               {"Instrument|Synth", "Fx"},
                               {" instrument ", "Instrument"},
                               {"Delay, ANALYZER", "Analyzer"},
                               {"", "Fx"},
                               {"Reverb", "Fx"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.category);
        ExportRequest request = Request();
        request.project.description.vst3Category = c.category;
        EXPECT_EQ(Tokens(request)["@@VST3_CATEGORY@@"], c.primary);
    }
}

// The main category comes first and is added if the list has none: instrument for a synth,
// otherwise audio-effect. "Synth" in the list also leads to instrument and is not repeated as a
// feature. "Audio-Effect" does not count as the lower-case name, so both lines appear.
TEST(EntrySourceTokens, ClapFeatures) {
    struct Case {
        const char* features;
        bool synth;
        const char* lines;
    };
    constexpr Case kCases[] = {
        {"Synth, stereo, synth", false, "\t\"instrument\",\n\t\"stereo\",\n"},
        {"stereo", false, "\t\"audio-effect\",\n\t\"stereo\",\n"},
        {"stereo", true, "\t\"instrument\",\n\t\"stereo\",\n"},
        {"Audio-Effect", false, "\t\"audio-effect\",\n\t\"Audio-Effect\",\n"},
        {"analyzer, mono", false, "\t\"analyzer\",\n\t\"mono\",\n"},
        {" , \"q\"", false, "\t\"audio-effect\",\n\t\"\\\"q\\\"\",\n"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.features);
        ExportRequest request = Request();
        request.project.description.clapFeatures = c.features;
        request.project.description.isSynth = c.synth;
        EXPECT_EQ(Tokens(request)["@@FEATURES@@"], c.lines);
    }
}

// Entries are matched without regard to case, and repeated ones are dropped while the order stays.
// If nothing is recognised, the synth flag decides the fallback. The Effect constant is spelled
// with a capital E, unlike the others, and the comparison is exact.
TEST(EntrySourceTokens, AaxCategory) {
    struct Case {
        const char* categories;
        bool synth;
        const char* expression;
    };
    constexpr Case kCases[] = {
        {"Reverb, echo, REVERB", false, "AAX_ePlugInCategory_Reverb | AAX_ePlugInCategory_Delay"},
        {"unknown", false, "AAX_EPlugInCategory_Effect"},
        {"unknown", true, "AAX_ePlugInCategory_SWGenerators"},
        {"Synth, eq", true, "AAX_ePlugInCategory_SWGenerators | AAX_ePlugInCategory_EQ"},
        {"noise reduction, Pitch Shift, fx", false,
         "AAX_ePlugInCategory_NoiseReduction | AAX_ePlugInCategory_PitchShift | AAX_EPlugInCategory_Effect"},
        {"", false, "AAX_EPlugInCategory_Effect"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.categories);
        ExportRequest request = Request();
        request.project.description.aaxCategory = c.categories;
        request.project.description.isSynth = c.synth;
        EXPECT_EQ(Tokens(request)["@@AAX_CATEGORY@@"], c.expression);
    }
}

TEST(EscapeCppString, EscapesForTheInsideOfALiteral) {
    struct Case {
        // A string_view with an explicit length is needed because one case contains a zero byte,
        // where a C string would end.
        std::string_view text;
        const char* escaped;
    };
    // Bytes outside printable ASCII become octal escapes of three digits. Such an escape takes no
    // more than three, so the 7 after \251 stays a character of its own; a hex escape would
    // swallow it. For the same reason the input literal is split in two before its 7.
    constexpr Case kCases[] = {
        {"plain", "plain"},
        {"q\"b\\", "q\\\"b\\\\"},
        {"\r\t\n", "\\r\\t\\n"},
        {std::string_view("\x01\x7f\0", 3), "\\001\\177\\000"},
        {"\xC3\xA9"
         "7",
         "\\303\\2517"},
        {"*/ ?", "*/ ?"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.escaped);
        EXPECT_EQ(EscapeCppString(c.text), c.escaped);
    }
}

// The search goes on behind the inserted text; otherwise replacing "a" with "aa" would never end.
// An empty search text leaves the string unchanged, and an empty replacement deletes the matches.
TEST(ReplaceAll, ContinuesAfterTheInsertedText) {
    String text = "a-a";
    ReplaceAll(text, "a", "aa");
    EXPECT_EQ(text, "aa-aa");
    ReplaceAll(text, "", "x");
    EXPECT_EQ(text, "aa-aa");
    ReplaceAll(text, "-", "");
    EXPECT_EQ(text, "aaaa");
}

// Pieces are trimmed of spaces, tabs and line breaks first, and those left empty are dropped, so a
// list of only separators gives no pieces. Characters other than the given separator stay inside a
// piece.
TEST(SplitTrim, DropsEmptyPiecesAndTrims) {
    EXPECT_EQ(SplitTrim(" a , ,b\t,\r\nc \n", ','), (std::vector<String>{"a", "b", "c"}));
    EXPECT_EQ(SplitTrim("a|b,", ','), (std::vector<String>{"a|b"}));
    EXPECT_TRUE(SplitTrim("", ',').empty());
    EXPECT_TRUE(SplitTrim(" , ,", ',').empty());
}

} // namespace
} // namespace qv::exporting
