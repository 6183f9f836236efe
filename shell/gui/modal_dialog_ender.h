#pragma once

#include <wx/modalhook.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class wxTimer;

// Knows every dialog that is shown modally (the program's own, the file and
// folder choosers, message boxes) and, when the program is asked to end,
// ends the open menus (context menus, menu-bar menus) as Escape ends them,
// then the dialogs one at a time from the innermost out, each as Cancel ends
// it, before anything else is taken down: a dialog or context menu that a
// command keeps on its stack must have returned before the window it
// belongs to is destroyed.
//
// Dialogs run by wx's own modal loop are closed as the window's close box
// closes them; message boxes and the other dialogs that GTK runs in a loop
// of its own get GTK's Cancel response. Once End was called, a dialog about
// to be shown is not shown: its ShowModal returns wxID_CANCEL at once.
class ModalDialogEnder : public wxModalDialogHook {
  public:
    ModalDialogEnder();
    ~ModalDialogEnder() override;
    ModalDialogEnder(const ModalDialogEnder&) = delete;
    ModalDialogEnder& operator=(const ModalDialogEnder&) = delete;

    // Ends the open menus and dialogs and calls `then` once none is open and
    // the main loop is the one running (not a nested loop, not a yield); at
    // once when that is so now. Later calls do nothing.
    void End(std::function<void()> then);

  protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;

  private:
    struct OpenDialog {
        wxDialog* dialog;
        uint64_t serial;  // tells a dialog from a later one at the same address
    };

    void Step();
    // Asks the innermost dialog to end; `insist` when it was asked before
    // and is still open.
    static void Cancel(wxDialog& dialog, bool insist);

    std::vector<OpenDialog> open_;
    uint64_t nextSerial_ = 1;
    bool ending_ = false;
    std::function<void()> then_;
    // Steps while dialogs unwind: wx and GTK deliver its ticks in every loop.
    std::unique_ptr<wxTimer> timer_;
    uint64_t askedSerial_ = 0;
    std::chrono::steady_clock::time_point askedAt_;
};
