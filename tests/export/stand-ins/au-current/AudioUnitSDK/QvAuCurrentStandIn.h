#pragma once

// Stand-in for the current AudioUnitSDK: names in ausdk, OSStatus status,
// elements reached by reference.

#define QV_STANDIN_STATUS OSStatus
#define QV_STANDIN_WRITABLE bool
#define QV_STANDIN_ELEMENT_ACCESS                                                                            \
    AUInputElement& Input(AudioUnitElement element);                                                         \
    AUOutputElement& Output(AudioUnitElement element);
#include <AudioToolbox/AudioToolbox.h>

namespace ausdk {
#include "QvAuStandInBases.h"
} // namespace ausdk
