#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/values/dir_handle.h"
#include "stats/reports/gui/schedule_doc.h"
#include "stats/reports/report_info.h"
#include "stats/reports/report_object.h"

class CPacket;
class CStatCollectorBase;
class CStatDataSrc;

// The report generator: on its weekly schedule each run feeds the captured
// packets into up to five statistics modules; when the run ends its report is
// written on the application's worker thread (in an unattended run, before
// the run's end is told). Runs may overlap. A run leaves
// the running list before it is handed to the writer, so no packet reaches
// its collectors while it is written.
class CReportDoc : public CScheduleDocOf<omReportObject, omReportInfo> {
  public:
    CReportDoc();
    ~CReportDoc() override;

    // Reads "ri" of the sink's "reports" section; false when it is not there.
    bool LoadSettings() override;
    // One module per enabled slot of the sink's report content; false when
    // none could be made.
    bool CreateModules(omReportObject* run);
    // Gives `collector` (deleted on failure) to the run as its next module
    // with the slot's columns; the module's data source, or null.
    CStatDataSrc* AddModule(const omDir& slot, omReportObject* run, CStatCollectorBase* collector);

    // The packet callback of the sink (capture thread, hub lock held).
    static void CollectPacket(void* owner, CPacket* packet);
    // The job a finished run gives the worker thread: writes the run and
    // deletes it.
    // A report that cannot be written, or only without its chart images,
    // fails an automatic run; otherwise the user is told why.
    static void WriteRun(omReportObject* run);
    // Writes the run and deletes it; why it was not written, or was written
    // without chart images (what failed, with the system's reason), empty
    // when it was written whole.
    static std::string WriteAndDelete(omReportObject* run);

    // vexaBaseDoc.
    void SetPacketSink(CPacketSink* sink) override;
    // Runs made before keep their copy of the settings.
    void OnSettingsApplied(const char* pageKey) override;

    static constexpr const char* kScheduledText = "Report scheduled";
    static constexpr const char* kRunningTillText = "Report running till";
    static constexpr const char* kFailureText = "Report failure";
    static constexpr const char* kRunName = "The report";
    static constexpr const char* kWriteFailedText = "Failed to write report file";
    // Follows a write failure's reason: a failed report leaves no file.
    static constexpr const char* kNotWrittenText = "; the report was not written";
    // A report written without (some of) its chart images: what was not
    // written, and what follows the reason.
    static constexpr const char* kChartsNotWrittenText = "Failed to write chart images";
    static constexpr const char* kWrittenWithoutChartsText =
        "; the report was written without them";

  protected:
    // Start and Stop collect are always disabled: the runs start and stop
    // collecting.
    bool TryBefore(wxEvent& event) override;
    // CScheduleDoc: a run opens its report files and makes its modules when
    // it starts, and is handed to the writer when it ends.
    std::unique_ptr<omScheduleObject> NewRun() override;
    bool OpenRun(omScheduleObject& run, std::string& failure) override;
    void AbortRun(omScheduleObject& run) override;
    std::string FinishRun(std::unique_ptr<omScheduleObject> run) override;
    // The report says which of its sources delivered nothing during part of
    // its period.
    void NoteSourceGaps(omReportObject& report) const;
    CPacketSink::PacketCallback PacketCallback() const override { return &CollectPacket; }
    // The chart images' folder has temporary files of its own.
    void RemoveStaleTemporaries(const std::string& folder) override;

  private:
    // The Easy Statistics switch as the document was made: the reports name
    // their modules by it (runs are made on the tick thread too).
    bool easyStatistics_ = true;

    wxDECLARE_DYNAMIC_CLASS(CReportDoc);
};
