/*
 * Keeps one value in range as it is written, so reading returns it unchanged.
 */
#include "core/gui/Parameter.h"

#include <algorithm>
#include <cmath>

namespace qv::gui {

float ValueParameter::GetNormalized() const { return value; }

void ValueParameter::SetNormalized(float v) {
    // NaN fails both comparisons, so without this branch std::min would turn it into 1.
    if (std::isnan(v)) {
        value = v;
        return;
    }
    value = v < 0.0f ? 0.0f : std::min(1.0f, v);
}

} // namespace qv::gui
