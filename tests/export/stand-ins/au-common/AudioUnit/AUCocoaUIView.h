#pragma once

// Stand-in for the protocol of an Audio Unit's Cocoa view factory.

#include <AudioToolbox/AudioToolbox.h>
#include <Cocoa/Cocoa.h>

@protocol AUCocoaUIBase
- (unsigned)interfaceVersion;
- (NSView*)uiViewForAudioUnit:(AudioUnit)inAudioUnit withSize:(NSSize)inPreferredSize;
@end
