// Built into the test program on its own: Xlib's macros (None, Status ...)
// stay out of the tests.
#include "tests/program/typed_keys.h"

#include <X11/Xlib.h>
#include <wx/window.h>

#include "foundation/ui/gui/gtk_call.h"

bool TypeAhead(wxWindow& topLevel, std::initializer_list<KeyChord> chords) {
    // The X test extension and GTK are in the process, loaded by wx; their
    // headers are not installed.
    using FakeKey = int (*)(Display*, unsigned, Bool, unsigned long);
    const auto fakeKey = GtkCall<FakeKey>("XTestFakeKeyEvent");
    const auto gdkWindow = GtkCall<void* (*)(void*)>("gtk_widget_get_window");
    const auto windowXid = GtkCall<Window (*)(void*)>("gdk_x11_window_get_xid");
    const auto defaultDisplay = GtkCall<void* (*)()>("gdk_display_get_default");
    const auto xDisplay = GtkCall<Display* (*)(void*)>("gdk_x11_display_get_xdisplay");
    if (!fakeKey || !gdkWindow || !windowXid || !defaultDisplay || !xDisplay) return false;
    void* const window = gdkWindow(topLevel.GetHandle());
    // The program's own connection: the keys come back on it behind
    // everything it asked before.
    Display* const display = xDisplay(defaultDisplay());
    if (!window || !display) return false;
    // No window manager gives the focus: the keys go to the window named.
    XSetInputFocus(display, windowXid(window), RevertToPointerRoot, CurrentTime);
    const auto key = [display](const std::string& name) {
        return XKeysymToKeycode(display, XStringToKeysym(name.c_str()));
    };
    for (const KeyChord& chord : chords) {
        for (const std::string& name : chord) fakeKey(display, key(name), True, CurrentTime);
        for (auto name = chord.rbegin(); name != chord.rend(); ++name) {
            fakeKey(display, key(*name), False, CurrentTime);
        }
    }
    // Every key is at the program's connection before it reads the first.
    XSync(display, False);
    return true;
}
