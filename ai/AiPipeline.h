#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "ai/GenerationTypes.h"

namespace qv::ai {

using ImageDecoder = std::function<qv::Result<qv::gfx::Image>(const std::vector<uint8_t>& bytes)>;

// The decoder a pipeline starts with: any format the image codec reads.
qv::Result<qv::gfx::Image> DecodeImageBytes(const std::vector<uint8_t>& bytes);

// Runs provider, decoder and decomposer for one request. Not safe for
// concurrent use: provider, decomposer and decoder must stay unchanged while
// a generation runs.
class AiPipeline {
  public:
    AiPipeline(IImageProvider& provider, IUiDecomposer& decomposer, DecomposeHint hint);

    qv::Result<PipelineResult> GenerateUi(const GenerationRequest& request);

  private:
    IImageProvider& provider;
    IUiDecomposer& decomposer;
    DecomposeHint hint;

  public:
    // Replaced directly by the shell; every replacement must be callable.
    ImageDecoder imageDecoder;
};

} // namespace qv::ai
