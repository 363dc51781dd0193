/*
 * Checks that a plugin description is turned into the right list of export issues, and that
 * missing ids are derived from its texts. Most cases change a valid description and compare the
 * whole issue vector, so the order of issues matters as much as their presence. ValidateExport
 * reports ids that are unset, while EnsureDerivedIds fills them beforehand and
 * ValidateDesignForExport derives them itself before checking the ranges in a node tree.
 * Description issues come ahead of parameter issues.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "project/ExportValidation.h"

using qv::plugin::ExportIssue;
using qv::plugin::PluginDescription;
using qv::plugin::PluginFormat;

namespace {

// PluginDescription::formats is a plain bit mask, so a format has to be converted before it can be
// stored there.
constexpr uint32_t Bits(PluginFormat f) { return static_cast<uint32_t>(f); }

// A description that passes every check; each case breaks one thing.
PluginDescription Valid() {
    // Only these four fields need values: a default description with derived ids fails on exactly
    // name, vendor, bundle id and unique id. The ids for AAX and Audio Unit stay unset here, which
    // matters once a case turns those formats on.
    PluginDescription d;
    d.name = "Gain";
    d.vendor = "Acme";
    d.bundleId = "com.acme.gain";
    d.uniqueId = "Gain";
    return d;
}

} // namespace

// AAX ids are a 32-bit FNV-1a hash with the top bit cleared, and 0 is replaced by 1. Hashing no
// bytes leaves the start value 0x811C9DC5, which becomes 0x011C9DC5, or 18652613.
TEST(ExportValidationTest, DerivedIds) {
    EXPECT_EQ(qv::plugin::DeriveAaxId(""), 18652613u);
    // FNV-1a of "a" is 0xE40C292C; the top bit is masked off.
    EXPECT_EQ(qv::plugin::DeriveAaxId("a"), 0xE40C292Cu & 0x7FFFFFFFu);
    // This text hashes to 0, which is no valid AAX id.
    EXPECT_EQ(qv::plugin::DeriveAaxId("0OF5AD8"), 1u);
    // Only ASCII letters and digits are kept, the result is cut at four characters, and short
    // results are filled with '0' on the right. "A-1" loses its dash, leaving "A1", and becomes
    // "A100".
    EXPECT_EQ(qv::plugin::DeriveAuSubtype("My Plug"), "MyPl");
    EXPECT_EQ(qv::plugin::DeriveAuSubtype("A-1"), "A100");
    EXPECT_EQ(qv::plugin::DeriveAuSubtype(""), "0000");
    // The literal is split because 'b' and 'e' are hex digits and would otherwise be read as part
    // of the \x9C escape. Both bytes of the non-ASCII letter are dropped, as is the space.
    EXPECT_EQ(qv::plugin::DeriveAuSubtype("\xC3\x9C" "ber 2"), "ber2");

    PluginDescription d;
    qv::plugin::EnsureDerivedIds(d);
    EXPECT_EQ(d.aaxManufacturerId, 18652613u);
    // The product id hashes vendor, a slash and name; with both texts empty only the slash is
    // left.
    EXPECT_EQ(d.aaxProductId, qv::plugin::DeriveAaxId("/"));
    EXPECT_EQ(d.auSubtype, "0000");

    // Values already set are kept, even "abc", which is too short to pass validation as a subtype.
    // The product id is still unset, so it alone is derived.
    PluginDescription set = Valid();
    set.aaxManufacturerId = 7;
    set.auSubtype = "abc";
    qv::plugin::EnsureDerivedIds(set);
    EXPECT_EQ(set.aaxManufacturerId, 7u);
    EXPECT_EQ(set.aaxProductId, qv::plugin::DeriveAaxId("Acme/Gain"));
    EXPECT_EQ(set.auSubtype, "abc");
}

// Derivation supplies ids but cannot make up the name, vendor, bundle id or unique id, so those
// four issues remain.
TEST(ExportValidationTest, DefaultDescriptionAfterDerivation) {
    PluginDescription d;
    qv::plugin::EnsureDerivedIds(d);
    auto v = qv::plugin::ValidateExport(d);
    EXPECT_FALSE(v.ok);
    EXPECT_EQ(v.issues, (std::vector<ExportIssue>{ExportIssue::MissingName, ExportIssue::MissingVendor,
                                                  ExportIssue::MissingBundleId, ExportIssue::BadUniqueId}));
    EXPECT_TRUE(qv::plugin::ValidateExport(Valid()).ok);
}

TEST(ExportValidationTest, Checks) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; a case that
        // captured a variable would not convert.
        void (*change)(PluginDescription&);
        std::vector<ExportIssue> issues;
    };
    // A version is either empty or three dot-separated runs of digits, with leading zeros allowed.
    // A bundle id needs at least one dot and no empty part, and takes a dash but not an underscore
    // or space. A unique id is exactly four characters, where a space counts but 0x7F does not.
    // Layout names such as "stereo" and "Quad" are not matched against the outputs, whereas
    // "7.1.4" must have 7 + 1 + 4 = 12.
    const Case kCases[] = {
        {"version 01.2.30", [](PluginDescription& d) { d.version = "01.2.30"; }, {}},
        {"empty version", [](PluginDescription& d) { d.version = ""; }, {}},
        {"version 1.0", [](PluginDescription& d) { d.version = "1.0"; }, {ExportIssue::BadVersion}},
        {"version 1.0.0.0", [](PluginDescription& d) { d.version = "1.0.0.0"; }, {ExportIssue::BadVersion}},
        {"version 1..0", [](PluginDescription& d) { d.version = "1..0"; }, {ExportIssue::BadVersion}},
        {"version 1.0.0.", [](PluginDescription& d) { d.version = "1.0.0."; }, {ExportIssue::BadVersion}},
        {"version 1.0.a", [](PluginDescription& d) { d.version = "1.0.a"; }, {ExportIssue::BadVersion}},
        {"bundle with dash", [](PluginDescription& d) { d.bundleId = "com.vendor.plugin-2"; }, {}},
        {"bundle no dot", [](PluginDescription& d) { d.bundleId = "vendor"; }, {ExportIssue::BadBundleId}},
        {"bundle leading dot", [](PluginDescription& d) { d.bundleId = ".com.x"; }, {ExportIssue::BadBundleId}},
        {"bundle trailing dot", [](PluginDescription& d) { d.bundleId = "com.x."; }, {ExportIssue::BadBundleId}},
        {"bundle double dot", [](PluginDescription& d) { d.bundleId = "com..x"; }, {ExportIssue::BadBundleId}},
        {"bundle underscore", [](PluginDescription& d) { d.bundleId = "com.my_plugin"; }, {ExportIssue::BadBundleId}},
        {"bundle space", [](PluginDescription& d) { d.bundleId = "com.x y"; }, {ExportIssue::BadBundleId}},
        {"bundle empty", [](PluginDescription& d) { d.bundleId = ""; }, {ExportIssue::MissingBundleId}},
        {"unique id with space", [](PluginDescription& d) { d.uniqueId = "Ab1 "; }, {}},
        {"unique id short", [](PluginDescription& d) { d.uniqueId = "Ab1"; }, {ExportIssue::BadUniqueId}},
        {"unique id long", [](PluginDescription& d) { d.uniqueId = "Ab12x"; }, {ExportIssue::BadUniqueId}},
        {"unique id high byte", [](PluginDescription& d) { d.uniqueId = "Ab1\x7F"; }, {ExportIssue::BadUniqueId}},
        {"no formats", [](PluginDescription& d) { d.formats = 0; }, {ExportIssue::NoFormats}},
        {"no formats between code and outputs",
         [](PluginDescription& d) {
             d.uniqueId = "x";
             d.formats = 0;
             d.numOutputs = 0;
             // Clearing the layout keeps LayoutMismatch out of the result, since the default
             // layout does not fit zero outputs.
             d.channelLayout = "";
         },
         {ExportIssue::BadUniqueId, ExportIssue::NoFormats, ExportIssue::NoOutputs}},
        {"no outputs", [](PluginDescription& d) { d.numOutputs = 0; d.channelLayout = ""; },
         {ExportIssue::NoOutputs}},
        {"manufacturer code ab", [](PluginDescription& d) { d.manufacturerCode = "ab"; },
         {ExportIssue::BadManufacturerCode}},
        {"bad code with AAX",
         [](PluginDescription& d) {
             d.formats = Bits(PluginFormat::Aax);
             // With AAX selected, a bad unique id is reported a second time as BadPluginCode.
             d.uniqueId = "x";
             // The product id stays unset, so this shows that one missing id of the two is enough
             // for MissingAaxId.
             d.aaxManufacturerId = 1;
         },
         {ExportIssue::BadUniqueId, ExportIssue::BadPluginCode, ExportIssue::MissingAaxId}},
        {"audio unit without subtype or team",
         [](PluginDescription& d) { d.formats = Bits(PluginFormat::AudioUnit); },
         {ExportIssue::MissingAuSubtype, ExportIssue::MissingTeamId}},
        {"audio unit short subtype synth",
         [](PluginDescription& d) {
             d.formats = Bits(PluginFormat::AudioUnit);
             // A subtype that is present but has three characters gives BadAuSubtype; only an
             // empty one gives MissingAuSubtype. The team id is filled in so that its own issue
             // stays out.
             d.auSubtype = "abc";
             d.teamId = "TEAM";
             d.isSynth = true;
         },
         {ExportIssue::BadAuSubtype, ExportIssue::SynthAuTypeMismatch}},
        {"synth with generator type",
         [](PluginDescription& d) {
             d.formats = Bits(PluginFormat::AudioUnit);
             d.auSubtype = "abcd";
             d.teamId = "TEAM";
             d.isSynth = true;
             // This differs from a synth with the default main type only in this field, and that
             // is what removes SynthAuTypeMismatch.
             d.auMainType = "kAudioUnitType_Generator";
         },
         {}},
        {"mixed primary", [](PluginDescription& d) { d.vst3Category = " FX , instrument "; },
         {ExportIssue::MixedVst3Primary}},
        {"pipe is one entry", [](PluginDescription& d) { d.vst3Category = "Fx|Instrument"; }, {}},
        {"instrument-synth", [](PluginDescription& d) { d.vst3Category = "Fx,Instrument-Synth"; }, {}},
        {"stereo with one output", [](PluginDescription& d) { d.numOutputs = 1; }, {ExportIssue::LayoutMismatch}},
        {"7.1.4 with twelve", [](PluginDescription& d) { d.channelLayout = "7.1.4"; d.numOutputs = 12; }, {}},
        {"lower-case stereo unchecked", [](PluginDescription& d) { d.channelLayout = "stereo"; d.numOutputs = 1; },
         {}},
        {"quad unchecked", [](PluginDescription& d) { d.channelLayout = "Quad"; }, {}},
        {"email a@b", [](PluginDescription& d) { d.email = "a@b"; }, {}},
        {"email ab", [](PluginDescription& d) { d.email = "ab"; }, {ExportIssue::BadEmail}},
        {"website example", [](PluginDescription& d) { d.website = "example"; }, {ExportIssue::BadWebsite}},
        {"lv2 urn", [](PluginDescription& d) { d.lv2Uri = "urn:x"; }, {}},
        {"lv2 https", [](PluginDescription& d) { d.lv2Uri = "https://a"; }, {}},
        {"lv2 capital HTTP", [](PluginDescription& d) { d.lv2Uri = "HTTP://a"; }, {ExportIssue::BadLv2Uri}},
        {"lv2 ftp", [](PluginDescription& d) { d.lv2Uri = "ftp://a"; }, {ExportIssue::BadLv2Uri}},
        {"lv2 urn without colon", [](PluginDescription& d) { d.lv2Uri = "urn"; }, {ExportIssue::BadLv2Uri}},
        {"all in order",
         [](PluginDescription& d) {
             // Starting again from a default description brings back the empty name, vendor and
             // unique id. The expected list then follows the order in which checks run, not the
             // enum values: BadBundleId precedes BadUniqueId although its value is higher. Issues
             // that exclude each other, such as MissingBundleId and BadBundleId, cannot both
             // appear.
             d = PluginDescription();
             d.bundleId = "x";
             d.version = "1";
             // 31 is 1 + 2 + 4 + 8 + 16, which selects all five formats and so brings in the Audio
             // Unit and AAX checks.
             d.formats = 31;
             // The default layout is left in place, so zero outputs raise both NoOutputs and,
             // later in the list, LayoutMismatch.
             d.numOutputs = 0;
             d.manufacturerCode = "ab";
             d.isSynth = true;
             // Entries are split at commas, trimmed and compared without regard to case.
             // "Fx|Instrument" is therefore a single entry, and "Instrument-Synth" does not count
             // as the Instrument primary.
             d.vst3Category = "Fx,Instrument";
             d.email = "x";
             d.website = "x";
             d.lv2Uri = "x";
         },
         {ExportIssue::MissingName, ExportIssue::MissingVendor, ExportIssue::BadBundleId, ExportIssue::BadVersion,
          ExportIssue::BadUniqueId, ExportIssue::NoOutputs, ExportIssue::BadManufacturerCode,
          ExportIssue::BadPluginCode, ExportIssue::MissingAuSubtype, ExportIssue::MissingTeamId,
          ExportIssue::SynthAuTypeMismatch, ExportIssue::MissingAaxId, ExportIssue::MixedVst3Primary,
          ExportIssue::LayoutMismatch, ExportIssue::BadEmail, ExportIssue::BadWebsite, ExportIssue::BadLv2Uri}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        PluginDescription d = Valid();
        c.change(d);
        auto v = qv::plugin::ValidateExport(d);
        EXPECT_EQ(v.issues, c.issues);
        EXPECT_EQ(v.ok, c.issues.empty());
    }
}

// Issues are grouped by parameter, and within one parameter run name, range, default. The first
// entry fails all three: its name is empty, its range 1 to 1 has no width, and 1.5 lies above the
// normalized limit of 1. The second fails only because -0.1 is below 0.
TEST(ExportValidationTest, ParameterChecks) {
    PluginDescription d = Valid();
    d.name = "";
    std::vector<qv::plugin::PluginParameter> params(2);
    params[0].minValue = 1;
    params[0].maxValue = 1;
    params[0].defaultNormalized = 1.5f;
    params[1].name = "Gain";
    params[1].defaultNormalized = -0.1f;
    auto v = qv::plugin::ValidateExport(d, params, true);
    EXPECT_EQ(v.issues, (std::vector<ExportIssue>{ExportIssue::MissingName, ExportIssue::EmptyParameterName,
                                                  ExportIssue::BadParameterRange, ExportIssue::BadParameterDefault,
                                                  ExportIssue::BadParameterDefault}));
    // The last argument decides whether the parameter list is checked: an empty list passes with
    // false and gives NoParameters with true.
    EXPECT_TRUE(qv::plugin::ValidateExport(Valid(), {}, false).ok);

    std::vector<qv::plugin::PluginParameter> notNumbers(1);
    notNumbers[0].name = "Mix";
    // Ordered comparisons with NaN are false, so a test written as "max <= min" would let it
    // through. The checks have to require a good range and default instead of looking for a bad
    // one.
    notNumbers[0].maxValue = std::numeric_limits<float>::quiet_NaN();
    notNumbers[0].defaultNormalized = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(qv::plugin::ValidateExport(Valid(), notNumbers, true).issues,
              (std::vector<ExportIssue>{ExportIssue::BadParameterRange, ExportIssue::BadParameterDefault}));
    EXPECT_EQ(qv::plugin::ValidateExport(Valid(), {}, true).issues, (std::vector<ExportIssue>{ExportIssue::NoParameters}));
}

TEST(ExportValidationTest, DesignChecksTheDerivedDescriptionThenEveryParameterRange) {
    auto Node = [](int32_t kind, float min, float max) {
        qv::QvuNode node;
        node.kind = kind;
        node.minValue = min;
        node.maxValue = max;
        return node;
    };
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    // The panel's reversed range 5 to 1 must be ignored, because only parameter controls have
    // their range checked. The slider's 1 to 1 passes here, unlike in ValidateExport, where a
    // parameter with equal limits is reported.
    qv::QvuNode root = Node(qv::QvuNode::Panel, 5, 1);
    root.children = {Node(qv::QvuNode::Knob, 20, 20000), Node(qv::QvuNode::Slider, 1, 1),
                     Node(qv::QvuNode::Panel, 9, 0), Node(qv::QvuNode::Label, 9, 0)};
    PluginDescription aax = Valid();
    // AAX is selected with no ids set, so the empty issue list can only come from ids being
    // derived first.
    aax.formats = Bits(PluginFormat::Aax);
    EXPECT_EQ(qv::plugin::ValidateDesignForExport(aax, root).issues, std::vector<ExportIssue>{})
        << "ids left unset are derived; a range of one value and non-parameter nodes pass";
    // The caller's description still has no id afterwards: derivation works on a separate copy.
    EXPECT_EQ(aax.aaxManufacturerId, 0u);

    // Child 2 is the panel whose own range is ignored; the walk must still go down into it to find
    // the knob with 500 above 100.
    root.children[2].children = {Node(qv::QvuNode::Knob, 500, 100)};
    root.children.push_back(Node(qv::QvuNode::Slider, 0, kNaN));
    PluginDescription unnamed = Valid();
    unnamed.name.clear();
    // Three issues are expected: the missing name first, then one range issue each for the nested
    // knob and the NaN slider. Repeats are kept, not merged.
    const auto result = qv::plugin::ValidateDesignForExport(unnamed, root);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.issues, (std::vector<ExportIssue>{ExportIssue::MissingName, ExportIssue::BadParameterRange,
                                                       ExportIssue::BadParameterRange}));
}

// A text's position in the table is the numeric value of its ExportIssue, so reordering the enum
// breaks the match. A new issue needs a new row, a higher loop limit and a new first unknown value
// in place of 25.
TEST(ExportValidationTest, IssueTexts) {
    constexpr const char* kTexts[] = {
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
    for (int i = 0; i < 25; ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(qv::plugin::ToString(static_cast<ExportIssue>(i)), kTexts[i]);
    }
    // 25 is the first value past the table and -1 lies just before it, so both ends of the range
    // must fall back to "Unknown".
    EXPECT_STREQ(qv::plugin::ToString(static_cast<ExportIssue>(25)), "Unknown");
    EXPECT_STREQ(qv::plugin::ToString(static_cast<ExportIssue>(-1)), "Unknown");
    EXPECT_TRUE(qv::plugin::CanBuildVst3());
}
