#pragma once

#include <cstdint>
#include <vector>

#include "core/Result.h"
#include "core/String.h"
#include "core/gfx/Canvas.h"
#include "project/QvuNode.h"

namespace qv::ai {

struct GenerationRequest {
    qv::String prompt;
    qv::String model; // empty: the provider's configured model
    bool reservedFlag = true;
    bool transparent = false;
    std::vector<uint8_t> referencePng; // empty: no reference image
    int32_t width = 1024;
    int32_t height = 1024;
    qv::String quality; // empty: none
};

struct GenerationResult {
    std::vector<uint8_t> png; // encoded image exactly as delivered
    qv::String model;         // the model actually used
};

struct PipelineResult {
    qv::QvuTree tree;
    qv::String model;
    std::vector<uint8_t> png;
};

struct DecomposeHint {
    int32_t controlCount = 0;
    bool preferKnobs = false;
};

class IImageProvider {
  public:
    virtual ~IImageProvider() = default;
    virtual const char* Name() const = 0;
    // Blocks until the picture is there or the attempt has failed.
    virtual qv::Result<GenerationResult> Generate(const GenerationRequest& request) = 0;
};

class IUiDecomposer {
  public:
    virtual ~IUiDecomposer() = default;
    virtual qv::Result<qv::QvuTree> Decompose(const qv::gfx::Image& image, const DecomposeHint& hint) = 0;
};

} // namespace qv::ai
