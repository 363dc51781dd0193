#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/Json.h"
#include "core/Path.h"
#include "core/Result.h"
#include "core/String.h"
#include "project/QvuNode.h"

namespace qv::ai {

class AiPipeline;

struct Variation {
    uint32_t id = 0;
    qv::String prompt;
    qv::String model;
    qv::QvuTree tree;
    std::vector<uint8_t> png;
    int32_t width = 0;
    int32_t height = 0;
    int32_t ratioPreset = -1;
};

// The variation history of the open project. Used by one thread at a time.
// Pointers handed out stay valid until the list next changes.
class GenerationSession {
  public:
    explicit GenerationSession(AiPipeline& pipeline);

    qv::Result<uint32_t> Generate(const qv::String& prompt, const qv::String& model, int width, int height,
                                  const qv::String& quality, const std::vector<uint8_t>& referencePng,
                                  int ratioPreset);

    const Variation* Find(uint32_t id) const;
    Variation* Select(uint32_t id);
    bool Remove(uint32_t id);
    uint32_t NextId() const { return nextId; }

    // The variations without their pictures, which the history file never
    // holds: copies for writing the history elsewhere, each made once and
    // handed out again for as long as its variation stays as it is, so that
    // a save copies only what is new.
    std::vector<std::shared_ptr<const Variation>> SharedSnapshot() const;
    // The history file's document of such a list, which Save writes.
    static qv::Json ToJson(const std::vector<Variation>& variations);
    static qv::Json ToJson(const std::vector<std::shared_ptr<const Variation>>& variations);
    qv::Result<void> Save(const qv::Path& path) const;
    qv::Result<void> Load(const qv::Path& path);

    const std::vector<Variation>& Variations() const { return variations; }
    const Variation* Selected() const;

  private:
    std::optional<size_t> IndexOf(uint32_t id) const;

    AiPipeline& pipeline;
    std::vector<Variation> variations;
    // The copies SharedSnapshot made, by position in variations; shorter
    // than it, or null, where none is made yet.
    mutable std::vector<std::shared_ptr<const Variation>> copies;
    std::optional<size_t> selected; // position in variations
    uint32_t nextId = 1;
};

} // namespace qv::ai
