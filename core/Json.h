#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Result.h"
#include "core/String.h"

namespace qv {

// One JSON value. Not a variant: every field is always present and only the
// one of `kind` has meaning. Object members keep their insertion order.
class Json {
public:
    enum class Kind : uint8_t { Null = 0, Bool = 1, Number = 2, String = 3, Array = 4, Object = 5 };

    Kind kind = Kind::Null;
    bool boolValue = false;
    double numberValue = 0.0;
    qv::String stringValue;
    std::vector<Json> items;
    std::vector<std::pair<qv::String, Json>> members;

    Json() = default;
    Json(bool value) : kind(Kind::Bool), boolValue(value) {}
    Json(double value) : kind(Kind::Number), numberValue(value) {}
    Json(qv::String text) : kind(Kind::String), stringValue(std::move(text)) {}
    Json(const char* text) : kind(Kind::String), stringValue(text ? text : "") {}

    Json(const Json&) = default;
    Json(Json&&) noexcept = default;
    Json& operator=(const Json&) = default;
    Json& operator=(Json&&) noexcept = default;
    ~Json() = default;

    static Json Array() {
        Json j;
        j.kind = Kind::Array;
        return j;
    }
    static Json Object() {
        Json j;
        j.kind = Kind::Object;
        return j;
    }

    void Set(qv::String key, Json value);
    void PushBack(Json value);
    const Json* Find(const qv::String& key) const;

    qv::String Dump(bool pretty) const;
    static Result<Json, Error> Parse(std::string_view text);
    // Refuses a document of more than maxValues values (arrays, objects and
    // their members each count), so a reader can bound what a file costs.
    static Result<Json, Error> Parse(std::string_view text, uint64_t maxValues);
};

// The member of that key when it is of that kind, else null: readers take a
// member of another kind as absent.
inline const Json* FindOfKind(const Json& object, const qv::String& key, Json::Kind kind) {
    const Json* member = object.Find(key);
    return member && member->kind == kind ? member : nullptr;
}

} // namespace qv
