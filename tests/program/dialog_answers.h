#pragma once

// Dialogs that GTK draws itself (file choosers, message boxes) answered as a
// user's click on one of their buttons answers them.

#include <dlfcn.h>
#include <wx/dialog.h>

namespace gtkresponse {
inline constexpr int kAccept = -3;
inline constexpr int kCancel = -6;
}  // namespace gtkresponse

// A click on the button of a GTK dialog that gives `response`.
inline void RespondAsGtk(wxDialog& dialog, int response) {
    using Respond = void (*)(void* dialog, int response);
    static const auto respond =
        reinterpret_cast<Respond>(dlsym(RTLD_DEFAULT, "gtk_dialog_response"));
    if (respond && dialog.GetHandle()) respond(dialog.GetHandle(), response);
}
