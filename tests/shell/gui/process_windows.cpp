// Built into the test program on its own: Xlib's macros (None, Status ...)
// stay out of the tests.
#include "tests/shell/gui/process_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <fstream>

// Opens the named display, or the default one when the name is empty, and returns nothing if that
// fails; only direct children of the root window are listed, and only viewable ones are kept.
std::vector<ShownWindow> ShownWindows(const std::string& name) {
    std::vector<ShownWindow> shown;
    Display* display = XOpenDisplay(name.empty() ? nullptr : name.c_str());
    if (!display) return shown;
    // With only_if_exists set this yields None when no client ever interned the atom, and then
    // every pid stays 0.
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes{};
            if (!XGetWindowAttributes(display, children[i], &attributes) ||
                attributes.map_state != IsViewable) {
                continue;
            }
            ShownWindow window;
            if (pidAtom != None) {
                Atom type = None;
                int format = 0;
                unsigned long items = 0;
                unsigned long after = 0;
                unsigned char* data = nullptr;
                if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL,
                                       &type, &format, &items, &after, &data) == Success &&
                    data && items == 1 && format == 32) {
                    // Xlib delivers format-32 items as longs, so the single item is read through
                    // unsigned long.
                    window.pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
                }
                if (data) XFree(data);
            }
            char* name = nullptr;
            if (XFetchName(display, children[i], &name) && name) {
                window.title = name;
                XFree(name);
            }
            Window owner = 0;
            // Transient only when WM_TRANSIENT_FOR names an actual window.
            window.transient = XGetTransientForHint(display, children[i], &owner) && owner != 0;
            shown.push_back(window);
        }
        if (children) XFree(children);
    }
    XCloseDisplay(display);
    return shown;
}

bool CatchesSignal(pid_t pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // rfind at position 0 works as a prefix test.
        if (line.rfind("SigCgt:", 0) != 0) continue;
        // Skips the seven characters of "SigCgt:"; stoull passes over the leading whitespace and
        // reads the rest as hex.
        const uint64_t mask = std::stoull(line.substr(7), nullptr, 16);
        // Signal n is bit n-1, e.g. SIGTERM (15) tests 0x4000.
        return (mask >> (signal - 1)) & 1u;
    }
    // Also reached when the status file cannot be opened, as after the process has ended.
    return false;
}
