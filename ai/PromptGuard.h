#pragma once

#include "core/String.h"

namespace qv::ai {

// True when the prompt is about an audio plug-in interface and may be sent
// to the hosted image service.
bool IsPluginUiPrompt(const qv::String& prompt);

// The text actually sent for an accepted prompt: the prompt without trailing
// white space, followed by a fixed style suffix.
qv::String FramePluginUiPrompt(const qv::String& prompt);

} // namespace qv::ai
