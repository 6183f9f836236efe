#pragma once

// Dialogs that GTK draws itself (file choosers, message boxes) answered as a
// user's click on one of their buttons answers them.

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/ui/gui/gtk_call.h"
#include "tests/gui_test_runner.h"

// A click on the button of a GTK dialog that gives `response`
// (gtkresponse::kAccept, gtkresponse::kCancel).
inline void RespondAsGtk(wxDialog& dialog, int response) {
    static const auto respond =
        GtkCall<void (*)(void* dialog, int response)>("gtk_dialog_response");
    if (respond && dialog.GetHandle()) respond(dialog.GetHandle(), response);
}

// The file chooser answered as a user answers it: the first time, the user
// makes the choices `choose` makes in it (none by default), enters the name
// `typed` and accepts it; every later time it is cancelled. Questions asked
// in message boxes are recorded and answered with `reply`.
class SaveDialogUser : public wxModalDialogHook {
  public:
    SaveDialogUser(std::filesystem::path typed, int reply,
                   std::function<void(wxFileDialog&)> choose = {})
        : typed_(std::move(typed)), reply_(reply), choose_(std::move(choose)) {
        Register();
    }

    int choosers = 0;
    std::vector<std::string> questions;

  protected:
    // wxFileDialog's ShowModal and wxDialog's under it each enter the hook:
    // only the outer entry of a showing counts.
    int Enter(wxDialog* dialog) override {
        if (depth_++ > 0) return wxID_NONE;
        if (auto* question = dynamic_cast<wxMessageDialog*>(dialog)) {
            questions.push_back(question->GetMessage().utf8_string());
            return Answered(reply_);
        }
        auto* chooser = dynamic_cast<wxFileDialog*>(dialog);
        if (!chooser) return wxID_NONE;
        if (++choosers > 1) return Answered(wxID_CANCEL);
        wxTheApp->CallAfter([this, chooser] {
            WaitFor([&] { return chooser->IsShown(); });
            if (choose_) choose_(*chooser);
            chooser->SetPath(wxString::FromUTF8(typed_.string()));
            PumpEvents();
            RespondAsGtk(*chooser, gtkresponse::kAccept);
        });
        return wxID_NONE;
    }
    void Exit(wxDialog*) override { --depth_; }

  private:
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
