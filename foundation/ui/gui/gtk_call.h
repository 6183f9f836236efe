#pragma once

#include <dlfcn.h>

// The program is not built against GTK's headers: the few GTK and GLib calls
// it makes directly are taken from the process, into which wx has loaded GTK.
// Null when the process has no such function.
template <typename Function>
Function GtkCall(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
}

// GTK's response ids, the answers a dialog that GTK runs itself gives.
namespace gtkresponse {
inline constexpr int kAccept = -3;
inline constexpr int kCancel = -6;
}  // namespace gtkresponse
