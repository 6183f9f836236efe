#include "stats/reports/gui/sched_coll_doc.h"


#include <algorithm>
#include <mutex>

#include "capture/gui/capture_app_context.h"
#include "capture/notification_hub.h"
#include "capture/packet_sink.h"
#include "platform/clock.h"
#include "resources/command_ids.h"
#include "stats/reports/sched_coll_sink.h"

wxIMPLEMENT_DYNAMIC_CLASS(CSchedCollDoc, CScheduleDoc);

namespace {

// A scheduled collection keeps collecting between two runs that are this
// close, instead of leaving and joining the packet sources again.
constexpr int64_t kKeepCollectingSeconds = 30;

}  // namespace

CSchedCollDoc::CSchedCollDoc() : settings_(new omSchedCollInfo()) {}

CSchedCollDoc::~CSchedCollDoc() {
    // A document deleted without its close (a failed open) still ends its runs.
    schedulingActive_ = false;
    StopAll(false);
}

bool CSchedCollDoc::LoadSettings() {
    CPacketSink* sink = GetPacketSink();
    omDir section;
    if (!sink || !sink->Settings().FindSubDir(kSchedCollSection, section)) return false;
    const auto* stored = static_cast<const omSchedCollInfo*>(
        section.FindNamedValue(kSchedCollInfoKey, &omSchedCollInfo::CreateInstance));
    if (!stored) return false;
    omRef<omSchedCollInfo> fresh(static_cast<omSchedCollInfo*>(stored->Clone()));
    if (!fresh) return false;
    const bool manual = !fresh->IsScheduled();
    if (manual != manual_ && !Runs().empty()) StopAll(true);
    settings_.Reset(fresh.Detach());
    manual_ = manual;
    return true;
}

void CSchedCollDoc::SetPacketSink(CPacketSink* sink) {
    // A sink handed back (a failed open) no longer calls into this document.
    if (CPacketSink* old = GetPacketSink(); old && old != sink) {
        std::lock_guard hub(CNotificationHub::Lock());
        old->SetOwner(nullptr);
    }
    vexaBaseDoc::SetPacketSink(sink);
    if (!sink) return;
    sink->SetOwner(this);
    sink->SetPacketCallback(&CSchedCollDoc::CollectPacket);
    if (LoadSettings()) schedulingActive_ = true;
}

void CSchedCollDoc::OnSettingsApplied(const char*) {
    LoadSettings();
    if (!manual_ && Runs().empty()) ScheduleNext();
}

void CSchedCollDoc::ScheduleFirst() {
    if (!manual_ && Runs().empty()) ScheduleNext();
}

void CSchedCollDoc::ScheduleNext() {
    const bool automatic = IsAutomaticMode();
    std::string failure;
    if (schedulingActive_) {
        auto run = std::make_unique<omSchedCollObject>(
            static_cast<omSchedCollInfo*>(settings_->Clone()), this);
        omSchedCollObject* made = run.get();
        if (manual_) {
            made->StartNow();
            {
                std::lock_guard guard(lock_);
                if (stopping_) return;
                runs_.push_back(std::move(run));
            }
            AddRunMessage(kRunningText, kStopManuallyText, made);
        } else {
            CCaptureAppContext* context = GetCaptureAppContext();
            CTickNotificationSource* ticks =
                context ? context->GetTickSource(CCaptureAppContext::kFixedTickSource) : nullptr;
            bool refused = false;
            {
                std::lock_guard guard(lock_);
                refused = stopping_;
                if (!refused) runs_.push_back(std::move(run));
            }
            if (refused) return;
            // Subscribed once it is in the list: its first tick may come at once.
            if (made->ScheduleNext(ticks)) {
                nextStart_ = made->StartTime();
                if (!automatic) AddRunMessage(kScheduledText, TimeText(made->StartTime()), made);
            } else {
                schedulingActive_ = false;
                failure = made->ErrorText();
                std::unique_ptr<omSchedCollObject> failed;
                TakeRun(made, failed);
            }
        }
    }
    if (automatic && !schedulingActive_) {
        FailAutomaticRun(FailureWithReason(kFailureText, failure));
    }
}

bool CSchedCollDoc::StartRun(omSchedCollObject* run, std::string& failure) {
    bool result = false;
    std::string why = kFailureText;
    if (CCaptureAppContext* context = GetCaptureAppContext()) {
        result = run->OpenFile(kSchedCollExtension, context->GetTimeReference());
        if (!result) why = OutputFolderFailure(*run, kOpenFailedText);
    }
    if (result && !IsCollecting()) {
        OnStartCollect();
        if (!IsCollecting()) {
            run->AbortFile();
            result = false;
            why = FailureWithReason(kFailureText, "collecting cannot start");
        }
    }
    if (result) {
        std::lock_guard guard(lock_);
        if (stopping_) {
            result = false;
            why = kFailureText;
        } else {
            running_.push_back(run);
        }
    }
    schedulingActive_ = result;
    failure = std::move(why);
    return result;
}

