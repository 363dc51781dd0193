#pragma once

#include "ai/GenerationTypes.h"

namespace qv::ai {

// Lays a regular grid of knobs or sliders over the image's area; reads only
// the image's size, never its pixels; at most 4096 controls. Stateless.
class DefaultHeuristicDecomposer : public IUiDecomposer {
  public:
    ~DefaultHeuristicDecomposer() override = default;
    qv::Result<qv::QvuTree> Decompose(const qv::gfx::Image& image, const DecomposeHint& hint) override;
};

} // namespace qv::ai
