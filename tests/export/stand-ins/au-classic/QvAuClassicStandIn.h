#pragma once

// Stand-in for the classic AudioUnitSDK: global names, ComponentResult
// status, elements reached by pointer.

#define QV_STANDIN_STATUS ComponentResult
#define QV_STANDIN_WRITABLE Boolean
#define QV_STANDIN_ELEMENT_ACCESS                                                                            \
    AUInputElement* GetInput(AudioUnitElement element);                                                      \
    AUOutputElement* GetOutput(AudioUnitElement element);
#include "QvAuStandInBases.h"
