#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/recursive_lock.h"
#include "stats/reports/gui/schedule_doc.h"
#include "stats/reports/sched_coll_info.h"
#include "stats/reports/sched_coll_object.h"

class CPacket;

// The scheduled collector: it writes the captured packets into packet-list
// files, one per run, either on its weekly schedule or from Start collect to
// Stop collect (manual mode). Scheduled runs may overlap; every running run's
// file receives every packet. In automatic mode it makes one scheduled run and
// closes the main window when that run ends.
//
// Threads: runs start and end on the tick thread (hub lock held), packets
// arrive on capture threads (hub lock held); the document's lock guards the
// run lists and the writing. A run leaves the running list under the lock
// before its file is closed, so no packet reaches a closed file. Cancelling a
// run waits for the hub, so it is never done under the document's lock.
class CSchedCollDoc : public CScheduleDoc {
  public:
    CSchedCollDoc();
    ~CSchedCollDoc() override;

    // Reads "sci" of the sink's "schedcoll" section; false when it is not
    // there. A change between manual and scheduled stops every run first.
    bool LoadSettings();
    // Makes the next run while scheduling is active: in manual mode one that
    // starts now and has no end; else one on tick source 1.
    void ScheduleNext();
    // The first scheduled run, when there is none yet (the view's first update).
    void ScheduleFirst();
    // Opens the run's file and makes sure the document collects; false (the
    // new file deleted) when either fails. Scheduling stays active on success.
    // `failure` is told why a start failed.
    bool StartRun(omSchedCollObject* run, std::string& failure);
    // Stops collecting and deletes every run, its file closed with its end mark.
    void StopAll(bool removeLines);

    // Start collect and Stop collect in manual mode.
    void OnStartCollection();
    void OnStopCollection();
    bool CanStartCollection() const;
    bool CanStopCollection() const;

    // Every view-update tick while collecting (tick thread, hub lock held)
    // puts the running runs' records into their files, so that a program
    // killed outright leaves every record but those of the last tick readable.
    void UpdateViewsOnTick() override;

    // The packet callback of the sink (capture thread, hub lock held).
    static void CollectPacket(void* owner, CPacket* packet);

    // omScheduleOwner (tick thread).
    bool OnRunStart(omScheduleObject& run) override;
    void OnRunEnd(omScheduleObject& run) override;
    void OnRunFailed(omScheduleObject& run) override;

    // vexaBaseDoc.
    void SetPacketSink(CPacketSink* sink) override;
    bool AllowsAutoStart() override { return manual_; }
    int GetTickSource() override { return 0; }
    bool SupportsSettingsApply() override { return true; }
    void OnSettingsApplied(const char* pageKey) override;

    // wxDocument: a new collector is titled "Packet Collector".
    bool OnCloseDocument() override;

    const omSchedCollInfo& Settings() const { return *settings_; }
    bool IsManual() const { return manual_; }
    bool IsSchedulingActive() const { return schedulingActive_.load(); }
    int64_t NextStart() const { return nextStart_.load(); }
    // Every live run and the running ones (copies taken under the lock).
    std::vector<omSchedCollObject*> Runs();
    std::vector<omSchedCollObject*> RunningRuns();

    // Messages of the runs.
    static constexpr const char* kRunningText = "Collection running";
    static constexpr const char* kStopManuallyText = "Stop manually";
    static constexpr const char* kScheduledText = "Collection scheduled";
    static constexpr const char* kRunningTillText = "Collection running till";
    static constexpr const char* kFailureText = "Packet collection failure";
    static constexpr const char* kOpenFailedText = "Failed to create packet-list file";
    static constexpr const char* kCloseFailedText = "Failed to complete packet-list file";

  protected:
    // Start and Stop collect are this document's own: they are taken before
    // the handlers of the base see them.
    bool TryBefore(wxEvent& event) override;

  private:
    omSchedCollObject* Find(const omScheduleObject& run);
    // Takes the run out of both lists; false when it was in neither.
    bool TakeRun(omSchedCollObject* run, std::unique_ptr<omSchedCollObject>& owned);

    omRef<omSchedCollInfo> settings_;
    platform::RecursiveLock lock_;
    std::vector<std::unique_ptr<omSchedCollObject>> runs_;
    std::vector<omSchedCollObject*> running_;
    std::atomic<bool> schedulingActive_{false};
    std::atomic<int64_t> nextStart_{0};
    bool manual_ = true;
    // Set while StopAll takes the runs away: a run starting meanwhile on the
    // tick thread is refused and makes no next run.
    bool stopping_ = false;

    wxDECLARE_DYNAMIC_CLASS(CSchedCollDoc);
};
