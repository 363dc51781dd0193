#pragma once

#include <cstdint>
#include <vector>

#include "ai/AiPipeline.h"
#include "core/String.h"

namespace qv::designer {

class DesignerController;

// Helpers that several of the main window's source files share.

// The decoder the pipeline uses for every generation: it never reads the
// bytes and hands the decomposer a blank frame 360 units wide with the
// chosen aspect ratio, so every interface tree has that width.
qv::ai::ImageDecoder RatioDecoder(float width, float height);

} // namespace qv::designer
