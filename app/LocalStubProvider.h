#pragma once

#include "ai/GenerationTypes.h"

namespace qv::designer {

// The offline image provider: draws a placeholder panel of the requested size,
// so the designer generates variations before any hosted account is connected.
class LocalStubProvider : public qv::ai::IImageProvider {
public:
    ~LocalStubProvider() override = default;
    const char* Name() const override;
    qv::Result<qv::ai::GenerationResult> Generate(const qv::ai::GenerationRequest& request) override;
};

} // namespace qv::designer
