#include "stats/reports/gui/report_doc.h"


#include <algorithm>
#include <mutex>

#include "capture/gui/capture_app_context.h"
#include "capture/packet_sink.h"
#include "platform/clock.h"
#include "platform/temporary_file.h"
#include "resources/command_ids.h"
#include "stats/stat_data_src.h"
#include "stats/stat_sink.h"

wxIMPLEMENT_DYNAMIC_CLASS(CReportDoc, CScheduleDoc);

namespace {

// The document keeps collecting between two runs that are this close,
// instead of leaving and joining the packet sources again.
constexpr int64_t kKeepCollectingSeconds = 30;

}  // namespace

CReportDoc::CReportDoc() : settings_(new omReportInfo()) {}

CReportDoc::~CReportDoc() {
    // A document deleted without its close (a failed open) still ends its runs.
    schedulingActive_ = false;
    StopAll();
}

bool CReportDoc::LoadSettings() {
    CPacketSink* sink = GetPacketSink();
    omDir section;
    if (!sink || !sink->Settings().FindSubDir(kReportSettingsSection, section)) return false;
    const auto* stored = static_cast<const omReportInfo*>(
        section.FindNamedValue(kReportInfoKey, &omReportInfo::CreateInstance));
    if (!stored) return false;
    omRef<omReportInfo> fresh(static_cast<omReportInfo*>(stored->Clone()));
    if (!fresh) return false;
    settings_.Reset(fresh.Detach());
    return true;
}

void CReportDoc::SetPacketSink(CPacketSink* sink) {
    vexaBaseDoc::SetPacketSink(sink);
    if (const CCaptureAppContext* context = GetCaptureAppContext()) {
        easyStatistics_ = context->IsEasyStatistics();
    }
    if (!sink) return;
    sink->SetOwner(this);
    sink->SetPacketCallback(&CReportDoc::CollectPacket);
    if (LoadSettings()) schedulingActive_ = true;
}

void CReportDoc::OnSettingsApplied(const char*) { LoadSettings(); }

void CReportDoc::ScheduleFirst() {
    // Report files that a run which crashed was writing stay behind as
    // temporary files in the output folder: they go when the document starts.
    platform::RemoveStaleTemporaryFiles(settings_->Schedule().directory);
    if (Runs().empty()) ScheduleNext();
}

void CReportDoc::ScheduleNext() {
    const bool automatic = IsAutomaticMode();
    std::string failure;
    if (schedulingActive_) {
        auto run = std::make_unique<omReportObject>(*settings_, this);
        run->Facts().easyMode = easyStatistics_;
        omReportObject* made = run.get();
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
            std::unique_ptr<omReportObject> failed;
            if (TakeRun(made, failed)) failed->SetOwner(nullptr);
        }
    }
    if (automatic && !schedulingActive_) {
        FailAutomaticRun(FailureWithReason(kFailureText, failure));
    }
}

CStatDataSrc* CReportDoc::AddModule(const omDir& slot, omReportObject* run,
                                    CStatCollectorBase* collector) {
    if (!collector) return nullptr;
    if (!GetPacketSink() || !run) {
        delete collector;
        return nullptr;
    }
    return run->AddModuleFrom(slot, collector);
}

bool CReportDoc::CreateModules(omReportObject* run) {
    CPacketSink* sink = GetPacketSink();
    omDir content;
    if (!sink || !sink->Settings().FindSubDir(kReportContentSection, content)) return false;
    bool added = false;
    for (const omDir& slot : ReportContentSlots(content)) {
        CStatCollectorBase* collector =
            CreateStatCollector(slot.GetString(kStatModuleKey, nullptr));
        if (AddModule(slot, run, collector)) added = true;
    }
    return added;
}

