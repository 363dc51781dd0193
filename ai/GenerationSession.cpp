/*
 * Holds the list of generated variations, the current selection and the way to and from the
 * history file. Generate runs the pipeline and appends; Select, Find and Remove look an entry up
 * by id. The selection is an index, and copies is a second list parallel to the first, so each
 * change of the list must keep both in step. Snapshots share copies without pictures, which ToJson
 * can write apart from the live list. Load replaces the whole state, and only after the file has
 * been read without error.
 */
#include "ai/GenerationSession.h"

#include <unordered_set>
#include <utility>

#include "ai/AiPipeline.h"
#include "core/File.h"
#include "core/Json.h"
#include "core/NumberConversion.h"

namespace qv::ai {
namespace {

// A parsed value costs about a hundred bytes, many times the few bytes of
// text of a number in an array. The history writes its trees spaced out,
// at well over 16 bytes a value; a denser file (a picture stored as an array
// of numbers) is refused rather than grown to many times its size.
uint64_t HistoryValueLimit(size_t textSize) {
    // A text of 1,600,000 bytes may hold 1,100,000 values.
    return 1'000'000 + textSize / 16;
}

// An absent member passes, which makes the field optional; only a wrong kind is refused.
bool IsPresentAndNot(const qv::Json* member, qv::Json::Kind kind) {
    return member != nullptr && member->kind != kind;
}

// A missing key leaves out at its default; a number outside the range is capped, so 3000000000
// becomes 2147483647.
qv::Result<void> ReadInt32(const qv::Json& object, const char* key, const char* error, int32_t& out) {
    const qv::Json* member = object.Find(key);
    if (member == nullptr) return {};
    if (member->kind != qv::Json::Kind::Number) return qv::Error{error, 0};
    out = qv::number::SaturateToInt32(member->numberValue);
    return {};
}

// Only "qvu" is required; other absent fields keep the defaults of Variation.
qv::Result<Variation> VariationFromJson(const qv::Json& value) {
    if (value.kind != qv::Json::Kind::Object) return qv::Error{"variation is not an object", 0};
    Variation variation;

    const qv::Json* id = value.Find("id");
    if (IsPresentAndNot(id, qv::Json::Kind::Number)) return qv::Error{"variation id is not a number", 0};
    // Goes through 64 bits, so both ways of writing an id work: -1 and 4294967295 give the same
    // value. Capping to 32 signed bits would turn the second into 2147483647.
    if (id != nullptr) variation.id = static_cast<uint32_t>(qv::number::SaturateToInt64(id->numberValue));

    const qv::Json* prompt = value.Find("prompt");
    if (IsPresentAndNot(prompt, qv::Json::Kind::String))
        return qv::Error{"variation prompt is not a string", 0};
    if (prompt != nullptr) variation.prompt = prompt->stringValue;

    const qv::Json* model = value.Find("model");
    if (IsPresentAndNot(model, qv::Json::Kind::String))
        return qv::Error{"variation model is not a string", 0};
    if (model != nullptr) variation.model = model->stringValue;

    const qv::Json* qvu = value.Find("qvu");
    if (qvu == nullptr) return qv::Error{"variation has no QVUIS", 0};
    auto tree = qv::QvuTree::FromJson(*qvu);
    if (!tree.ok) return std::move(tree.error);
    variation.tree = std::move(tree.value);

    const qv::Json* png = value.Find("png");
    if (IsPresentAndNot(png, qv::Json::Kind::Array)) return qv::Error{"variation png is not an array", 0};
    if (png != nullptr) {
        variation.png.reserve(png->items.size());
        for (const qv::Json& entry : png->items) {
            if (entry.kind != qv::Json::Kind::Number)
                return qv::Error{"variation png entry is not a number", 0};
            // Keeps the low eight bits: 256 becomes 0 and -1 becomes 255.
            variation.png.push_back(
                static_cast<uint8_t>(qv::number::SaturateToInt32(entry.numberValue) & 0xFF));
        }
    }

    auto width = ReadInt32(value, "width", "variation width is not a number", variation.width);
    if (!width.ok) return std::move(width.error);
    auto height = ReadInt32(value, "height", "variation height is not a number", variation.height);
    if (!height.ok) return std::move(height.error);
    auto preset =
        ReadInt32(value, "ratioPreset", "variation ratioPreset is not a number", variation.ratioPreset);
    if (!preset.ok) return std::move(preset.error);

    return variation;
}

qv::Json VariationToJson(const Variation& variation) {
    qv::Json object = qv::Json::Object();
    // Ids from 2^31 up are written as the signed number with the same bits.
    object.Set("id", qv::Json(qv::number::AsSignedNumber(variation.id)));
    object.Set("prompt", qv::Json(variation.prompt));
    object.Set("model", qv::Json(variation.model));
    object.Set("qvu", variation.tree.root.ToJson());
    object.Set("width", qv::Json(static_cast<double>(variation.width)));
    object.Set("height", qv::Json(static_cast<double>(variation.height)));
    object.Set("ratioPreset", qv::Json(static_cast<double>(variation.ratioPreset)));
    // The shell keeps the image bytes in files of their own.
    object.Set("png", qv::Json::Array());
    return object;
}

qv::Json HistoryDocument(qv::Json list) {
    qv::Json root = qv::Json::Object();
    root.Set("schema", qv::Json(1.0));
    root.Set("variations", std::move(list));
    return root;
}

// Copies field by field so that the picture bytes are not duplicated. A field added to Variation
// must be added here too, or snapshots lose it.
Variation WithoutPicture(const Variation& variation) {
    Variation kept;
    kept.id = variation.id;
    kept.prompt = variation.prompt;
    kept.model = variation.model;
    kept.tree = variation.tree;
    kept.width = variation.width;
    kept.height = variation.height;
    kept.ratioPreset = variation.ratioPreset;
    return kept;
}

// A hand-edited history may hold ids that the plain counter would reach
// again (-1 wraps to 0); a reused id would overwrite another variation's
// picture file, so taken ids are skipped.
uint32_t FirstFreeId(const std::vector<Variation>& list, uint32_t from) {
    std::unordered_set<uint32_t> taken;
    taken.reserve(list.size());
    for (const Variation& variation : list) taken.insert(variation.id);
    // With ids 0, 1 and 4294967295, Load passes a start that has wrapped to 0, and the result is
    // 2.
    uint32_t candidate = from;
    while (taken.count(candidate) != 0) ++candidate;
    return candidate;
}

} // namespace

GenerationSession::GenerationSession(AiPipeline& pipeline) : pipeline(pipeline) {}

// A failed run returns before the session changes, so no id is used up. The returned id can be
// looked up until Remove or Load, unlike a pointer into the list, which the next append may
// invalidate.
qv::Result<uint32_t> GenerationSession::Generate(const qv::String& prompt, const qv::String& model, int width,
                                                 int height, const qv::String& quality,
                                                 const std::vector<uint8_t>& referencePng, int ratioPreset) {
    GenerationRequest request;
    request.prompt = prompt;
    request.model = model;
    request.reservedFlag = true;
    request.transparent = false;
    request.referencePng = referencePng;
    // The request gets 1024 for a side that is not positive, while the variation below records 0,
    // so the history still shows that no size was given.
    request.width = width > 0 ? width : 1024;
    request.height = height > 0 ? height : 1024;
    request.quality = quality;

    auto generated = pipeline.GenerateUi(request);
    if (!generated.ok) return std::move(generated.error);

    Variation variation;
    variation.id = nextId;
    variation.prompt = prompt;
    variation.model = generated.value.model.empty() ? model : generated.value.model;
    variation.tree = std::move(generated.value.tree);
    variation.png = std::move(generated.value.png);
    variation.width = width > 0 ? width : 0;
    variation.height = height > 0 ? height : 0;
    variation.ratioPreset = ratioPreset;

    const uint32_t id = variation.id;
    variations.push_back(std::move(variation));
    nextId = FirstFreeId(variations, id + 1);
    return id;
}

// Loaded ids may repeat; the first entry then wins.
std::optional<size_t> GenerationSession::IndexOf(uint32_t id) const {
    for (size_t i = 0; i < variations.size(); ++i) {
        if (variations[i].id == id) return i;
    }
    return std::nullopt;
}

// The pointer leads into the vector and must not be kept across Generate, Remove or Load.
const Variation* GenerationSession::Find(uint32_t id) const {
    auto index = IndexOf(id);
    return index ? &variations[*index] : nullptr;
}

// An unknown id leaves the old selection in place. The pointer has the same short life as the one
// from Find.
Variation* GenerationSession::Select(uint32_t id) {
    auto index = IndexOf(id);
    if (!index) return nullptr;
    selected = index;
    // The caller may change the variation it is handed.
    if (*index < copies.size()) copies[*index].reset();
    return &variations[*index];
}

bool GenerationSession::Remove(uint32_t id) {
    auto index = IndexOf(id);
    if (!index) return false;
    if (selected) {
        if (*selected == *index) {
            selected.reset();
        } else if (*selected > *index) {
            // Entries behind the removed one move up: with index 3 selected and index 1 removed,
            // index 2 is the same variation.
            --*selected;
        }
    }
    variations.erase(variations.begin() + static_cast<std::ptrdiff_t>(*index));
    // Erased at the same index, or later copies would stand for the wrong variations.
    if (*index < copies.size()) copies.erase(copies.begin() + static_cast<std::ptrdiff_t>(*index));
    return true;
}

const Variation* GenerationSession::Selected() const {
    return selected ? &variations[*selected] : nullptr;
}

// Copies made before are handed out again, so only new or since selected variations cost a copy.
// Although const, this writes to copies, so two calls must not overlap.
std::vector<std::shared_ptr<const Variation>> GenerationSession::SharedSnapshot() const {
    // Only appends leave copies shorter than the list.
    copies.resize(variations.size());
    for (size_t i = 0; i < variations.size(); ++i) {
        if (!copies[i]) copies[i] = std::make_shared<const Variation>(WithoutPicture(variations[i]));
    }
    return copies;
}

qv::Json GenerationSession::ToJson(const std::vector<Variation>& variations) {
    qv::Json list = qv::Json::Array();
    for (const Variation& variation : variations) list.PushBack(VariationToJson(variation));
    return HistoryDocument(std::move(list));
}

// Entries must not be null; SharedSnapshot fills each slot before it returns.
qv::Json GenerationSession::ToJson(const std::vector<std::shared_ptr<const Variation>>& variations) {
    qv::Json list = qv::Json::Array();
    for (const auto& variation : variations) list.PushBack(VariationToJson(*variation));
    return HistoryDocument(std::move(list));
}

qv::Result<void> GenerationSession::Save(const qv::Path& path) const {
    // Through a sibling temporary file, so a failed save keeps the old history.
    return qv::File::WriteAllTextAtomically(path, ToJson(variations).Dump(true));
}

// Builds the new list aside and puts it in place at the end, so an error on the way leaves the
// session as it was.
qv::Result<void> GenerationSession::Load(const qv::Path& path) {
    auto text = qv::File::ReadAllText(path);
    if (!text.ok) return std::move(text.error);
    auto parsed = qv::Json::Parse(text.value, HistoryValueLimit(text.value.size()));
    if (!parsed.ok) return std::move(parsed.error);
    const qv::Json& root = parsed.value;
    if (root.kind != qv::Json::Kind::Object) return qv::Error{"manifest is not an object", 0};

    std::vector<Variation> loaded;
    // Starts at 0, so an empty history gives 1 as the next id.
    uint32_t highest = 0;
    if (const qv::Json* list = root.Find("variations")) {
        if (list->kind != qv::Json::Kind::Array) return qv::Error{"variations is not an array", 0};
        loaded.reserve(list->items.size());
        for (const qv::Json& item : list->items) {
            auto variation = VariationFromJson(item);
            if (!variation.ok) return std::move(variation.error);
            if (variation.value.id > highest) highest = variation.value.id;
            loaded.push_back(std::move(variation.value));
        }
    }

    // Must come before the move below, which takes the list away. The sum wraps to 0 after
    // 4294967295, which FirstFreeId allows for.
    nextId = FirstFreeId(loaded, highest + 1);
    variations = std::move(loaded);
    // Copies and selection belong to the old list; a kept copy would be handed out for the new
    // variation at the same index.
    copies.clear();
    selected.reset();
    return {};
}

} // namespace qv::ai
