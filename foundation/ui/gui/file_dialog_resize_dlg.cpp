#include "foundation/ui/gui/file_dialog_resize_dlg.h"

#include <sys/stat.h>
#include <wx/app.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/tokenzr.h>

#include "foundation/ui/gui/gtk_dialog_screen_fit.h"

namespace {

// The single extension of a filter's pattern ("*.kpz", "*.kpz;*.KPZ"), or
// empty ("*.*", "*", "*.txt;*.csv").
wxString PatternExtension(const wxString& pattern) {
    wxString extension;
    wxStringTokenizer parts(pattern, ";");
    while (parts.HasMoreTokens()) {
        const wxString part = parts.GetNextToken().Trim().Trim(false);
        if (!part.StartsWith("*.")) return {};
        const wxString ext = part.Mid(2).Lower();
        if (ext.empty() || ext.find_first_of("*?.") != wxString::npos) return {};
        if (!extension.empty() && ext != extension) return {};
        extension = ext;
    }
    return extension;
}

// Something is at `path`, a link to nothing included.
bool Occupied(const wxString& path) {
    struct stat status {};
    return ::lstat(path.utf8_str(), &status) == 0;
}

}  // namespace

CFileDialogResize::CFileDialogResize(wxWindow* parent, const wxString& title,
                                     const wxString& defaultDir, const wxString& defaultFile,
                                     const wxString& wildcard, long style)
    // GTK's own question would name the file typed, which may not be the one
    // written: this dialog asks itself.
    : wxFileDialog(parent, title, defaultDir, defaultFile, wildcard,
                   style & ~static_cast<long>(wxFD_OVERWRITE_PROMPT)),
      askReplace_((style & wxFD_SAVE) && (style & wxFD_OVERWRITE_PROMPT)) {
    KeepGtkDialogOnScreen(*this);
}

wxString CFileDialogResize::ExtensionForFilter(const wxString& wildcard, int index) {
    wxArrayString patterns;
    wxStringTokenizer pairs(wildcard, "|");
    for (int i = 0; pairs.HasMoreTokens(); ++i) {
        const wxString token = pairs.GetNextToken();
        if (i % 2 == 1) patterns.Add(token);
    }
    if (index >= 0 && index < static_cast<int>(patterns.size())) {
        const wxString chosen = PatternExtension(patterns[static_cast<size_t>(index)]);
        if (!chosen.empty()) return chosen;
    }
    return patterns.empty() ? wxString() : PatternExtension(patterns[0]);
}

wxString CFileDialogResize::WithExtension(const wxString& path, const wxString& extension) {
    if (path.empty() || extension.empty()) return path;
    const wxFileName name(path);
    if (name.HasExt() || name.GetFullName().empty()) return path;
    return path + "." + extension;
}

int CFileDialogResize::ShowModal() {
    chosen_.clear();
    for (;;) {
        const int answer = wxFileDialog::ShowModal();
        if (answer != wxID_OK || !HasFdFlag(wxFD_SAVE)) return answer;
        chosen_ = WithExtension(wxFileDialog::GetPath(),
                                ExtensionForFilter(GetWildcard(), GetFilterIndex()));
        if (!askReplace_ || !Occupied(chosen_) || AskReplace(chosen_)) return answer;
        // Back to the chooser, with the name that would have been written.
        SetPath(chosen_);
        chosen_.clear();
    }
}

wxString CFileDialogResize::GetPath() const {
    return chosen_.empty() ? wxFileDialog::GetPath() : chosen_;
}

bool CFileDialogResize::AskReplace(const wxString& path) {
    const wxFileName name(path);
    wxMessageDialog question(
        GetParent(),
        "A file named \"" + name.GetFullName() + "\" already exists. Do you want to replace it?",
        wxTheApp ? wxTheApp->GetAppDisplayName() : wxString(),
        wxYES_NO | wxNO_DEFAULT | wxICON_WARNING);
    question.SetExtendedMessage("The file already exists in \"" + name.GetPath() +
                                "\". Replacing it will overwrite its contents.");
    question.SetYesNoLabels("&Replace", "&Cancel");
    return question.ShowModal() == wxID_YES;
}
