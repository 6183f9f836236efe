#pragma once

// Dialogs that GTK draws itself (file choosers, message boxes) answered as a
// user's click on one of their buttons answers them.

#include <wx/dialog.h>

#include "foundation/ui/gui/gtk_call.h"

// A click on the button of a GTK dialog that gives `response`
// (gtkresponse::kAccept, gtkresponse::kCancel).
inline void RespondAsGtk(wxDialog& dialog, int response) {
    static const auto respond =
        GtkCall<void (*)(void* dialog, int response)>("gtk_dialog_response");
    if (respond && dialog.GetHandle()) respond(dialog.GetHandle(), response);
}
