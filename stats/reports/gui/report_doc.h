#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/values/dir_handle.h"
#include "platform/recursive_lock.h"
#include "stats/reports/gui/schedule_doc.h"
#include "stats/reports/report_info.h"
#include "stats/reports/report_object.h"

class CPacket;
class CStatCollectorBase;
class CStatDataSrc;

// The main frame's worker message that writes and deletes a finished report
// run (the run as lParam).
inline constexpr uint32_t kWriteReportMessage = 0xDCB;

// The report generator: on its weekly schedule each run feeds the captured
// packets into up to five statistics modules; when the run ends its report is
// written on the main frame's worker thread. Runs may overlap. In automatic
// mode the document makes one run and closes the main window when it ends.
//
// Threads: runs start and end on the tick thread (hub lock held), packets
// arrive on capture threads (hub lock held); the document's lock guards the
// run lists and the feeding. A run leaves the running list under the lock
// before it is handed to the writer, so no packet reaches its collectors
// while it is written. Cancelling a run waits for the hub, so it is never
// done under the document's lock.
class CReportDoc : public CScheduleDoc {
  public:
    CReportDoc();
    ~CReportDoc() override;

    // Reads "ri" of the sink's "reports" section; false when it is not there.
    bool LoadSettings();
    // The first run, when there is none (the view's first messages).
    void ScheduleFirst();
    // Makes the next run on tick source 1 while scheduling is active.
    void ScheduleNext();
    // Opens the run's files, makes its modules and makes sure the document
    // collects; scheduling stays active only when all of that succeeded.
    // `failure` is told why a start failed.
    bool StartRun(omReportObject* run, std::string& failure);
    // One module per enabled slot of the sink's report content; false when
    // none could be made.
    bool CreateModules(omReportObject* run);
    // Gives `collector` (deleted on failure) to the run as its next module
    // with the slot's columns; the module's data source, or null.
    CStatDataSrc* AddModule(const omDir& slot, omReportObject* run, CStatCollectorBase* collector);
    // Stops collecting and ends every run: a running one is written, the
    // others are dropped.
    void StopAll();

    // The packet callback of the sink (capture thread, hub lock held).
    static void CollectPacket(void* owner, CPacket* packet);
    // The worker's job for kWriteReportMessage: writes the run and deletes it.
    // An automatic run whose report cannot be written fails.
    static void WriteRun(omReportObject* run);

    // omScheduleOwner (tick thread).
    bool OnRunStart(omScheduleObject& run) override;
    void OnRunEnd(omScheduleObject& run) override;
    void OnRunFailed(omScheduleObject& run) override;

    // vexaBaseDoc.
    void SetPacketSink(CPacketSink* sink) override;
    bool AllowsAutoStart() override { return false; }
    int GetTickSource() override { return 0; }
    bool SupportsSettingsApply() override { return true; }
    // Runs made before keep their copy of the settings.
    void OnSettingsApplied(const char* pageKey) override;

    bool OnCloseDocument() override;

    const omReportInfo& Settings() const { return *settings_; }
    bool IsSchedulingActive() const { return schedulingActive_.load(); }
    int64_t NextStart() const { return nextStart_.load(); }
    // Every live run and the running ones (copies taken under the lock).
    std::vector<omReportObject*> Runs();
    std::vector<omReportObject*> RunningRuns();

    static constexpr const char* kScheduledText = "Report scheduled";
    static constexpr const char* kRunningTillText = "Report running till";
    static constexpr const char* kFailureText = "Report failure";
    static constexpr const char* kWriteFailedText = "Failed to write report file";

  protected:
    // Start and Stop collect are always disabled: the runs start and stop
    // collecting.
    bool TryBefore(wxEvent& event) override;
    // Hands a finished run to the worker thread; false when there is none or
    // the post failed (the caller then writes it).
    virtual bool PostToWriter(omReportObject* run);

  private:
    omReportObject* Find(const omScheduleObject& run);
    // Takes the run out of both lists; false when it was in neither.
    bool TakeRun(omReportObject* run, std::unique_ptr<omReportObject>& owned);
    // Posts the run to the writer, or writes it here when that fails.
    void HandOver(std::unique_ptr<omReportObject> run);

    omRef<omReportInfo> settings_;
    platform::RecursiveLock lock_;
    std::vector<std::unique_ptr<omReportObject>> runs_;
    std::vector<omReportObject*> running_;
    std::atomic<bool> schedulingActive_{false};
    std::atomic<int64_t> nextStart_{0};
    // The Easy Statistics switch as the document was made: the reports name
    // their modules by it (runs are made on the tick thread too).
    bool easyStatistics_ = true;
    // Set while StopAll takes the runs away: a run starting meanwhile on the
    // tick thread is refused and makes no next run.
    bool stopping_ = false;

    wxDECLARE_DYNAMIC_CLASS(CReportDoc);
};