bool CSchedCollDoc::OnRunStart(omScheduleObject& run) {
    omSchedCollObject* own = Find(run);
    std::string failure = kFailureText;
    if (!own || !StartRun(own, failure)) {
        if (IsAutomaticMode()) FailAutomaticRun(failure);
        return false;
    }
    if (IsAutomaticMode()) return true;
    UpdateRunMessage(own, kRunningTillText, TimeText(own->EndTime()));
    ScheduleNext();
    return true;
}

void CSchedCollDoc::OnRunEnd(omScheduleObject& run) {
    omSchedCollObject* own = Find(run);
    std::unique_ptr<omSchedCollObject> owned;
    if (!own || !TakeRun(own, owned)) return;  // StopAll has it
    RemoveRunMessage(own);
    if (IsAutomaticMode()) {
        // The file closed with its end mark is the run's whole result.
        const std::string path = owned->FilePath();
        const bool complete = owned->CloseFile();
        owned.reset();
        if (IsCollecting()) OnStopCollect();
        if (complete) {
            CloseMainWindow();
        } else {
            FailAutomaticRun("\"" + path + "\": " + kCloseFailedText);
        }
        return;
    }
    owned.reset();  // cancels the run and closes its file with the end mark
    if (!IsCollecting()) return;
    bool keep = false;
    if (!manual_ && schedulingActive_) {
        keep = !RunningRuns().empty() ||
               nextStart_.load() - platform::UnixTimeSeconds() <= kKeepCollectingSeconds;
    }
    if (!keep) OnStopCollect();
}

void CSchedCollDoc::OnRunFailed(omScheduleObject& run) {
    const std::string error = run.ErrorText();
    UpdateRunMessage(&run, error.empty() ? std::string(kFailureText) : error,
                     TimeText(platform::UnixTimeSeconds()));
}

void CSchedCollDoc::UpdateViewsOnTick() {
    std::lock_guard guard(lock_);
    for (omSchedCollObject* run : running_) run->WriteThrough();
}

void CSchedCollDoc::CollectPacket(void* owner, CPacket* packet) {
    auto* doc = static_cast<CSchedCollDoc*>(owner);
    std::lock_guard guard(doc->lock_);
    // A write that fails (a full disk) stops that file's writer; capture and
    // the other runs carry on.
    for (omSchedCollObject* run : doc->running_) run->WritePacket(packet);
}

void CSchedCollDoc::StopAll(bool removeLines) {
    OnStopCollect();
    std::vector<std::unique_ptr<omSchedCollObject>> runs;
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
        running_.clear();
        runs.swap(runs_);
    }
    for (std::unique_ptr<omSchedCollObject>& run : runs) {
        run->SetOwner(nullptr);
        run->Cancel();
        if (removeLines) RemoveRunMessage(run.get());
        run.reset();
    }
    std::lock_guard guard(lock_);
    stopping_ = false;
}

bool CSchedCollDoc::CanStartCollection() const {
    std::lock_guard guard(const_cast<platform::RecursiveLock&>(lock_));
    return manual_ && runs_.empty() && !HasReadOnlyContent() && !IsCollecting();
}

bool CSchedCollDoc::CanStopCollection() const { return manual_ && IsCollecting(); }

void CSchedCollDoc::OnStartCollection() {
    if (!manual_ || !Runs().empty()) return;
    ScheduleNext();
    const std::vector<omSchedCollObject*> runs = Runs();
    if (runs.empty()) return;
    std::string failure;
    if (StartRun(runs.front(), failure)) return;
    if (IsAutomaticMode()) {
        FailAutomaticRun(failure);
    } else {
        UpdateRunMessage(runs.front(), kFailureText, std::string());
    }
}

void CSchedCollDoc::OnStopCollection() {
    if (!manual_) return;
    const std::vector<omSchedCollObject*> runs = Runs();
    if (!runs.empty()) OnRunEnd(*runs.front());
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

bool CSchedCollDoc::OnCloseDocument() {
    SetClosing();
    schedulingActive_ = false;
    StopAll(false);
    if (CPacketSink* sink = GetPacketSink()) {
        vexaBaseDoc::SetPacketSink(nullptr);
        sink->Close();
    }
    return vexaBaseDoc::OnCloseDocument();
}

std::vector<omSchedCollObject*> CSchedCollDoc::Runs() {
    std::lock_guard guard(lock_);
    return RunPointers(runs_);
}

std::vector<omSchedCollObject*> CSchedCollDoc::RunningRuns() {
    std::lock_guard guard(lock_);
    return running_;
}

omSchedCollObject* CSchedCollDoc::Find(const omScheduleObject& run) {
    std::lock_guard guard(lock_);
    return FindRun(runs_, run);
}

bool CSchedCollDoc::TakeRun(omSchedCollObject* run, std::unique_ptr<omSchedCollObject>& owned) {
    std::lock_guard guard(lock_);
    return TakeOwnedRun(runs_, running_, run, owned);
}
