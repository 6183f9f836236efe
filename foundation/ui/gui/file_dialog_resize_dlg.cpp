#include "foundation/ui/gui/file_dialog_resize_dlg.h"

CFileDialogResize::CFileDialogResize(wxWindow* parent, const wxString& message,
                                     const wxString& defaultDir, const wxString& defaultFile,
                                     const wxString& wildcard, long style)
    : wxFileDialog(parent, message, defaultDir, defaultFile, wildcard, style) {}
