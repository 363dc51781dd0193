#pragma once

namespace qv::gui {

// One normalised value between 0 and 1 that a control shows.
class IParameter {
public:
    virtual ~IParameter() = default;
    virtual float GetNormalized() const = 0;
    virtual void SetNormalized(float v) = 0;
};

class ValueParameter : public IParameter {
public:
    ~ValueParameter() override = default;
    float GetNormalized() const override;
    // Clamps to [0, 1]; a value that is not a number is kept as it is.
    void SetNormalized(float v) override;

    float value = 0.5f;
};

} // namespace qv::gui
