#pragma once

// The X11 steps the editor tests share: finding the editor's window inside
// the test's, reading its pixels and sending it the pointer's events.

#include <X11/Xlib.h>

namespace qv::test {

// A window of the test's on the root, as large as the exported editor,
// mapped and synced, for the editor to open inside.
Window MapParentWindow(Display* display);

// The first child of `parent`, or 0 while it has none.
Window FirstChild(Display* display, Window parent);

// The pixel of `window` at (x, y) as 0xRRGGBB; 0 when it cannot be read.
unsigned long PixelAt(Display* display, Window window, int x, int y);

// A button or motion event as the pointer sends it, flushed at once.
void SendPointer(Display* display, Window window, int type, long mask, unsigned button, int x, int y);

} // namespace qv::test
