#pragma once

#include "ai/GenerationTypes.h"
#include "core/Result.h"

namespace qv::designer {

// The offline provider: draws a placeholder panel of the requested size, so a
// prompt becomes a variation before any hosted account is connected.
class LocalStubProvider : public qv::ai::IImageProvider {
public:
    static constexpr int kMinSide = 64;
    static constexpr int kMaxSide = 2048;

    const char* Name() const override;
    qv::Result<qv::ai::GenerationResult> Generate(const qv::ai::GenerationRequest& request) override;
};

} // namespace qv::designer
