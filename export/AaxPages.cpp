/*
 * Builds the page table XML for an exported plugin as one string. AaxPagesXml derives the
 * identifier codes, escapes the description and the control names, then writes two plugin entries
 * that share one layout. In that layout every table in kPageTables is filled from the same name
 * list, starting at the first name. Text is escaped before it reaches the Append functions, which
 * insert it as it stands.
 */
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "export/ExportGenerators.h"

namespace qv::exporting {
namespace {

// One fixed grid of controls: rows times columns gives the number of cells, and categories adds
// the FirstPg lines after the page.
struct PageTable {
    const char* type;
    const char* size;
    int rows;
    int columns;
    bool categories;
};

constexpr PageTable kPageTables[] = {
    {"Av18", "24", 1, 8, true},
    {"Av1F", "48", 1, 16, false},
    {"Av41", "12", 4, 1, false},
    {"Av46", "72", 6, 4, false},
};

constexpr uint32_t kReplacement = 0xFFFD;

// The next code point of UTF-8 text; a malformed, overlong or surrogate
// sequence yields U+FFFD and consumes one byte.
uint32_t DecodeUtf8(std::string_view text, size_t& i) {
    // The index moves past the lead byte before anything can fail, so a caller's loop always
    // advances. The caller must ensure that i is inside the text.
    const auto lead = static_cast<unsigned char>(text[i++]);
    if (lead < 0x80) return lead;
    int length = 0;
    uint32_t code = 0;
    uint32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 1, code = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 2, code = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 3, code = lead & 0x07, minimum = 0x10000;
    } else {
        // Stray continuation bytes, C0, C1 and F5 upwards can't start a valid sequence.
        return kReplacement;
    }
    // A sequence cut off by the end of the text is rejected before its missing bytes are read.
    if (i + static_cast<size_t>(length) > text.size()) return kReplacement;
    for (int k = 0; k < length; ++k) {
        const auto b = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
        if ((b & 0xC0) != 0x80) return kReplacement;
        code = (code << 6) | (b & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return kReplacement;
    // Only a valid sequence consumes its continuation bytes; after a failure they are decoded
    // again on their own. C3 A9 gives (3 << 6) | 0x29, which is E9.
    i += static_cast<size_t>(length);
    return code;
}

// XML 1.0 has no form at all, not even a reference, for the other control
// characters and for U+FFFE and U+FFFF.
bool IsXmlChar(uint32_t code) {
    if (code < 0x20) return code == 0x09 || code == 0x0A || code == 0x0D;
    return code != 0xFFFE && code != 0xFFFF;
}

void AppendReference(String& out, uint32_t code) {
    // The longest reference, "&#x10FFFF;", takes 10 characters and a terminator, so 16 bytes are
    // enough.
    char buffer[16];
    const int n = std::snprintf(buffer, sizeof buffer, "&#x%X;", static_cast<unsigned>(code));
    out.append(buffer, static_cast<size_t>(n));
}

// The document declares US-ASCII, so everything outside printable ASCII is a
// character reference; names then still match the entry source's after a
// reader decodes them. Quotes are escaped in attribute values only.
String XmlEscaped(std::string_view text, bool attribute) {
    String out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const uint32_t code = DecodeUtf8(text, i);
        switch (code) {
        // Inside the switch, continue goes on to the next code point of the while loop, skipping
        // the output code below.
        case '&': out += "&amp;"; continue;
        case '<': out += "&lt;"; continue;
        case '>': out += "&gt;"; continue;
        case '"':
            out += attribute ? "&quot;" : "\"";
            continue;
        case '\'':
            out += attribute ? "&apos;" : "'";
            continue;
        default: break;
        }
        // Tabs and line breaks also become references, which keeps an XML reader from normalising
        // them to spaces in attribute values.
        if (code >= 0x20 && code < 0x7F)
            out.push_back(static_cast<char>(code));
        else
            AppendReference(out, IsXmlChar(code) ? code : kReplacement);
    }
    return out;
}

// The entry source's parameter order and names: every knob and slider in
// pre-order, an empty text numbered after the rows before it.
void CollectParameterNames(const QvuNode& node, std::vector<String>& out) {
    // The number is the control's position among all collected ones, not among the unnamed: "Gain"
    // followed by an empty text gives "Parameter 2".
    if (node.kind == QvuNode::Slider || node.kind == QvuNode::Knob)
        out.push_back(node.text.empty() ? String("Parameter " + std::to_string(out.size() + 1)) : node.text);
    for (const QvuNode& child : node.children) CollectParameterNames(child, out);
}

uint32_t FourCc(const char bytes[4]) {
    uint32_t code = 0;
    // The first character ends up in the highest byte, so "ABCD" becomes 0x41424344. The cast
    // keeps a negative char from sign-extending over the earlier bytes.
    for (int i = 0; i < 4; ++i) code = (code << 8) | static_cast<unsigned char>(bytes[i]);
    return code;
}

// A comment may not hold "--"; codes such as "A--B" are legal characters,
// so the comment's copy of them breaks each such pair.
String CommentSafe(String text) {
    // Going left to right over the changed text breaks longer runs too: "---" becomes "-?-".
    for (size_t i = 1; i < text.size(); ++i)
        if (text[i] == '-' && text[i - 1] == '-') text[i] = '?';
    return text;
}

void AppendPlugin(String& out, const String& manufacturer, const String& product, const String& plugin,
                  const String& description) {
    // The codes go into single-quoted attributes unescaped, which relies on FourCcToString having
    // replaced quotes and markup characters.
    const String ids = "manID='" + manufacturer + "' prodID='" + product + "' plugID='" + plugin + "'";
    out += "\t\t<Plugin " + ids + ">\n";
    out += "\t\t\t<Desc>" + description + "</Desc>\n";
    out += "\t\t\t<Layout>StandardLayout</Layout>\n";
    // The copied text ends with a quote, so no hyphen can touch the comment's closing mark.
    out += "\t\t</Plugin><!--" + CommentSafe(ids) + "-->\n";
}

void AppendPageTable(String& out, const PageTable& table, const std::vector<String>& names) {
    out += "\t\t\t<PageTable type='" + String(table.type) + "' pgsz='" + table.size + "'>\n";
    out += "\t\t\t\t<Page num='1'>\n";
    // Counts on across rows without a reset, so names fill the grid row by row; with 4 columns,
    // the fifth name opens row 2.
    size_t cell = 0;
    for (int row = 1; row <= table.rows; ++row) {
        for (int column = 1; column <= table.columns; ++column, ++cell) {
            out += "\t\t\t\t\t<Cell row='" + std::to_string(row) + "' col='" + std::to_string(column) + "' knobID=\"";
            // Cells beyond the last name keep an empty knobID, and names beyond the last cell
            // don't appear in this table.
            if (cell < names.size()) out += names[cell];
            out += "\" inOutButtonID=\"\" selectButtonID=\"\"/>\n";
        }
    }
    out += "\t\t\t\t</Page><!--num='1'-->\n";
    if (table.categories) {
        for (unsigned category : {0u, 1u, 2u, 4u, 8u, 16u, 32u, 64u, 128u, 256u, 512u, 1024u, 2048u})
            out += "\t\t\t\t<FirstPg cat='" + std::to_string(category) + "'>0</FirstPg>\n";
    }
    out += "\t\t\t</PageTable><!--type='" + String(table.type) + "' pgsz='" + table.size + "'-->\n";
}

} // namespace

// Unpacks a code from its highest byte down, the reverse of FourCc. Bytes that are unprintable or
// have a meaning in XML become '?', so the result is four characters long and needs no escaping.
String FourCcToString(uint32_t code) {
    String text(4, '?');
    for (int i = 0; i < 4; ++i) {
        const auto b = static_cast<unsigned char>(code >> (24 - 8 * i));
        const bool markup = b == '"' || b == '&' || b == '\'' || b == '<' || b == '>';
        if (b >= 0x20 && b <= 0x7E && !markup) text[static_cast<size_t>(i)] = static_cast<char>(b);
    }
    return text;
}

String AaxPagesXml(const ExportRequest& request) {
    const plugin::PluginDescription& d = request.project.description;
    // An identifier shorter than four characters keeps X in the remaining places: "AB" gives
    // "ABXX".
    char native[4] = {'X', 'X', 'X', 'X'};
    for (size_t i = 0; i < 4 && i < d.uniqueId.size(); ++i) native[i] = d.uniqueId[i];
    // The second code differs from the first in its last character only, so the two entries never
    // share an ID: "ABCD" gives "ABCA", and "ABCA" gives "ABCB".
    char audioSuite[4] = {native[0], native[1], native[2], native[3] == 'A' ? 'B' : 'A'};

    const String manufacturer = FourCcToString(d.aaxManufacturerId);
    const String product = FourCcToString(d.aaxProductId);
    // The joined text is escaped as a whole, so the arrow is written as "-&gt;".
    const String description = XmlEscaped(
        d.name + " " + std::to_string(d.numInputs) + " -> " + std::to_string(d.numOutputs) + " " + d.vendor, false);

    std::vector<String> names;
    CollectParameterNames(request.uiRoot, names);
    // Escaping waits until the list is complete and uses the attribute form, as AppendPageTable
    // puts the names between double quotes.
    for (String& name : names) name = XmlEscaped(name, true);

    String out;
    out += "<?xml version='1.0' encoding='US-ASCII' standalone='yes'?>\n";
    out += "<!-- Generated by the Quorvel Designer export. Parameter IDs must match kParamNames in "
           "PluginEntry.cpp. -->\n";
    out += "<PageTables vers='6.4.0.89'>\n";
    out += "\t<PageTableLayouts>\n";
    AppendPlugin(out, manufacturer, product, FourCcToString(FourCc(native)), description);
    AppendPlugin(out, manufacturer, product, FourCcToString(FourCc(audioSuite)), description);
    out += "\t\t<PTLayout name='StandardLayout'>\n";
    for (const PageTable& table : kPageTables) AppendPageTable(out, table, names);
    out += "\t\t</PTLayout>\n";
    out += "\t</PageTableLayouts>\n";
    out += "</PageTables><!--vers='6.4.0.89'-->\n";
    return out;
}

} // namespace qv::exporting
