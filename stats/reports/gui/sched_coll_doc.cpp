#include "stats/reports/gui/sched_coll_doc.h"

#include "capture/gui/capture_app_context.h"
#include "capture/notification_hub.h"
#include "capture/packet_sink.h"
#include "resources/command_ids.h"
#include "stats/reports/sched_coll_sink.h"

wxIMPLEMENT_DYNAMIC_CLASS(CSchedCollDoc, CScheduleDoc);

CSchedCollDoc::CSchedCollDoc()
    : CScheduleDocOf({kScheduledText, kRunningTillText, kFailureText, kRunName}) {}

// A document deleted without its close (a failed open) still ends its runs.
CSchedCollDoc::~CSchedCollDoc() { EndRuns(); }

bool CSchedCollDoc::LoadSettings() {
    omRef<omSchedCollInfo> fresh(CopyStoredSettings(kSchedCollSection, kSchedCollInfoKey));
    if (!fresh) return false;
    const bool manual = !fresh->IsScheduled();
    if (manual != manual_ && HasRuns()) StopAll(true);
    settings_.Reset(fresh.Detach());
    manual_ = manual;
    return true;
}

void CSchedCollDoc::OnSettingsApplied(const char*) {
    LoadSettings();
    ScheduleFirst();
}

std::unique_ptr<omScheduleObject> CSchedCollDoc::NewRun() {
    return std::make_unique<omSchedCollObject>(static_cast<omSchedCollInfo*>(settings_->Clone()),
                                               this);
}

void CSchedCollDoc::ScheduleNext() {
    if (!manual_) {
        CScheduleDoc::ScheduleNext();
        return;
    }
    if (!IsSchedulingActive()) {
        if (IsAutomaticMode()) FailAutomaticRun(kFailureText);
        return;
    }
    std::unique_ptr<omScheduleObject> run = NewRun();
    omScheduleObject* made = run.get();
    made->StartNow();
    if (AddRun(std::move(run))) AddRunMessage(kRunningText, kStopManuallyText, made);
}

// A run's file is opened and closed on the UI thread while the run's own
// ticks (tick thread) put its records through to it: both hold the hub lock.
bool CSchedCollDoc::OpenRun(omScheduleObject& run, std::string& failure) {
    CCaptureAppContext* context = GetCaptureAppContext();
    if (!context) return false;
    std::lock_guard hub(CNotificationHub::Lock());
    if (!static_cast<omSchedCollObject&>(run).OpenFile(kSchedCollExtension,
                                                       context->GetTimeReference())) {
        failure = OutputFolderFailure(run, kOpenFailedText);
        return false;
    }
    return true;
}

void CSchedCollDoc::AbortRun(omScheduleObject& run) {
    std::lock_guard hub(CNotificationHub::Lock());
    static_cast<omSchedCollObject&>(run).AbortFile();
}

std::string CSchedCollDoc::FinishRun(std::unique_ptr<omScheduleObject> run) {
    auto& collection = static_cast<omSchedCollObject&>(*run);
    // The file closed with its end mark is the run's whole result.
    bool complete = false;
    {
        std::lock_guard hub(CNotificationHub::Lock());
        complete = collection.CloseFile();
    }
    // Named after the close: a list placed again may have got a number.
    const std::string path = collection.FilePath();
    const int error = collection.FailureErrno();
    const bool empty = collection.RecordCount() == 0;
    // A failed write was told as it happened; an automatic run fails anyway.
    const bool told = collection.MarkFailureTold() && !IsAutomaticMode();
    run.reset();
    if (complete && empty && manual_ && !IsAutomaticMode()) {
        return "\"" + path + "\" " + kNoPacketsText;
    }
    return complete || told ? std::string() : FileFailure(path, kCloseFailedText, error);
}

void CSchedCollDoc::UpdateViewsOnTick() {
    ForEachRunning<omSchedCollObject>([this](omSchedCollObject& run) {
        if (!run.WriteThrough() && run.WriteFailed() && !run.MarkFailureTold()) {
            TellRunFailure(FileFailure(run.FilePath(), kWriteFailedText, run.FailureErrno()));
        }
    });
}

void CSchedCollDoc::CollectPacket(void* owner, CPacket* packet) {
    auto* doc = static_cast<CSchedCollDoc*>(static_cast<CScheduleDoc*>(owner));
    // A write that fails (a full disk) stops that file's writer; capture and
    // the other runs carry on, and the user hears of it once.
    doc->ForEachRunning<omSchedCollObject>([doc, packet](omSchedCollObject& run) {
        if (!run.WritePacket(packet) && run.WriteFailed() && !run.MarkFailureTold()) {
            doc->TellRunFailure(FileFailure(run.FilePath(), kWriteFailedText, run.FailureErrno()));
        }
    });
}

bool CSchedCollDoc::CanStartCollection() const {
    return manual_ && !HasRuns() && !HasReadOnlyContent() && !IsCollecting();
}

bool CSchedCollDoc::CanStopCollection() const { return manual_ && IsCollecting(); }

void CSchedCollDoc::OnStartCollection() {
    if (!manual_ || HasRuns()) return;
    ScheduleNext();
    const std::vector<omSchedCollObject*> runs = Runs();
    if (runs.empty()) return;
    // Sources that ended before this start send the collection nothing.
    const std::vector<CPacketSourceBase*> ended = EndedSources();
    std::string failure;
    if (!StartRun(*runs.front(), failure)) {
        DropFailedRun(*runs.front(), failure);
        return;
    }
    TellEndedSources(ended);
}

void CSchedCollDoc::OnStopCollection() {
    if (!manual_) return;
    const std::vector<omSchedCollObject*> runs = Runs();
    if (!runs.empty()) EndRun(*runs.front());
}

bool CSchedCollDoc::TryBefore(wxEvent& event) {
    const int start = cmd::WxIdFromCommand(doccmd::kStartCollect);
    const int stop = cmd::WxIdFromCommand(doccmd::kStopCollect);
    const int id = event.GetId();
    if (id == start || id == stop) {
        if (event.GetEventType() == wxEVT_MENU) {
            if (id == start) {
                OnStartCollection();
            } else {
                OnStopCollection();
            }
            return true;
        }
        if (event.GetEventType() == wxEVT_UPDATE_UI) {
            static_cast<wxUpdateUIEvent&>(event).Enable(id == start ? CanStartCollection()
                                                                    : CanStopCollection());
            return true;
        }
    }
    return CScheduleDoc::TryBefore(event);
}
