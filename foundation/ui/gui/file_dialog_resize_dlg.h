#pragma once

#include <wx/filedlg.h>

// The program's file dialog: every file dialog is one of these. It takes the
// arguments of wxFileDialog and can always be resized (GTK file choosers are).
class CFileDialogResize : public wxFileDialog {
public:
    CFileDialogResize(wxWindow* parent, const wxString& message = wxFileSelectorPromptStr,
                      const wxString& defaultDir = wxEmptyString,
                      const wxString& defaultFile = wxEmptyString,
                      const wxString& wildcard = wxFileSelectorDefaultWildcardStr,
                      long style = wxFD_DEFAULT_STYLE);
};
