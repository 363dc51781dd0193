/*
 * Runs the Xlib steps in which a test opens a parent window, looks for a child in it, reads pixels
 * and sends input. SendPointer fills an event and passes it to SendAndSync, whose XSync holds the
 * caller until the server has processed it. The caller owns the window that MapParentWindow
 * returns and destroys it.
 */
#include "tests/export/clap/X11Window.h"

#include <X11/Xutil.h>

namespace qv::test {

Window MapParentWindow(Display* display) {
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 640, 360, 0, 0, 0);
    XMapWindow(display, window);
    XSync(display, False);
    return window;
}

Window FirstChild(Display* display, Window parent) {
    Window root = 0;
    Window up = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window child = 0;
    // XQueryTree lists children from the bottom of the stack up, so with several this is the
    // lowest.
    if (XQueryTree(display, parent, &root, &up, &children, &count) && count > 0) child = children[0];
    if (children) XFree(children);
    return child;
}

unsigned long PixelAt(Display* display, Window window, int x, int y) {
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return 0;
    // Keeps the low 24 bits: 0xFF1A1A1E becomes 0x1A1A1E. A black pixel gives 0 too, just like a
    // failed read.
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
}

void SendPointer(Display* display, Window window, int type, long mask, unsigned button, int x, int y) {
    XEvent event{};
    event.xbutton.type = type;
    event.xbutton.display = display;
    event.xbutton.window = window;
    event.xbutton.root = DefaultRootWindow(display);
    event.xbutton.button = button;
    event.xbutton.x = x;
    event.xbutton.y = y;
    event.xbutton.same_screen = True;
    // XEvent is a union, so the type, window and root set above serve a motion event too. The
    // state field stays zero, so motion during a drag carries no Button1Mask.
    if (type == MotionNotify) {
        event.xmotion.x = x;
        event.xmotion.y = y;
    }
    SendAndSync(display, window, mask, event);
}

void SendAndSync(Display* display, Window window, long mask, XEvent& event) {
    XSendEvent(display, window, False, mask, &event);
    XSync(display, False);
}

} // namespace qv::test
