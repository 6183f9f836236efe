#include "foundation/ui/gui/browse_for_folder_dlg.h"

#include <wx/app.h>
#include <wx/dirdlg.h>

#include "foundation/ui/gui/file_name_text.h"
#include "foundation/ui/gui/gtk_chooser_path.h"
#include "foundation/ui/gui/gtk_dialog_screen_fit.h"

bool BrowseForFolder(std::string& out, const std::string& title, const std::string& initialFolder,
                     wxWindow* owner) {
    if (!owner && wxTheApp) owner = wxTheApp->GetTopWindow();
    wxDirDialog dialog(owner, wxString::FromUTF8(title), FileNameToWx(initialFolder),
                       wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    KeepGtkDialogOnScreen(dialog);
    if (dialog.ShowModal() != wxID_OK) return false;
    out = FileNameBytes(GtkChooserPath(dialog, dialog.GetPath()));
    return true;
}
