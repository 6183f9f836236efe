/*
 * Wraps wxFileDialog so that a save adds the chosen filter's extension to a name typed without
 * one, and asks about overwriting the name that will really be written. The constructor hides
 * wxFD_OVERWRITE_PROMPT from wx, remembers it in askReplace_, and hooks GTK's filter notification
 * to FilterNotified, which passes the filter's index to OnFilterChosen. ShowModal reads the
 * chooser's path as raw bytes, passes it through PathToWrite, and shows the chooser again with
 * that path when a replace is declined. GetPath prefers chosen_, which holds the accepted result.
 */
#include "foundation/ui/gui/file_dialog_resize_dlg.h"

#include <sys/stat.h>
#include <wx/app.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/tokenzr.h>

#include "foundation/ui/gui/file_name_text.h"
#include "foundation/ui/gui/gtk_call.h"
#include "foundation/ui/gui/gtk_chooser_path.h"
#include "foundation/ui/gui/gtk_dialog_screen_fit.h"
#include "foundation/ui/message_line_breaks.h"

namespace {

// The single extension of a filter's pattern ("*.kpz", "*.kpz;*.KPZ"), or
// empty ("*.*", "*", "*.txt;*.csv").
wxString PatternExtension(const wxString& pattern) {
    // For example, "*.kpz;*.KPZ" gives "kpz" twice after Lower, so "kpz" is returned;
    // "*.txt;*.csv" disagrees on its second part and "*" lacks "*.", so both return empty.
    wxString extension;
    wxStringTokenizer parts(pattern, ";");
    while (parts.HasMoreTokens()) {
        const wxString part = parts.GetNextToken().Trim().Trim(false);
        if (!part.StartsWith("*.")) return {};
        const wxString ext = part.Mid(2).Lower();
        // Rejects wildcards in the extension ("*.*", "*.k?z") and extensions with a dot inside
        // ("*.tar.gz").
        if (ext.empty() || ext.find_first_of("*?.") != wxString::npos) return {};
        if (!extension.empty() && ext != extension) return {};
        extension = ext;
    }
    return extension;
}

// Something is at `path`, a link to nothing included.
bool Occupied(const wxString& path) {
    struct stat status {};
    // lstat reports a link itself, so a link whose target is gone still counts as occupied; the
    // name is passed as the system's bytes.
    return ::lstat(FileNameBytes(path).c_str(), &status) == 0;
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
    // Looked up once per process; when the symbol is absent the result is null and no filter
    // notification is connected.
    static const auto connect =
        GtkCall<unsigned long (*)(void* instance, const char* signal, void (*handler)(), void* data,
                                  void* destroy, int flags)>("g_signal_connect_data");
    if (connect && GetHandle()) {
        // The handler id is kept so the destructor can disconnect the handler, whose data is this
        // object, before the object goes away.
        filterHandler_ = connect(GetHandle(), "notify::filter",
                                 reinterpret_cast<void (*)()>(&CFileDialogResize::FilterNotified),
                                 this, nullptr, 0);
    }
}

CFileDialogResize::~CFileDialogResize() {
    static const auto disconnect =
        GtkCall<void (*)(void* instance, unsigned long handler)>("g_signal_handler_disconnect");
    if (disconnect && filterHandler_ && GetHandle()) disconnect(GetHandle(), filterHandler_);
}

void CFileDialogResize::FilterNotified(void* chooser, void*, void* dialog) {
    // The chosen filter's place among the chooser's filters, which wx added
    // in the wildcard's order.
    struct List {
        void* data;
        List* next;
    };
    static const auto chosen = GtkCall<void* (*)(void*)>("gtk_file_chooser_get_filter");
    static const auto all = GtkCall<List* (*)(void*)>("gtk_file_chooser_list_filters");
    static const auto freeList = GtkCall<void (*)(List*)>("g_slist_free");
    if (!chosen || !all || !freeList) return;
    void* filter = chosen(chooser);
    List* filters = all(chooser);
    int index = 0;
    const List* at = filters;
    // Counts the filters before the chosen one; when the filter is not found, `at` ends null and
    // nothing is reported.
    for (; at && at->data != filter; at = at->next) ++index;
    // g_slist_free frees only the list cells, not the filters, and the list is freed before the
    // dialog is told.
    freeList(filters);
    if (at) static_cast<CFileDialogResize*>(dialog)->OnFilterChosen(index);
}

wxString CFileDialogResize::ExtensionForFilter(const wxString& wildcard, int index) {
    wxArrayString patterns;
    // The wildcard alternates "label|pattern", so its odd tokens are patterns. For example,
    // "Captures|*.kpz|All|*.*" with index 1 finds nothing in "*.*" and returns the first filter's
    // "kpz".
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
    // A name that already has an extension, or a path with no file name, is left as it is; for
    // example, "cap" with "kpz" becomes "cap.kpz", while "cap.txt" stays.
    if (name.HasExt() || name.GetFullName().empty()) return path;
    return path + "." + extension;
}

int CFileDialogResize::ShowModal() {
    // Cleared so that a cancelled showing leaves GetPath to wx's answer.
    chosen_.clear();
    for (;;) {
        const int answer = wxFileDialog::ShowModal();
        if (answer != wxID_OK) return answer;
        if (!HasFdFlag(wxFD_SAVE)) {
            // An open dialog only swaps in the raw-byte path, with no extension and no overwrite
            // question.
            chosen_ = GtkChooserPath(*this, wxFileDialog::GetPath());
            return answer;
        }
        chosen_ = PathToWrite(GtkChooserPath(*this, wxFileDialog::GetPath()));
        // Returns when no question is wanted, when nothing exists at the final name, or when the
        // user agrees to replace it.
        if (!askReplace_ || !Occupied(chosen_) || AskReplace(chosen_)) return answer;
        // Back to the chooser, with the name that would have been written.
        SetPath(chosen_);
        // Cleared so that cancelling the next round does not leave the declined name in GetPath.
        chosen_.clear();
    }
}

wxString CFileDialogResize::PathToWrite(const wxString& typed) {
    // Uses the filter index that was current when the user accepted.
    return WithExtension(typed, ExtensionForFilter(GetWildcard(), GetFilterIndex()));
}

wxString CFileDialogResize::GetTypedName() const {
    // wx keeps no copy of what is typed in GTK's name box.
    static const auto currentName =
        GtkCall<char* (*)(void* chooser)>("gtk_file_chooser_get_current_name");
    static const auto release = GtkCall<void (*)(void* memory)>("g_free");
    // Falls back to wx's filename for an open dialog, or when GTK's functions or the handle are
    // missing.
    if (!currentName || !release || !GetHandle() || !HasFdFlag(wxFD_SAVE)) return GetFilename();
    char* name = currentName(GetHandle());
    // A null name from GTK becomes an empty string, and g_free accepts null.
    const wxString typed = wxString::FromUTF8(name ? name : "");
    release(name);
    return typed;
}

wxString CFileDialogResize::GetPath() const {
    return chosen_.empty() ? wxFileDialog::GetPath() : chosen_;
}

bool CFileDialogResize::AskReplace(const wxString& path) {
    const wxFileName name(path);
    // A long name is broken into lines: GTK breaks only at spaces, and the
    // box must fit the screen.
    const auto fitted = [](const std::string& text) { return ShownText(BreakLongRuns(text)); };
    wxMessageDialog question(GetParent(),
                             fitted("A file named \"" + FileNameBytes(name.GetFullName()) +
                                    "\" already exists. Do you want to replace it?"),
                             wxTheApp ? wxTheApp->GetAppDisplayName() : wxString(),
                             wxYES_NO | wxNO_DEFAULT | wxICON_WARNING);
    question.SetExtendedMessage(fitted("The file already exists in \"" +
                                       FileNameBytes(name.GetPath()) +
                                       "\". Replacing it will overwrite its contents."));
    // Only the labels change; Replace still returns wxID_YES.
    question.SetYesNoLabels("&Replace", "&Cancel");
    return question.ShowModal() == wxID_YES;
}
