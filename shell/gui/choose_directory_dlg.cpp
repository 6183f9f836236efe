/*
 * Runs the start-up dialogs about the user data folder. CChooseDirectoryDlg shows an optional
 * problem line, the prompt, the folder edit and the OK and Browse buttons. Browse fills the edit
 * through the replaceable browser; OK copies the edit into folder_ and ends the modal loop. Choose
 * then returns folder_, which otherwise still holds the proposed folder. CUserDataFolderUiWx wraps
 * the dialog for IF_UserDataFolderUi, checks the ending callback around it, and after a failed
 * creation asks Retry or Cancel in a message box.
 */
#include "shell/gui/choose_directory_dlg.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <string>

#include "foundation/ui/gui/browse_for_folder_dlg.h"
#include "foundation/ui/gui/file_name_text.h"

namespace {

constexpr const char* kPrompt =
    "Please choose a folder where the application shall store its settings or press OK to use "
    "the default location.";

constexpr const char* kBrowseTitle = "Please choose a folder for default data files:";
constexpr const char* kCannotCreate =
    "Failed to create the directory! Do you want to\nchoose a new location or cancel the "
    "application?";
constexpr const char* kFolderUnusable = "The folder cannot be used:";

// The question after a failed creation, with the folder and the reason.
std::string CannotCreateText(const std::string& problem) {
    // The problem text follows the question after a blank line.
    return std::string(kCannotCreate) + "\n\n" + problem;
}

}  // namespace

CChooseDirectoryDlg::CChooseDirectoryDlg(wxWindow* parent, std::string folder,
                                         std::string browseTitle, const std::string& problem)
    : omContextHelpDialog(kTemplateId, parent, "Choose Settings Directory"),
      folder_(std::move(folder)),
      browseTitle_(std::move(browseTitle)),
      browser_(&BrowseForFolder) {
    auto* prompt = new wxStaticText(this, wxID_ANY, kPrompt);
    prompt->Wrap(360);
    edit_ = new wxTextCtrl(this, kFolderEditId, FileNameToWx(folder_), wxDefaultPosition,
                           wxSize(360, -1));
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, wxID_OK, "OK"), 0, wxRIGHT, 4);
    buttons->Add(new wxButton(this, kBrowseId, "&Browse"), 0);
    auto* all = new wxBoxSizer(wxVERTICAL);
    if (!problem.empty()) {
        // The problem line is created only for a non-empty problem; otherwise problem_ stays null,
        // as GetProblemText reports.
        problem_ = new wxStaticText(this, wxID_ANY,
                                    ShownText(std::string(kFolderUnusable) + "\n" + problem));
        problem_->Wrap(360);
        all->Add(problem_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);
    }
    all->Add(prompt, 0, wxEXPAND | wxALL, 8);
    all->Add(edit_, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    all->Add(buttons, 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(all);
    // OK is bound explicitly so that the edit is copied into folder_ before the dialog ends.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); }, kBrowseId);
    SetAffirmativeId(wxID_OK);
    // There is no Cancel button. Escape ends the dialog as wxID_CANCEL without touching folder_,
    // so the proposed folder is kept.
    SetEscapeId(wxID_CANCEL);
}

void CChooseDirectoryDlg::OnBrowse() {
    std::string chosen;
    // The browser opens at the folder now in the edit. When it returns false, as when browsing is
    // cancelled, the edit keeps its text.
    if (browser_(chosen, browseTitle_, FileNameBytes(edit_->GetValue()), this)) {
        edit_->SetValue(FileNameToWx(chosen));
    }
}

void CChooseDirectoryDlg::OnOK() {
    folder_ = FileNameBytes(edit_->GetValue());
    EndModal(wxID_OK);
}

std::string CChooseDirectoryDlg::Choose() {
    // The modal result is not examined: any way of closing returns folder_, either the text OK
    // took or the folder given to the constructor.
    ShowModal();
    return folder_;
}

std::optional<std::string> CUserDataFolderUiWx::ChooseFolder(const std::string& proposed,
                                                             const std::string& problem) {
    // Checked before showing, so no dialog appears once ending was asked for, and again after it,
    // because ending may have closed the dialog and its folder must then be dropped.
    if (ending_()) return std::nullopt;
    CChooseDirectoryDlg dialog(parent_, proposed, kBrowseTitle, problem);
    std::string folder = dialog.Choose();
    if (ending_()) return std::nullopt;
    return folder;
}

bool CUserDataFolderUiWx::AskRetry(const std::string& problem) {
    wxMessageDialog question(parent_, ShownText(CannotCreateText(problem)),
                             wxTheApp ? wxTheApp->GetAppDisplayName() : "",
                             wxYES_NO | wxICON_QUESTION);
    question.SetYesNoLabels("&Retry", "Cancel");
    // The Yes button reads "Retry"; any other result, closing the box included, gives false.
    return question.ShowModal() == wxID_YES;
}
