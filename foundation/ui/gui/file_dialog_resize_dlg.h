#pragma once

#include <wx/filedlg.h>

// The program's file dialog: every file dialog is one of these. It takes the
// arguments of wxFileDialog, its title always named by the caller (the
// toolkit's default says nothing of what is chosen), and can always be
// resized (GTK file choosers are). It opens inside its screen's work area,
// however large GTK would make it.
//
// A save dialog writes files of its chosen filter's type: a name typed
// without an extension gets that filter's (the first filter's when the chosen
// one names no single extension, as "All files" does), and GetPath() is the
// name with it. With wxFD_OVERWRITE_PROMPT the question whether to replace an
// existing file is asked for that name, the one that will be written; No
// shows the dialog again with that name in it. GetPath() keeps the bytes of
// a chosen name that is no UTF-8.
class CFileDialogResize : public wxFileDialog {
  public:
    CFileDialogResize(wxWindow* parent, const wxString& title,
                      const wxString& defaultDir = wxEmptyString,
                      const wxString& defaultFile = wxEmptyString,
                      const wxString& wildcard = wxFileSelectorDefaultWildcardStr,
                      long style = wxFD_DEFAULT_STYLE);
    ~CFileDialogResize() override;

    int ShowModal() override;
    wxString GetPath() const override;

    // The extension (without its dot) a save of filter `index` of `wildcard`
    // gives a name typed without one: the filter's single extension, else the
    // first filter's; empty when neither names one.
    static wxString ExtensionForFilter(const wxString& wildcard, int index);
    // `path` with `extension` when its file name has none.
    static wxString WithExtension(const wxString& path, const wxString& extension);

    // While a save dialog is shown: the file name typed in it (SetFilename
    // puts another in its place).
    wxString GetTypedName() const;

  protected:
    // The file a save writes when the user accepted `typed`: by default the
    // name with the chosen filter's extension when it has none.
    virtual wxString PathToWrite(const wxString& typed);
    // The user (or SetFilterIndex) chose the filter `index`. (wx tells its
    // customize hook nothing of it under GTK.)
    virtual void OnFilterChosen(int /*index*/) {}

  private:
    static void FilterNotified(void* chooser, void* property, void* dialog);

    // Asks whether the existing file `path` is to be replaced.
    bool AskReplace(const wxString& path);

    unsigned long filterHandler_ = 0;
    bool askReplace_ = false;
    wxString chosen_;
};
