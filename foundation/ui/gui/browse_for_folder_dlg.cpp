#include "foundation/ui/gui/browse_for_folder_dlg.h"

#include <wx/app.h>
#include <wx/dirdlg.h>

#include "foundation/ui/gui/gtk_dialog_screen_fit.h"

bool BrowseForFolder(std::string& out, const std::string& title, const std::string& initialFolder,
                     wxWindow* owner) {
    if (!owner && wxTheApp) owner = wxTheApp->GetTopWindow();
    wxDirDialog dialog(owner, wxString::FromUTF8(title), wxString::FromUTF8(initialFolder),
                       wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    KeepGtkDialogOnScreen(dialog);
    if (dialog.ShowModal() != wxID_OK) return false;
    out = dialog.GetPath().utf8_string();
    return true;
}
