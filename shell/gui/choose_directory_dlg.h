#pragma once

#include <functional>
#include <optional>
#include <string>

#include "foundation/ui/gui/context_help_dlg.h"
#include "shell/user_data_folder.h"

class wxStaticText;
class wxTextCtrl;

// "Choose Settings Directory": the folder in an edit, OK and "&Browse".
// OK takes the edited folder; closing the dialog otherwise keeps the
// proposed one. Shown because a folder could not be used (the stored one, or
// the one chosen before Retry), it says why above the prompt (`problem`: the
// folder and the system's reason).
class CChooseDirectoryDlg : public omContextHelpDialog {
  public:
    static constexpr int kTemplateId = 153;
    static constexpr int kFolderEditId = 1049;
    static constexpr int kBrowseId = 1050;

    CChooseDirectoryDlg(wxWindow* parent, std::string folder, std::string browseTitle,
                        const std::string& problem = {});

    // Shows the dialog modally; the folder to use.
    std::string Choose();

    wxTextCtrl* GetFolderEdit() const { return edit_; }
    // The line that tells why a folder was not taken; null when there is
    // none.
    wxStaticText* GetProblemText() const { return problem_; }

    // The folder browser, replaceable for scripted runs: true with a folder.
    using Browser = bool (*)(std::string& out, const std::string& title, const std::string& initial,
                             wxWindow* owner);
    void SetBrowser(Browser browser) { browser_ = browser; }
    void OnBrowse();
    void OnOK();

  private:
    std::string folder_;
    std::string browseTitle_;
    wxTextCtrl* edit_ = nullptr;
    wxStaticText* problem_ = nullptr;
    Browser browser_;
};

// The start-up talk about the user data folder, in dialogs. `ending` tells
// whether the program was asked to end: the chooser then gives no folder,
// whatever its dialog returned (it was ended as Cancel ends it).
class CUserDataFolderUiWx : public IF_UserDataFolderUi {
  public:
    CUserDataFolderUiWx(wxWindow* parent, std::function<bool()> ending)
        : parent_(parent), ending_(std::move(ending)) {}
    std::optional<std::string> ChooseFolder(const std::string& proposed,
                                            const std::string& problem) override;
    bool AskRetry(const std::string& problem) override;

  private:
    wxWindow* parent_;
    std::function<bool()> ending_;
};
