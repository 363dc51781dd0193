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

// The stem of the history and variation files: the name trimmed, "Untitled"
// when empty, and every run outside [A-Za-z0-9._-] replaced by "_".
qv::String SanitizedStem(const qv::String& name);

// The status text of a command whose work is not part of this build yet.
inline constexpr const char* kNotAvailableYet = "%1 is not available yet";

} // namespace qv::designer
