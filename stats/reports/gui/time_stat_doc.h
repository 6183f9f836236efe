#pragma once

#include <string>

#include "capture/gui/capture_doc_base.h"
#include "stats/reports/time_stat_info.h"
#include "stats/reports/time_stat_sampler.h"

class CTimeStatView;
class TimeStatHistory;

// The load-over-time document: its sink counts into a collector of the
// settings' module that is replaced at the end of every period (tick source
// 2); the finished collector goes to the history, which the document's view
// draws as a chart. The document keeps no data file: saving writes the chart
// as an image.
//
// Locks: the tick runs under the hub lock, so the swap of the collector never
// overlaps a packet; the history has its own lock for the chart.
class CTimeStatDoc : public vexaBaseDoc<wxDocument> {
  public:
    CTimeStatDoc();
    ~CTimeStatDoc() override;

    // Reads "tsi" of the sink's "tstats" section; found: the history is made
    // and the save options are read from the application's "tstats" section.
    bool LoadSettings();
    bool HasSettings() const { return sampler_.HasSettings(); }
    const omTimeStatInfo::Fields& Settings() const { return sampler_.Settings(); }
    // Null until the settings were found.
    TimeStatHistory* History() const { return sampler_.History(); }
    // Makes `next` the collector the sink counts into; returns the previous.
    CStatCollectorBase* SwapCollector(CStatCollectorBase* next) {
        return sampler_.SwapCollector(next);
    }

    const omTimeStatDocSaveOptions::Fields& SaveOptions() const { return saveOptions_; }
    // Takes new options and stores them as the application's "svopt".
    void SetSaveOptions(const omTimeStatDocSaveOptions::Fields& options);
    // The name a save proposes: the file the document was saved to, else
    // its title ("Chart" without one) and the time of the last period.
    std::string ProposedFileName() const;
    // Asks where and how to save (the chart save dialog) and saves; false
    // when cancelled or the save failed.
    bool DoSave(const std::string& path, bool replace);
    // Writes the chart as the save options say (the image type, size and
    // resolution); false when it could not be written.
    bool WriteChart(const std::string& path) const;

    // vexaBaseDoc.
    void SetPacketSink(CPacketSink* sink) override;
    void OnCollectStarting() override;
    void OnCollectStopped() override;
    void UpdateViewsOnTick() override;
    int GetTickSource() override { return 2; }
    bool AllowsAutoStart() override { return true; }
    bool SupportsSettingsApply() override { return false; }

    // wxDocument.
    bool OnNewDocument() override;
    bool OnSaveDocument(const wxString& file) override;
    bool Save() override;
    bool SaveAs() override;
    bool OnCloseDocument() override;

  private:
    void PostPeriodAdded();

    TimeStatSampler sampler_;
    omTimeStatDocSaveOptions::Fields saveOptions_;

    wxDECLARE_DYNAMIC_CLASS(CTimeStatDoc);
};