bool CReportDoc::StartRun(omReportObject* run, std::string& failure) {
    std::string why;
    bool result = run->OpenReportFiles();
    if (!result) {
        why = OutputFolderFailure(*run, omReportObject::kOpenFailedText);
    } else if (!CreateModules(run)) {
        result = false;
        why = FailureWithReason(kFailureText, "no statistics module could be made");
    }
    if (result && !IsCollecting()) {
        OnStartCollect();
        if (!IsCollecting()) {
            run->ClearModules();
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

bool CReportDoc::OnRunStart(omScheduleObject& run) {
    omReportObject* own = Find(run);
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

void CReportDoc::WriteRun(omReportObject* run) {
    if (!run) return;
    if (!run->WriteReport()) {
        CCaptureAppContext* context = GetCaptureAppContext();
        if (context && context->IsAutomaticMode()) {
            context->AutomaticRunFailed(OutputFolderFailure(*run, kWriteFailedText));
        }
    }
    delete run;
}

bool CReportDoc::PostToWriter(omReportObject* run) {
    CCaptureAppContext* context = GetCaptureAppContext();
    return context && context->PostWorkerMessage(kWriteReportMessage, 0, run);
}

void CReportDoc::HandOver(std::unique_ptr<omReportObject> run) {
    run->SetOwner(nullptr);
    // The worker owns the run once the post succeeded.
    if (PostToWriter(run.get())) {
        run.release();
        return;
    }
    WriteRun(run.release());
}

void CReportDoc::OnRunEnd(omScheduleObject& run) {
    omReportObject* own = Find(run);
    std::unique_ptr<omReportObject> owned;
    if (!own || !TakeRun(own, owned)) return;  // StopAll has it
    RemoveRunMessage(own);
    HandOver(std::move(owned));
    if (IsAutomaticMode()) {
        if (IsCollecting()) OnStopCollect();
        CloseMainWindow();
        return;
    }
    if (!IsCollecting()) return;
    bool keep = false;
    if (schedulingActive_) {
        keep = !RunningRuns().empty() ||
               nextStart_.load() - platform::UnixTimeSeconds() <= kKeepCollectingSeconds;
    }
    if (!keep) OnStopCollect();
}

void CReportDoc::OnRunFailed(omScheduleObject& run) {
    const std::string error = run.ErrorText();
    UpdateRunMessage(&run, error.empty() ? std::string(kFailureText) : error,
                     TimeText(platform::UnixTimeSeconds()));
}

void CReportDoc::CollectPacket(void* owner, CPacket* packet) {
    auto* doc = static_cast<CReportDoc*>(owner);
    std::lock_guard guard(doc->lock_);
    for (omReportObject* run : doc->running_) {
        for (int i = 0; i < run->ModuleCount(); ++i) {
            const ReportModule& module = run->Module(i);
            if (module.collect) module.collect(module.collector, packet);
        }
    }
}

void CReportDoc::StopAll() {
    if (IsCollecting()) OnStopCollect();
    std::vector<std::unique_ptr<omReportObject>> runs;
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
        running_.clear();
        runs.swap(runs_);
    }
    for (std::unique_ptr<omReportObject>& run : runs) {
        run->SetOwner(nullptr);
        const bool wasRunning = run->GetState() == omScheduleObject::kRunning;
        run->Cancel();
        if (wasRunning) {
            HandOver(std::move(run));
        } else {
            run.reset();
        }
    }
    std::lock_guard guard(lock_);
    stopping_ = false;
}

bool CReportDoc::TryBefore(wxEvent& event) {
    const int start = cmd::WxIdFromCommand(doccmd::kStartCollect);
    const int stop = cmd::WxIdFromCommand(doccmd::kStopCollect);
    const int id = event.GetId();
    if (id == start || id == stop) {
        if (event.GetEventType() == wxEVT_UPDATE_UI) {
            static_cast<wxUpdateUIEvent&>(event).Enable(false);
            return true;
        }
        if (event.GetEventType() == wxEVT_MENU) return true;
    }
    return CScheduleDoc::TryBefore(event);
}

bool CReportDoc::OnCloseDocument() {
    SetClosing();
    schedulingActive_ = false;
    StopAll();
    if (CPacketSink* sink = GetPacketSink()) {
        vexaBaseDoc::SetPacketSink(nullptr);
        sink->Close();
    }
    return vexaBaseDoc::OnCloseDocument();
}

std::vector<omReportObject*> CReportDoc::Runs() {
    std::lock_guard guard(lock_);
    return RunPointers(runs_);
}

std::vector<omReportObject*> CReportDoc::RunningRuns() {
    std::lock_guard guard(lock_);
    return running_;
}

omReportObject* CReportDoc::Find(const omScheduleObject& run) {
    std::lock_guard guard(lock_);
    return FindRun(runs_, run);
}

bool CReportDoc::TakeRun(omReportObject* run, std::unique_ptr<omReportObject>& owned) {
    std::lock_guard guard(lock_);
    return TakeOwnedRun(runs_, running_, run, owned);
}
