/*
 * Runs the report generator on top of the schedule document. NewRun gives a run the current
 * settings and the Easy Statistics flag. OpenRun opens the report files and then makes one module
 * per content slot. CollectPacket, on the capture thread, feeds every running run's modules.
 * FinishRun detaches the ended run, records source gaps, and either writes it at once (unattended)
 * or posts WriteRun to the worker, which deletes the run and sends any failure to the
 * automatic-run handler or the run's listener.
 */
#include "stats/reports/gui/report_doc.h"

#include <algorithm>
#include <filesystem>

#include "capture/gui/capture_app_context.h"
#include "capture/packet_sink.h"
#include "capture/packet_source_base.h"
#include "platform/clock.h"
#include "platform/temporary_file.h"
#include "resources/command_ids.h"
#include "stats/reports/schedule_output_folder.h"
#include "stats/stat_data_src.h"
#include "stats/stat_sink.h"

wxIMPLEMENT_DYNAMIC_CLASS(CReportDoc, CScheduleDoc);

CReportDoc::CReportDoc()
    : CScheduleDocOf({kScheduledText, kRunningTillText, kFailureText, kRunName}) {}

// A document deleted without its close (a failed open) still ends its runs.
CReportDoc::~CReportDoc() { EndRuns(); }

bool CReportDoc::LoadSettings() {
    // The copy is owned by settings_ once Reset takes it; on a miss the previous settings stay in
    // place.
    omReportInfo* fresh = CopyStoredSettings(kReportSettingsSection, kReportInfoKey);
    if (!fresh) return false;
    settings_.Reset(fresh);
    return true;
}

void CReportDoc::SetPacketSink(CPacketSink* sink) {
    if (const CCaptureAppContext* context = GetCaptureAppContext()) {
        // Without a capture context the flag keeps its default of true.
        easyStatistics_ = context->IsEasyStatistics();
    }
    CScheduleDoc::SetPacketSink(sink);
}

void CReportDoc::OnSettingsApplied(const char*) { LoadSettings(); }

std::unique_ptr<omScheduleObject> CReportDoc::NewRun() {
    auto run = std::make_unique<omReportObject>(*settings_, this);
    run->Facts().easyMode = easyStatistics_;
    return run;
}

CStatDataSrc* CReportDoc::AddModule(const omDir& slot, omReportObject* run,
                                    CStatCollectorBase* collector) {
    // A null collector means nothing to hand over and nothing to delete.
    if (!collector) return nullptr;
    if (!GetPacketSink() || !run) {
        // No run will own the collector, so it is deleted here.
        delete collector;
        return nullptr;
    }
    return run->AddModuleFrom(slot, collector);
}

bool CReportDoc::CreateModules(omReportObject* run) {
    CPacketSink* sink = GetPacketSink();
    omDir content;
    // With no sink or no content section, the run gets no modules and fails to open.
    if (!sink || !sink->Settings().FindSubDir(kReportContentSection, content)) return false;
    bool added = false;
    // A slot whose collector cannot be made is skipped. With three slots and one failure the
    // result is still true.
    for (const omDir& slot : ReportContentSlots(content)) {
        CStatCollectorBase* collector =
            CreateStatCollector(slot.GetString(kStatModuleKey, nullptr));
        if (AddModule(slot, run, collector)) added = true;
    }
    return added;
}

bool CReportDoc::OpenRun(omScheduleObject& run, std::string& failure) {
    auto& report = static_cast<omReportObject&>(run);
    // Without a support-file reason the failure is blamed on the output folder; otherwise that
    // reason is appended.
    if (!report.OpenReportFiles()) {
        failure =
            report.SupportFileProblem().empty()
                ? OutputFolderFailure(run, omReportObject::kOpenFailedText)
                : FailureWithReason(omReportObject::kOpenFailedText, report.SupportFileProblem());
        return false;
    }
    if (!CreateModules(&report)) {
        failure = FailureWithReason(kFailureText, "no statistics module could be made");
        return false;
    }
    return true;
}

void CReportDoc::RemoveStaleTemporaries(const std::string& folder) {
    CScheduleDoc::RemoveStaleTemporaries(folder);
    // Chart images live in a subfolder of the output folder and leave their own temporaries there.
    platform::RemoveStaleTemporaryFiles(std::filesystem::path(folder) /
                                        omReportWriter::kChartFolder);
}

void CReportDoc::AbortRun(omScheduleObject& run) {
    static_cast<omReportObject&>(run).ClearModules();
}

