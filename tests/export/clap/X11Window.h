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

// Sends `event` and waits until the server has handled it. A flush is not
// enough: the server may read the editor's connection first, and an editor
// closed there leaves this connection a BadWindow that ends the test.
void SendAndSync(Display* display, Window window, long mask, XEvent& event);

// A button or motion event as the pointer sends it, through SendAndSync.
void SendPointer(Display* display, Window window, int type, long mask, unsigned button, int x, int y);

} // namespace qv::test
