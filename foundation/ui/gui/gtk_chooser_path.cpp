/*
 * Asks GTK for the chooser's filename bytes and converts them through the file-name converter. It
 * falls back to wx's path when GTK's functions, the handle or a name are missing.
 */
#include "foundation/ui/gui/gtk_chooser_path.h"

#include <wx/window.h>

#include "foundation/ui/gui/file_name_text.h"
#include "foundation/ui/gui/gtk_call.h"

wxString GtkChooserPath(const wxWindow& chooser, const wxString& wxPath) {
    static const auto filename = GtkCall<char* (*)(void* chooser)>("gtk_file_chooser_get_filename");
    static const auto release = GtkCall<void (*)(void* memory)>("g_free");
    if (!filename || !release || !chooser.GetHandle()) return wxPath;
    char* bytes = filename(chooser.GetHandle());
    if (!bytes) return wxPath;
    const wxString path = FileNameToWx(bytes);
    release(bytes);
    return path;
}
