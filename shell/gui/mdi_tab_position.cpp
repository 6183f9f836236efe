/*
 * Moves the tabs of the MDI notebook by calling GTK functions looked up by name at run time, since
 * wx has no call for it.
 */
#include "shell/gui/mdi_tab_position.h"

#include <wx/mdi.h>

#include "foundation/ui/gui/gtk_call.h"

bool SetMdiTabPosition(wxMDIParentFrame& frame, bool bottom) {
    using TypeOf = unsigned long (*)();
    using IsA = int (*)(void* instance, unsigned long type);
    using SetTabPos = void (*)(void* notebook, int position);
    // Looked up once on first call; each pointer is checked for null before use.
    static const auto notebookType = GtkCall<TypeOf>("gtk_notebook_get_type");
    static const auto isA = GtkCall<IsA>("g_type_check_instance_is_a");
    static const auto setTabPos = GtkCall<SetTabPos>("gtk_notebook_set_tab_pos");
    wxMDIClientWindowBase* client = frame.GetClientWindow();
    void* notebook = client ? client->GetHandle() : nullptr;
    // The client handle is type-checked as a GTK notebook first, so any other client widget only
    // yields false.
    if (!notebook || !notebookType || !isA || !setTabPos || !isA(notebook, notebookType())) {
        return false;
    }
    setTabPos(notebook, bottom ? kGtkPosBottom : kGtkPosTop);
    return true;
}
