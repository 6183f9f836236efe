#include "stats/reports/gui/schedule_doc.h"

#include <wx/app.h>
#include <wx/thread.h>
#include <wx/toplevel.h>

#include "capture/gui/capture_app_context.h"
#include "foundation/ui/gui/message_view.h"
#include "foundation/ui/gui/window_view.h"
#include "resources/command_ids.h"
#include "stats/reports/schedule_output_folder.h"

wxIMPLEMENT_ABSTRACT_CLASS(CScheduleDoc, wxDocument);

CScheduleDoc::CScheduleDoc() {
    const auto disable = [](wxUpdateUIEvent& event) { event.Enable(false); };
    Bind(wxEVT_UPDATE_UI, disable, cmd::WxIdFromCommand(doccmd::kFileSave));
    Bind(wxEVT_UPDATE_UI, disable, cmd::WxIdFromCommand(doccmd::kFileSaveAs));
    Bind(wxEVT_UPDATE_UI, disable, wxID_SAVE);
    Bind(wxEVT_UPDATE_UI, disable, wxID_SAVEAS);
}

bool CScheduleDoc::IsAutomaticMode() const {
    const CCaptureAppContext* context = GetCaptureAppContext();
    return context && context->IsAutomaticMode();
}

std::string CScheduleDoc::TimeText(int64_t when) { return schedule_time::FormatLocal(when, "%c"); }

void CScheduleDoc::AddRunMessage(const std::string& text, const std::string& text2,
                                 const omScheduleObject* run) {
    BroadcastMessage(nullptr, kMessageHint,
                     CDisplayMessage{text, text2, CDisplayMessage::kAdd, run});
}

void CScheduleDoc::UpdateRunMessage(const omScheduleObject* run, const std::string& text,
                                    const std::string& text2) {
    BroadcastMessage(nullptr, kMessageHint,
                     CDisplayMessage{text, text2, CDisplayMessage::kUpdate, run});
}

void CScheduleDoc::RemoveRunMessage(const omScheduleObject* run) {
    BroadcastMessage(nullptr, kMessageHint,
                     CDisplayMessage{std::nullopt, std::nullopt, CDisplayMessage::kRemove, run});
}

void CScheduleDoc::BroadcastMessage(wxView* sender, int hint, const CDisplayMessage& message) {
    if (IsAutomaticMode()) return;
    bool first = false;
    {
        std::lock_guard guard(pendingLock_);
        first = pending_.empty();
        pending_.push_back({sender, hint, message});
    }
    // Messages raised on the tick thread reach the views on the UI thread; one
    // queue for all threads keeps them in the order they were raised. A run's
    // key is only compared, never followed, so a run deleted meanwhile does no
    // harm.
    if (wxThread::IsMain()) {
        DeliverPending();
    } else if (first) {
        CallAfter([this] { DeliverPending(); });
    }
}

void CScheduleDoc::DeliverPending() {
    for (;;) {
        Pending next;
        {
            std::lock_guard guard(pendingLock_);
            if (pending_.empty()) return;
            next = std::move(pending_.front());
            pending_.pop_front();
        }
        UpdateAllViewsWithHint(this, next.sender, next.hint, &next.message);
    }
}

void CScheduleDoc::FailAutomaticRun(const std::string& why) {
    if (CCaptureAppContext* context = GetCaptureAppContext()) context->AutomaticRunFailed(why);
    CloseMainWindow();
}

std::string CScheduleDoc::FailureWithReason(const char* failure, const std::string& reason) {
    return reason.empty() ? std::string(failure) : std::string(failure) + ": " + reason;
}

std::string CScheduleDoc::OutputFolderFailure(const omScheduleObject& run, const char* what) {
    return "\"" + ScheduleOutputFolder(run.Settings().Schedule().directory) + "\": " + what;
}

void CScheduleDoc::CloseMainWindow() {
    if (!wxTheApp) return;
    wxTheApp->CallAfter([] {
        if (wxWindow* top = wxTheApp->GetTopWindow()) top->Close();
    });
}
