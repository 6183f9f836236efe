#pragma once

#include <memory>
#include <string>
#include <vector>

#include "stats/reports/gui/schedule_doc.h"
#include "stats/reports/sched_coll_info.h"
#include "stats/reports/sched_coll_object.h"

class CPacket;

// The scheduled collector: it writes the captured packets into packet-list
// files, one per run, either on its weekly schedule or from Start collect to
// Stop collect (manual mode). Scheduled runs may overlap; every running run's
// file receives every packet. A run leaves the running list before its file
// is closed, so no packet reaches a closed file.
class CSchedCollDoc : public CScheduleDocOf<omSchedCollObject, omSchedCollInfo> {
  public:
    CSchedCollDoc();
    ~CSchedCollDoc() override;

    // Reads "sci" of the sink's "schedcoll" section; false when it is not
    // there. A change between manual and scheduled stops every run first.
    bool LoadSettings() override;
    bool IsManual() const override { return manual_; }
    // Makes the next run while scheduling is active: in manual mode one that
    // starts now and has no end; else one on tick source 1.
    void ScheduleNext() override;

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

    // vexaBaseDoc.
    void OnSettingsApplied(const char* pageKey) override;

    // Messages of the runs.
    static constexpr const char* kRunningText = "Collection running";
    static constexpr const char* kStopManuallyText = "Stop manually";
    static constexpr const char* kScheduledText = "Collection scheduled";
    static constexpr const char* kRunningTillText = "Collection running till";
    static constexpr const char* kFailureText = "Packet collection failure";
    static constexpr const char* kRunName = "The packet collection";
    static constexpr const char* kOpenFailedText = "Failed to create packet-list file";
    static constexpr const char* kWriteFailedText = "Failed to write packet-list file";
    static constexpr const char* kCloseFailedText = "Failed to complete packet-list file";
    // After the path of a collection started by hand that ended without a packet.
    static constexpr const char* kNoPacketsText =
        "holds no packets: its packet sources delivered none";

  protected:
    // CScheduleDoc: a run creates its file when it starts and closes it with
    // its end mark when it ends; a collection started by hand that got no
    // packet says so (its list is written all the same).
    std::unique_ptr<omScheduleObject> NewRun() override;
    bool OpenRun(omScheduleObject& run, std::string& failure) override;
    void AbortRun(omScheduleObject& run) override;
    std::string FinishRun(std::unique_ptr<omScheduleObject> run) override;
    CPacketSink::PacketCallback PacketCallback() const override { return &CollectPacket; }
    // Start and Stop collect are this document's own: they are taken before
    // the handlers of the base see them.
    bool TryBefore(wxEvent& event) override;

  private:
    bool manual_ = true;

    wxDECLARE_DYNAMIC_CLASS(CSchedCollDoc);
};
