#pragma once

// Dialogs that GTK draws itself (file choosers, message boxes) answered as a
// user's click on one of their buttons answers them.

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/ui/gui/file_name_text.h"
#include "foundation/ui/gui/gtk_call.h"
#include "foundation/ui/gui/gtk_chooser_path.h"
#include "tests/gui_test_runner.h"

// A click on the button of a GTK dialog that gives `response`
// (gtkresponse::kAccept, gtkresponse::kCancel).
inline void RespondAsGtk(wxDialog& dialog, int response) {
    static const auto respond =
        GtkCall<void (*)(void* dialog, int response)>("gtk_dialog_response");
    if (respond && dialog.GetHandle()) respond(dialog.GetHandle(), response);
}

// The file or folder chooser answered as a user answers it: the first time,
// the user makes the choices `choose` makes in a file chooser (none by
// default), goes to the folder of `typed` (the system's bytes), enters its
// name and accepts it; every later time it is cancelled. Questions asked in
// message boxes are recorded (and their extended messages) and answered
// with `reply`.
class SaveDialogUser : public wxModalDialogHook {
  public:
    SaveDialogUser(std::filesystem::path typed, int reply,
                   std::function<void(wxFileDialog&)> choose = {})
        : typed_(std::move(typed)), reply_(reply), choose_(std::move(choose)) {
        Register();
    }

    int choosers = 0;
    std::vector<std::string> questions;
    std::vector<std::string> details;  // each question's extended message

  protected:
    // wxFileDialog's ShowModal and wxDialog's under it each enter the hook:
    // only the outer entry of a showing counts.
    int Enter(wxDialog* dialog) override {
        if (depth_++ > 0) return wxID_NONE;
        if (auto* question = dynamic_cast<wxMessageDialog*>(dialog)) {
            questions.push_back(question->GetMessage().utf8_string());
            details.push_back(question->GetExtendedMessage().utf8_string());
            return Answered(reply_);
        }
        auto* files = dynamic_cast<wxFileDialog*>(dialog);
        auto* folders = dynamic_cast<wxDirDialog*>(dialog);
        if (!files && !folders) return wxID_NONE;
        if (++choosers > 1) return Answered(wxID_CANCEL);
        wxTheApp->CallAfter([this, dialog, files, folders] {
            WaitFor([&] { return dialog->IsShown(); });
            if (files && choose_) choose_(*files);
            const wxString typed = FileNameToWx(typed_.string());
            if (folders) folders->SetPath(typed);
            if (files) {
                files->SetPath(typed);
                if (ShownText(typed_.string()).utf8_string() != typed_.string()) {
                    ChooseAsGtk(*files);
                }
            }
            PumpEvents();
            RespondAsGtk(*dialog, gtkresponse::kAccept);
        });
        return wxID_NONE;
    }
    void Exit(wxDialog*) override { --depth_; }

  private:
    // wx hands GTK the name as text, which GTK does not take for a name that
    // is no UTF-8: the user's click on the file, or into its folder in a save
    // chooser.
    void ChooseAsGtk(wxFileDialog& chooser) {
        static const auto enter = GtkCall<int (*)(void* chooser, const char* folder)>(
            "gtk_file_chooser_set_current_folder");
        static const auto pick =
            GtkCall<int (*)(void* chooser, const char* file)>("gtk_file_chooser_set_filename");
        if (!enter || !pick) return;
        if (chooser.HasFdFlag(wxFD_SAVE)) {
            enter(chooser.GetHandle(), typed_.parent_path().c_str());
        } else {
            pick(chooser.GetHandle(), typed_.c_str());
        }
        WaitFor([&] { return FileNameBytes(GtkChooserPath(chooser, {})) == typed_.string(); });
    }

    // A dialog answered here is not shown, and no Exit follows.
    int Answered(int answer) {
        --depth_;
        return answer;
    }

    int depth_ = 0;
    std::filesystem::path typed_;
    int reply_;
    std::function<void(wxFileDialog&)> choose_;
};
