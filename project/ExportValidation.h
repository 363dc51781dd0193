#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/String.h"
#include "project/PluginDescription.h"
#include "project/QvuNode.h"

namespace qv::plugin {

enum class ExportIssue : int32_t {
    None = 0,
    MissingName = 1,
    MissingVendor = 2,
    MissingBundleId = 3,
    BadUniqueId = 4,
    NoFormats = 5,
    NoOutputs = 6,
    NoParameters = 7,
    EmptyParameterName = 8,
    BadParameterRange = 9,
    BadParameterDefault = 10,
    BadManufacturerCode = 11,
    BadPluginCode = 12,
    BadBundleId = 13,
    BadVersion = 14,
    MissingAuSubtype = 15,
    BadAuSubtype = 16,
    MissingAaxId = 17,
    MixedVst3Primary = 18,
    LayoutMismatch = 19,
    BadEmail = 20,
    BadWebsite = 21,
    BadLv2Uri = 22,
    MissingTeamId = 23,
    SynthAuTypeMismatch = 24,
};

struct ExportValidation {
    bool ok = true;
    std::vector<ExportIssue> issues;
};

struct PluginParameter {
    String name;
    float defaultNormalized = 0;
    float minValue = 0;
    float maxValue = 1;
};

// The bundle id a new project starts with: "com.quorvel." and the name
// lower-cased, each run of characters a bundle id refuses (the dot
// included, so the id keeps three parts) made one "-", leading and trailing
// "-" dropped, and "plugin" when nothing is left. Always well formed.
String DefaultBundleId(const String& name);

uint32_t DeriveAaxId(const std::string& text);
String DeriveAuSubtype(const String& name);
void EnsureDerivedIds(PluginDescription& description);

ExportValidation ValidateExport(const PluginDescription& description);
ExportValidation ValidateExport(const PluginDescription& description,
                                const std::vector<PluginParameter>& parameters, bool requireParameters);

// What an export of this design checks, and what the setup page shows: the
// description, after EnsureDerivedIds on a copy, then the range of every
// slider and knob under `root` in pre-order (BadParameterRange for a minimum
// above the maximum, or one that is not a number).
ExportValidation ValidateDesignForExport(const PluginDescription& description, const QvuNode& root);
// The range part of the above alone, and the whole check from range findings
// worked out earlier, so a change of the description need not walk the tree.
std::vector<ExportIssue> ParameterRangeIssues(const QvuNode& root);
ExportValidation ValidateDesignForExport(const PluginDescription& description,
                                         const std::vector<ExportIssue>& rangeIssues);

const char* ToString(ExportIssue issue);
bool CanBuildVst3();

} // namespace qv::plugin
