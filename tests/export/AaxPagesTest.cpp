/*
 * Checks the page table XML that AaxPagesXml makes from an export request. WithKnobs builds a
 * request with fixed codes and a chosen number of controls; the tests then compare the full text
 * with stored files or search it for single elements. They cover how plug-in codes are formed,
 * what may stand inside XML comments, and how names are escaped. FourCcToString is tested on its
 * own with raw code values.
 */
#include <gtest/gtest.h>

#include "export/ExportGenerators.h"
#include "tests/export/ExportTestRequest.h"
#include "tests/support/TestFiles.h"

namespace qv::exporting {
namespace {

using qv::test::Node;

std::string GoldenText(const char* name) {
    // The expected text is the stored one plus a closing line feed, which the generator must
    // write.
    return qv::test::Golden(QV_EXPORT_TEST_DATA, name) + "\n";
}

// Packs four characters with the first in the top byte: "Acme" becomes 0x41636D65. The parameter
// type accepts only arrays of five, which is four characters and the terminator.
uint32_t Code(const char (&text)[5]) {
    return (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) |
           (uint32_t(uint8_t(text[2])) << 8) | uint8_t(text[3]);
}

ExportRequest WithKnobs(int count) {
    ExportRequest request = qv::test::SampleRequest();
    plugin::PluginDescription& d = request.project.description;
    d.aaxManufacturerId = Code("Acme");
    d.aaxProductId = Code("Dly1");
    // The sample's own controls must go, or the parameter count would not equal count.
    request.uiRoot.children.clear();
    static constexpr const char* kNames[] = {"Gain", "Mix", "Tone"};
    for (int i = 0; i < count; ++i) {
        // Every fourth knob unnamed, numbered by its place among the parameters.
        const char* text = i < 3 ? kNames[i] : i % 4 == 3 ? "" : "Knob";
        // Sliders and knobs alternate, starting with a knob, so both kinds appear in the table
        // from two controls on.
        request.uiRoot.children.push_back(Node(i % 2 ? QvuNode::Slider : QvuNode::Knob, text));
    }
    return request;
}

TEST(AaxPagesXml, ThreeParameters) {
    EXPECT_EQ(AaxPagesXml(WithKnobs(3)), GoldenText("MyDelayPages-3.xml"));
}

TEST(AaxPagesXml, TwentyParameters) {
    EXPECT_EQ(AaxPagesXml(WithKnobs(20)), GoldenText("MyDelayPages-20.xml"));
}

TEST(AaxPagesXml, PlugInCodesComeFromTheUniqueId) {
    struct Case {
        const char* uniqueId;
        const char* native;
        const char* audioSuite;
    };
    // The native code is the id cut or filled with X to four characters, so "Ab" gives "AbXX". The
    // second code puts A in the last place, or B when A already stands there, so that the two
    // differ: "GatA" gives "GatB".
    constexpr Case kCases[] = {
        {"Dly1", "Dly1", "DlyA"}, {"GatA", "GatA", "GatB"},  {"Ab", "AbXX", "AbXA"},
        {"", "XXXX", "XXXA"},     {"Long1", "Long", "LonA"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.uniqueId);
        ExportRequest request = WithKnobs(1);
        request.project.description.uniqueId = c.uniqueId;
        const String text = AaxPagesXml(request);
        const String ids = "manID='Acme' prodID='Dly1' plugID='";
        EXPECT_NE(text.find("<Plugin " + ids + c.native + "'>"), String::npos);
        EXPECT_NE(text.find("<Plugin " + ids + c.audioSuite + "'>"), String::npos);
    }
}

TEST(AaxPagesXml, CommentsNeverHoldTwoDashes) {
    ExportRequest request = WithKnobs(1);
    request.project.description.aaxManufacturerId = Code("A--B");
    request.project.description.uniqueId = "---1";
    const String text = AaxPagesXml(request);
    EXPECT_NE(text.find("<Plugin manID='A--B' prodID='Dly1' plugID='---1'>"), String::npos);
    // XML forbids two dashes in a row inside a comment, so there the second of a pair becomes a
    // question mark, while the attributes keep the real code. In "---1" only the middle dash
    // changes, giving "-?-1".
    EXPECT_NE(text.find("</Plugin><!--manID='A-?B' prodID='Dly1' plugID='-?-1'-->"), String::npos);
    for (size_t open = text.find("<!--"); open != String::npos; open = text.find("<!--", open + 4)) {
        const size_t close = text.find("-->", open + 4);
        ASSERT_NE(close, String::npos);
        EXPECT_EQ(text.substr(open + 4, close - open - 4).find("--"), String::npos)
            << text.substr(open, close - open);
    }
}

TEST(FourCcToString, WritesUnsafeBytesAsQuestionMarks) {
    struct Case {
        uint32_t code;
        const char* text;
    };
    constexpr Case kCases[] = {
        {0x41636D65u, "Acme"}, {0, "????"},           {0x41007F80u, "A???"}, {0x22262728u, "??\?("},
        {0x3C3E2020u, "??  "}, {0x7E212D5Fu, "~!-_"}, {0xFFFFFFFFu, "????"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FourCcToString(c.code), c.text);
    }
}

TEST(AaxPagesXml, EscapesMarkupAndWritesOtherCharactersAsReferences) {
    ExportRequest request = WithKnobs(0);
    plugin::PluginDescription& d = request.project.description;
    // Covers a two-byte and a four-byte UTF-8 character, a byte that is never valid, a control
    // character, and below a lead byte cut short by ">", which must not swallow it.
    d.name = "Tone & Tube \"Pro\" 'X' <Caf\xC3\xA9>";
    d.vendor = "Acme \xF0\x9F\x8E\xB8 \xFF\x01";
    request.uiRoot.children = {Node(QvuNode::Knob, "Drive \"max\" & 'more' <\xC3\xA9\xC3>"),
                               Node(QvuNode::Knob, "tab\tline\n")};
    const String text = AaxPagesXml(request);
    EXPECT_NE(
        text.find(
            "<Desc>Tone &amp; Tube \"Pro\" 'X' &lt;Caf&#xE9;&gt; 2 -&gt; 2 Acme &#x1F3B8; &#xFFFD;&#xFFFD;"
            "</Desc>"),
        String::npos);
    // Inside an attribute quotes are escaped too, unlike in the Desc text above.
    EXPECT_NE(text.find("knobID=\"Drive &quot;max&quot; &amp; &apos;more&apos; &lt;&#xE9;&#xFFFD;&gt;\""),
              String::npos);
    // As references, tab and line feed survive; an XML parser would turn the bare characters in an
    // attribute into spaces.
    EXPECT_NE(text.find("knobID=\"tab&#x9;line&#xA;\""), String::npos);
    for (const char c : text) {
        // char may be signed, which would make bytes from 0x80 up negative and spoil the range
        // test.
        const auto b = static_cast<unsigned char>(c);
        ASSERT_TRUE(b == '\t' || b == '\n' || (b >= 0x20 && b < 0x7F)) << int(b);
    }
}

} // namespace
} // namespace qv::exporting
