#include "shell/gui/modal_dialog_ender.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/timer.h>

#include <algorithm>

#include "foundation/ui/gui/gtk_call.h"
#include "shell/gui/open_menus.h"

namespace {

constexpr int kStepMs = 20;
// A dialog still open this long after it was asked is ended without its
// own handlers (its close box may have been refused).
constexpr auto kInsistAfter = std::chrono::milliseconds(500);

// GTK's answer "Cancel" to a dialog it runs itself (gtk_dialog_run), which
// ends that loop.
void RespondCancel(void* gtkDialog) {
    static const auto respond =
        GtkCall<void (*)(void* dialog, int response)>("gtk_dialog_response");
    if (respond && gtkDialog) respond(gtkDialog, gtkresponse::kCancel);
}

// Whether the running handler was dispatched by a loop nested in another
// (a context menu's, a dialog's, a yield) rather than by the main loop.
bool InNestedLoop() {
    static const auto depth = GtkCall<int (*)()>("g_main_depth");
    return depth && depth() > 1;
}

}  // namespace

ModalDialogEnder::ModalDialogEnder() { Register(); }

ModalDialogEnder::~ModalDialogEnder() = default;

int ModalDialogEnder::Enter(wxDialog* dialog) {
    if (ending_) return wxID_CANCEL;
    open_.push_back({dialog, nextSerial_++});
    return wxID_NONE;
}

void ModalDialogEnder::Exit(wxDialog* dialog) {
    // The innermost showing of the dialog is the one that returned.
    const auto it = std::find_if(open_.rbegin(), open_.rend(),
                                 [dialog](const OpenDialog& o) { return o.dialog == dialog; });
    if (it != open_.rend()) open_.erase(std::next(it).base());
}

void ModalDialogEnder::End(std::function<void()> then) {
    if (ending_) return;
    ending_ = true;
    then_ = std::move(then);
    timer_ = std::make_unique<wxTimer>();
    timer_->Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Step(); });
    timer_->Start(kStepMs);
    Step();
}

void ModalDialogEnder::Step() {
    if (!then_) return;
    // An open menu holds the input, so nothing opened after it is still
    // open: it is the innermost.
    if (CancelOpenMenu()) return;
    if (!open_.empty()) {
        const OpenDialog innermost = open_.back();
        const auto now = std::chrono::steady_clock::now();
        if (innermost.serial != askedSerial_) {
            askedSerial_ = innermost.serial;
            askedAt_ = now;
            Cancel(*innermost.dialog, false);
        } else if (now - askedAt_ >= kInsistAfter) {
            askedAt_ = now;
            Cancel(*innermost.dialog, true);
        }
        return;
    }
    // Ended dialogs return from ShowModal, and ended menus from PopupMenu,
    // only when their loop unwinds; what comes next must not run inside such
    // a loop or a yield.
    wxEventLoopBase* main = wxTheApp ? wxTheApp->GetMainLoop() : nullptr;
    if (!main || wxEventLoopBase::GetActive() != main || main->IsYielding() || InNestedLoop()) {
        return;
    }
    timer_->Stop();
    const std::function<void()> then = std::move(then_);
    then_ = nullptr;
    then();
}

void ModalDialogEnder::Cancel(wxDialog& dialog, bool insist) {
    if (dialog.IsModal()) {
        // A close that cannot be refused: the dialog cancels as its close box
        // cancels it (the settings dialog closes its pages so).
        if (insist) {
            dialog.EndModal(wxID_CANCEL);
        } else {
            dialog.Close(true);
        }
        return;
    }
    RespondCancel(dialog.GetHandle());
}
