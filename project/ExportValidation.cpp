/*
 * Checks a plug-in description and its parameters before an export and derives the ids that were
 * left unset. The checks gather their findings in a list instead of stopping at the first, and ok
 * is true when that list is empty. ValidateDesignForExport is the route for an open design: it
 * fills in derived ids on a copy, validates that copy and appends the range findings of the
 * interface tree. ToString turns a finding into its text.
 */
#include "project/ExportValidation.h"

#include <iterator>
#include <string_view>

namespace qv::plugin {
namespace {

// Indexed by the numeric value of ExportIssue in ToString, so the rows must keep the enum's order;
// a row inserted in one place only would shift the texts after it.
constexpr const char* kIssueTexts[] = {
    "None",
    "MissingName",
    "MissingVendor",
    "MissingBundleId",
    "BadUniqueId",
    "NoFormats",
    "NoOutputs",
    "NoParameters",
    "EmptyParameterName",
    "BadParameterRange",
    "BadParameterDefault",
    "BadManufacturerCode",
    "BadPluginCode",
    "BadBundleId (use reverse-DNS like com.vendor.plugin)",
    "BadVersion (use X.Y.Z, e.g. 1.0.0)",
    "MissingAuSubtype (AU needs a 4-char subtype)",
    "BadAuSubtype (exactly 4 printable chars)",
    "MissingAaxId (AAX needs numeric manufacturer/product ids)",
    "MixedVst3Primary (pick Fx or Instrument, not both)",
    "LayoutMismatch (layout channels != audio outputs)",
    "BadEmail (missing '@')",
    "BadWebsite (missing '.')",
    "BadLv2Uri (must start http://, https:// or urn:)",
    "MissingTeamId (AU needs an Apple Team ID)",
    "SynthAuTypeMismatch (synth AU type should be Generator)",
};

struct LayoutChannels {
    const char* layout;
    uint32_t channels;
};

constexpr LayoutChannels kLayoutChannels[] = {
    {"Mono", 1}, {"Stereo", 2}, {"2.1", 3}, {"5.0", 5}, {"5.1", 6}, {"7.1", 8}, {"7.1.4", 12},
};

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
// Counts bytes, not characters, and accepts 0x20 to 0x7E, so blanks pass while an accented letter
// in UTF-8 fails.
bool IsFourCharCode(const String& text) {
    if (text.size() != 4) return false;
    for (unsigned char c : text)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

// Compares whole comma-separated items without regard to ASCII case: "Dynamics, fx" has "Fx", but
// "FxRack" does not.
bool CategoryHas(const String& list, const char* name) {
    const String lowerList = AsciiLowered(list);
    const String lowerName = AsciiLowered(name);
    std::string_view rest = lowerList;
    while (true) {
        const size_t comma = rest.find(',');
        // Without a further comma the count is npos, and substr then takes the whole remainder.
        const std::string_view item = TrimBlanks(rest.substr(0, comma));
        if (!item.empty() && item == lowerName) return true;
        if (comma == std::string_view::npos) return false;
        rest.remove_prefix(comma + 1);
    }
}

bool IsWellFormedBundleId(const String& id) {
    // The search for a dot comes first because it fails on empty text, for which front() and
    // back() are undefined.
    if (id.find('.') == String::npos || id.front() == '.' || id.back() == '.') return false;
    if (id.find("..") != String::npos) return false;
    for (char c : id)
        if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != '-' && c != '.') return false;
    return true;
}

bool IsBundleIdLabelChar(char c) { return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '-'; }

// A knob whose range is one value stays at it; only an inverted range, or
// one that is not a number, has no value to export.
void CheckParameterRanges(const QvuNode& node, std::vector<ExportIssue>& issues) {
    // The comparison is negated so that a NaN at either end is reported: 1 to 1 passes, 2 to 1
    // does not. Each failing node adds its own entry.
    if ((node.kind == QvuNode::Slider || node.kind == QvuNode::Knob) && !(node.minValue <= node.maxValue))
        issues.push_back(ExportIssue::BadParameterRange);
    for (const QvuNode& child : node.children) CheckParameterRanges(child, issues);
}

// Needs exactly three runs of digits. At a dot the run before it is counted, and the last run is
// checked at the end: "1.0.0" ends with parts 2 and partLength 1, "1.0" with parts 1, and "1..0"
// fails at its second dot.
bool IsWellFormedVersion(const String& version) {
    int parts = 0;
    size_t partLength = 0;
    for (char c : version) {
        if (c == '.') {
            if (partLength == 0) return false;
            ++parts;
            partLength = 0;
        } else if (IsAsciiDigit(c)) {
            ++partLength;
        } else {
            return false;
        }
    }
    return partLength > 0 && parts == 2;
}

} // namespace

// The name becomes the last label of the id, lowered, with each run of refused characters turned
// into one hyphen. " My Synth!" gives "-my-synth-", then "my-synth" after trimming. Hyphens in the
// name itself are kept one for one. The result passes IsWellFormedBundleId.
String DefaultBundleId(const String& name) {
    String label;
    bool refused = false;
    for (const char c : AsciiLowered(name)) {
        if (IsBundleIdLabelChar(c)) {
            label.push_back(c);
            refused = false;
        } else if (!refused) {
            label.push_back('-');
            refused = true;
        }
    }
    // A name with no letter or digit has nothing left after trimming and falls back to "plugin".
    // For "-my-synth-" first is 1 and the last kept index 8, so the length is 8.
    const size_t first = label.find_first_not_of('-');
    label = first == String::npos ? String() : label.substr(first, label.find_last_not_of('-') - first + 1);
    return "com.quorvel." + (label.empty() ? String("plugin") : label);
}

// A 32-bit FNV-1a hash, so the same text gives the same id on each run; changing the steps would
// change the ids of plug-ins exported before.
uint32_t DeriveAaxId(const std::string& text) {
    uint32_t h = 0x811C9DC5u;
    for (unsigned char b : text) h = (h ^ b) * 16777619u;
    // Clearing the top bit keeps the id within a positive int32_t. Zero becomes 1 because zero
    // means "not set" to EnsureDerivedIds and ValidateExport.
    h &= 0x7FFFFFFFu;
    return h == 0 ? 1 : h;
}

// Takes the first four ASCII letters or digits, case kept, and fills up with '0': "My Gain 2"
// gives "MyGa", "EQ" gives "EQ00" and an empty name "0000".
String DeriveAuSubtype(const String& name) {
    String subtype;
    for (char c : name) {
        if (subtype.size() == 4) break;
        if (IsAsciiLetter(c) || IsAsciiDigit(c)) subtype.push_back(c);
    }
    while (subtype.size() < 4) subtype.push_back('0');
    return subtype;
}

// Only unset fields are filled, so ids chosen by the user stay. The slash keeps vendor "A" with
// name "BC" apart from vendor "AB" with name "C". Renaming a plug-in changes the ids derived from
// its name.
void EnsureDerivedIds(PluginDescription& description) {
    if (description.aaxManufacturerId == 0) description.aaxManufacturerId = DeriveAaxId(description.vendor);
    if (description.aaxProductId == 0)
        description.aaxProductId = DeriveAaxId(description.vendor + "/" + description.name);
    if (description.auSubtype.empty()) description.auSubtype = DeriveAuSubtype(description.name);
}

ExportValidation ValidateExport(const PluginDescription& d) {
    ExportValidation result;
    auto add = [&result](ExportIssue issue) { result.issues.push_back(issue); };
    const bool au = HasFormat(d.formats, PluginFormat::AudioUnit);
    const bool aax = HasFormat(d.formats, PluginFormat::Aax);

    if (d.name.empty()) add(ExportIssue::MissingName);
    if (d.vendor.empty()) add(ExportIssue::MissingVendor);
    if (d.bundleId.empty())
        add(ExportIssue::MissingBundleId);
    else if (!IsWellFormedBundleId(d.bundleId))
        add(ExportIssue::BadBundleId);
    // An empty version is accepted, as are the other optional fields below when empty.
    if (!d.version.empty() && !IsWellFormedVersion(d.version)) add(ExportIssue::BadVersion);
    if (!IsFourCharCode(d.uniqueId)) add(ExportIssue::BadUniqueId);
    if (d.formats == 0) add(ExportIssue::NoFormats);
    if (d.numOutputs == 0) add(ExportIssue::NoOutputs);
    if (!d.manufacturerCode.empty() && !IsFourCharCode(d.manufacturerCode))
        add(ExportIssue::BadManufacturerCode);
    // A bad uniqueId is reported twice when AU or AAX is chosen: as BadUniqueId above and as
    // BadPluginCode here.
    if ((au || aax) && !IsFourCharCode(d.uniqueId)) add(ExportIssue::BadPluginCode);
    if (au) {
        if (d.auSubtype.empty())
            add(ExportIssue::MissingAuSubtype);
        else if (!IsFourCharCode(d.auSubtype))
            add(ExportIssue::BadAuSubtype);
        if (d.teamId.empty()) add(ExportIssue::MissingTeamId);
        if (d.isSynth && d.auMainType == "kAudioUnitType_Effect") add(ExportIssue::SynthAuTypeMismatch);
    }
    if (aax && (d.aaxManufacturerId == 0 || d.aaxProductId == 0)) add(ExportIssue::MissingAaxId);
    if (CategoryHas(d.vst3Category, "Fx") && CategoryHas(d.vst3Category, "Instrument"))
        add(ExportIssue::MixedVst3Primary);
    // A layout name that is not in the table matches no row and is not checked. "5.1" needs 6
    // outputs, so 2 are reported.
    for (const LayoutChannels& row : kLayoutChannels)
        if (d.channelLayout == row.layout && row.channels != d.numOutputs) add(ExportIssue::LayoutMismatch);
    if (!d.email.empty() && d.email.find('@') == String::npos) add(ExportIssue::BadEmail);
    if (!d.website.empty() && d.website.find('.') == String::npos) add(ExportIssue::BadWebsite);
    if (!d.lv2Uri.empty() && !d.lv2Uri.starts_with("http://") && !d.lv2Uri.starts_with("https://") &&
        !d.lv2Uri.starts_with("urn:"))
        add(ExportIssue::BadLv2Uri);

    result.ok = result.issues.empty();
    return result;
}

ExportValidation ValidateExport(const PluginDescription& description,
                                const std::vector<PluginParameter>& parameters, bool requireParameters) {
    ExportValidation result = ValidateExport(description);
    if (requireParameters && parameters.empty()) result.issues.push_back(ExportIssue::NoParameters);
    for (const PluginParameter& p : parameters) {
        if (p.name.empty()) result.issues.push_back(ExportIssue::EmptyParameterName);
        // Written so that a NaN fails the checks instead of slipping past them.
        if (!(p.minValue < p.maxValue)) result.issues.push_back(ExportIssue::BadParameterRange);
        if (!(p.defaultNormalized >= 0 && p.defaultNormalized <= 1))
            result.issues.push_back(ExportIssue::BadParameterDefault);
    }
    // Worked out again, since the base check set ok before the parameter findings were added.
    result.ok = result.issues.empty();
    return result;
}

std::vector<ExportIssue> ParameterRangeIssues(const QvuNode& root) {
    std::vector<ExportIssue> issues;
    CheckParameterRanges(root, issues);
    return issues;
}

ExportValidation ValidateDesignForExport(const PluginDescription& description,
                                         const std::vector<ExportIssue>& rangeIssues) {
    // The caller's description stays as it was. With the ids derived first, MissingAaxId and
    // MissingAuSubtype cannot come up on this route.
    PluginDescription derived = description;
    EnsureDerivedIds(derived);
    ExportValidation result = ValidateExport(derived);
    result.issues.insert(result.issues.end(), rangeIssues.begin(), rangeIssues.end());
    result.ok = result.issues.empty();
    return result;
}

// Walks the tree on each call; a caller that already holds the range findings, as
// DesignerController does per revision, can pass them to the other overload.
ExportValidation ValidateDesignForExport(const PluginDescription& description, const QvuNode& root) {
    return ValidateDesignForExport(description, ParameterRangeIssues(root));
}

const char* ToString(ExportIssue issue) {
    const auto index = static_cast<int32_t>(issue);
    // Guards the table against values outside the enum, negative ones included.
    if (index < 0 || index >= static_cast<int32_t>(std::size(kIssueTexts))) return "Unknown";
    return kIssueTexts[index];
}

bool CanBuildVst3() { return true; }

} // namespace qv::plugin