std::string CReportDoc::WriteAndDelete(omReportObject* run) {
    std::string why;
    // On a failed write the message names the output folder and gives either the errno reason or
    // the support-file problem, then ends with kNotWrittenText.
    if (!run->WriteReport()) {
        const std::string folder = ScheduleOutputFolder(run->Settings().Schedule().directory);
        why = run->SupportFileProblem().empty()
                  ? FileFailure(folder, kWriteFailedText, run->WriteErrno())
                  : FailureWithReason("\"" + folder + "\": " + kWriteFailedText,
                                      run->SupportFileProblem());
        why += kNotWrittenText;
    } else if (!run->ChartFolderProblem().empty()) {
        const std::filesystem::path charts =
            std::filesystem::path(ScheduleOutputFolder(run->Settings().Schedule().directory)) /
            omReportWriter::kChartFolder;
        why = FailureWithReason("\"" + charts.string() + "\": " + kChartsNotWrittenText,
                                run->ChartFolderProblem()) +
              kWrittenWithoutChartsText;
    }
    delete run;
    return why;
}

void CReportDoc::WriteRun(omReportObject* run) {
    if (!run) return;
    // Taken before the write because WriteAndDelete deletes the run.
    const omReportObject::FailureListener listener = run->WriteFailureListener();
    const std::string why = WriteAndDelete(run);
    if (why.empty()) return;
    CCaptureAppContext* context = GetCaptureAppContext();
    // Automatic mode takes precedence: the failure ends the automatic run, and the listener is not
    // called.
    if (context && context->IsAutomaticMode()) {
        context->AutomaticRunFailed(why);
    } else if (listener) {
        listener(why);
    }
}

void CReportDoc::NoteSourceGaps(omReportObject& report) const {
    const CPacketSink* sink = GetPacketSink();
    if (!sink) return;
    // A run stopped early ends now.
    const int64_t end = std::min(report.EndTime(), platform::UnixTimeSeconds());
    for (const CPacketSourceBase* source : Sources()) {
        // Only sources that this sink takes are checked.
        if (!source || !sink->ChoosesSource(*source)) continue;
        std::string note = SourceGapNote(*source, report.StartTime(), end);
        if (!note.empty()) report.Facts().sourceGaps.push_back(std::move(note));
    }
}

std::string CReportDoc::FinishRun(std::unique_ptr<omScheduleObject> run) {
    // The unique_ptr gives up ownership; WriteAndDelete deletes the run.
    auto* report = static_cast<omReportObject*>(run.release());
    report->SetOwner(nullptr);
    NoteSourceGaps(*report);
    // An unattended run tells how it ended only once its report is written
    // (or has failed): it is written here, and its failure is the run's.
    if (IsAutomaticMode()) return WriteAndDelete(report);
    report->SetWriteFailureListener(RunFailureTeller());
    // The run owns what its writing reads (its files, modules and settings):
    // no owner cancels the job. Written on the worker thread, or here when
    // the worker does not take it; its failures are told where it is written.
    const auto write = [report] { WriteRun(report); };
    CCaptureAppContext* context = GetCaptureAppContext();
    if (!context) {
        write();
    } else {
        context->PostWorkerJob(nullptr, write, write);
    }
    // Failures of a posted write are told by WriteRun, not through this result.
    return {};
}

void CReportDoc::CollectPacket(void* owner, CPacket* packet) {
    // The owner was registered as a CScheduleDoc pointer, so it is cast back through that base.
    auto* doc = static_cast<CReportDoc*>(static_cast<CScheduleDoc*>(owner));
    doc->ForEachRunning<omReportObject>([packet](omReportObject& run) {
        for (int i = 0; i < run.ModuleCount(); ++i) {
            const ReportModule& module = run.Module(i);
            // Modules without a collect function are skipped.
            if (module.collect) module.collect(module.collector, packet);
        }
    });
}

bool CReportDoc::TryBefore(wxEvent& event) {
    const int start = cmd::WxIdFromCommand(doccmd::kStartCollect);
    const int stop = cmd::WxIdFromCommand(doccmd::kStopCollect);
    const int id = event.GetId();
    // Both commands are disabled, and their menu events are consumed so the base handlers never
    // run them.
    if (id == start || id == stop) {
        if (event.GetEventType() == wxEVT_UPDATE_UI) {
            static_cast<wxUpdateUIEvent&>(event).Enable(false);
            return true;
        }
        if (event.GetEventType() == wxEVT_MENU) return true;
    }
    return CScheduleDoc::TryBefore(event);
}
