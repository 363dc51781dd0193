/*
 * Rebuilds the designer's node tree from two JSON files: a report listing image slices with their
 * boxes, and a manifest describing the controls they show. Reading, parsing and the check of the
 * report's type come first; only then is the old widget tree dropped and the root refilled, with
 * an optional background image ahead of one child per usable report entry. Entries are matched to
 * manifest controls by name, and one without a match gets default values. The view model is marked
 * dirty at the end.
 */
#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/File.h"
#include "core/Json.h"
#include "core/NumberConversion.h"
#include "project/DesignerController.h"

namespace qv::designer {

namespace {

// A null object is allowed and gives the fallback, which lets the import pass a control that was
// not found in the manifest.
double JsonNum(const Json* object, const char* key, double fallback) {
    const Json* value = object ? FindOfKind(*object, key, Json::Kind::Number) : nullptr;
    return value ? value->numberValue : fallback;
}

String JsonStr(const Json* object, const char* key) {
    const Json* value = object ? FindOfKind(*object, key, Json::Kind::String) : nullptr;
    return value ? value->stringValue : String();
}

// Does no bounds check: callers first establish the length with IsArrayOf.
float ElementFloat(const Json& array, size_t index) {
    const Json& element = array.items[index];
    return element.kind == Json::Kind::Number ? number::SaturateToFloat(element.numberValue) : 0.0f;
}

bool IsArrayOf(const Json* value, size_t size) {
    return value != nullptr && value->kind == Json::Kind::Array && value->items.size() == size;
}

// The report names an image in the slicing tool's output folder; anything but
// a bare file name could make a node's image point outside the asset folder.
bool IsBareFileName(const String& name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of("/\\") == String::npos;
}

bool IsBackgroundCandidate(const Path& entry) {
    const String extension = entry.Extension();
    if (extension != ".png" && extension != ".jpg" && extension != ".jpeg") return false;
    return entry.Filename().find("-bg-") != String::npos;
}

// An unknown or empty type becomes an image, which takes no parameter index.
int32_t KindForType(const String& type) {
    if (type == "knob") return QvuNode::Knob;
    if (type == "fader" || type == "slider") return QvuNode::Slider;
    if (type == "button" || type == "toggle" || type == "radio") return QvuNode::Button;
    return QvuNode::Image;
}

// The manifest's controls by name, the first of a repeated name winning,
// so that each report entry finds its control without a search.
std::unordered_map<std::string_view, const Json*> ControlsByName(const Json& manifest) {
    // The keys are views into the manifest's own strings and the values point at its items, so the
    // manifest must outlive the map and stay unchanged.
    std::unordered_map<std::string_view, const Json*> byName;
    const Json* controls = FindOfKind(manifest, "controls", Json::Kind::Array);
    if (controls == nullptr) return byName;
    byName.reserve(controls->items.size());
    for (const Json& control : controls->items) {
        const Json* controlName = FindOfKind(control, "name", Json::Kind::String);
        if (controlName != nullptr) byName.emplace(controlName->stringValue, &control);
    }
    return byName;
}

} // namespace

// Returns the number of nodes added under the root, the background included. An error return
// leaves the current tree as it was.
Result<uint32_t> DesignerController::ImportSliceManifest(const Path& manifestPath, const Path& reportPath,
                                                         const String& imagePrefix) {
    auto manifestText = File::ReadAllText(manifestPath);
    if (!manifestText.ok) return std::move(manifestText.error);
    auto reportText = File::ReadAllText(reportPath);
    if (!reportText.ok) return std::move(reportText.error);
    auto manifestJson = Json::Parse(manifestText.value);
    if (!manifestJson.ok) return std::move(manifestJson.error);
    auto reportJson = Json::Parse(reportText.value);
    if (!reportJson.ok) return std::move(reportJson.error);
    const Json& manifest = manifestJson.value;
    const Json& report = reportJson.value;
    if (report.kind != Json::Kind::Array) return Error{"slice-report must be a JSON array", 0};

    // The widget tree points into the children about to be destroyed.
    DropWidgetTree();
    ++qvuRevision;
    QvuNode& root = qvu.root;
    root.kind = QvuNode::Panel;
    // Position, colours and other root fields not set here keep their earlier values, as does the
    // size when the manifest has no two-element imageSize.
    root.children.clear();

    const Json* imageSize = manifest.Find("imageSize");
    if (IsArrayOf(imageSize, 2)) {
        root.w = ElementFloat(*imageSize, 0);
        root.h = ElementFloat(*imageSize, 1);
    }

    // Trailing separators go so that the join with a file name adds exactly one: "ui/cuts//"
    // becomes "ui/cuts".
    String prefix = imagePrefix;
    while (!prefix.empty() && (prefix.back() == '/' || prefix.back() == '\\')) prefix.pop_back();

    uint32_t count = 0;
    // The folder sits beside the one holding the manifest: a/b/slices.json leads to a/Ui
    // Backgrounds. If it cannot be listed, the import goes on without a background.
    const Path backgrounds = Path(Path(manifestPath.Parent()).Parent()).Child("Ui Backgrounds");
    auto listing = File::ListDirectory(backgrounds);
    if (listing.ok) {
        std::vector<String> candidates;
        for (const Path& entry : listing.value)
            if (IsBackgroundCandidate(entry)) candidates.push_back(entry.Filename());
        if (!candidates.empty()) {
            // std::string compares as unsigned bytes, a prefix first.
            const String& chosen = *std::min_element(candidates.begin(), candidates.end());
            QvuNode background;
            background.kind = QvuNode::Image;
            background.x = 0;
            background.y = 0;
            background.w = root.w;
            background.h = root.h;
            background.text = "background";
            // Steps up from the prefix just as the disk lookup steps up from the manifest's
            // folder: "assets/cuts" leads to "assets/Ui Backgrounds/" plus the file name.
            background.image = Path(prefix).Parent() + "/Ui Backgrounds/" + chosen;
            root.children.push_back(std::move(background));
            count = 1;
        }
    }

    // Only sliders and knobs use up an index, in report order: knob, button, fader get 0, -1 and
    // 1.
    int32_t nextParameter = 0;
    const auto controlsByName = ControlsByName(manifest);
    for (const Json& entry : report.items) {
        const String name = JsonStr(&entry, "name");
        const String file = JsonStr(&entry, "file");
        const Json* box = entry.Find("box");
        if (name.empty() || file.empty() || !IsArrayOf(box, 4)) continue;
        if (!IsBareFileName(file)) continue;

        const auto found = controlsByName.find(name);
        const Json* control = found == controlsByName.end() ? nullptr : found->second;
        String type = JsonStr(&entry, "type");
        // The report's own type wins; the manifest's is used only when that is missing or empty.
        if (type.empty()) type = JsonStr(control, "type");

        QvuNode node;
        node.kind = KindForType(type);
        node.x = ElementFloat(*box, 0);
        node.y = ElementFloat(*box, 1);
        node.w = ElementFloat(*box, 2);
        node.h = ElementFloat(*box, 3);
        node.text = name;
        node.image = prefix.empty() ? file : String(prefix + "/" + file);

        const Json* pivot = entry.Find("pivotRel");
        if (IsArrayOf(pivot, 2)) {
            node.pivotX = ElementFloat(*pivot, 0);
            node.pivotY = ElementFloat(*pivot, 1);
        }

        if (node.kind == QvuNode::Slider || node.kind == QvuNode::Knob) {
            node.parameterIndex = nextParameter;
            node.minValue = number::SaturateToFloat(JsonNum(control, "min", 0.0));
            node.maxValue = number::SaturateToFloat(JsonNum(control, "max", 1.0));
            // Read back from the node so that the default is scaled against the range as stored,
            // after saturation to float.
            const double min = node.minValue;
            const double max = node.maxValue;
            const double wanted = JsonNum(control, "default", min + (max - min) * 0.5);
            const double clamped = min > wanted ? min : std::min(max, wanted);
            // Stored as a fraction of the range: with min 20, max 220 and default 70 it is 50 /
            // 200 = 0.25, and a default of 500 is clamped to 220, giving 1. An empty or inverted
            // range takes 0.5, which avoids dividing by zero.
            node.defaultValue = node.maxValue > node.minValue ? static_cast<float>((clamped - min) / (max - min)) : 0.5f;
            node.stepValue = number::SaturateToFloat(JsonNum(control, "step", 0.0));
            node.unit = JsonStr(control, "unit");
            ++nextParameter;
        }

        root.children.push_back(std::move(node));
        ++count;
    }

    viewModelDirty = true;
    return count;
}

} // namespace qv::designer
