#pragma once

#include "stats/reports/gui/dlg_schedule_base.h"

class wxRadioButton;

// The "schedcoll" page: when the collection starts ("Manually" or
// "Scheduled") and its schedule and output. It stores "sci" in its settings
// directory and a copy in the application's "schedcoll" section for the next
// new collector.
class CDlgSchedCollSettings : public CDlgScheduleBase {
  public:
    static constexpr const char* kKey = "schedcoll";
    static constexpr const char* kValueKey = "sci";
    static constexpr int kTemplateId = 286;
    static constexpr int kManualId = 1224;
    static constexpr int kScheduledId = 1225;

    CDlgSchedCollSettings();

    wxRadioButton* Manual() const { return manual_; }
    wxRadioButton* Scheduled() const { return scheduled_; }

  protected:
    void CreateControls(wxPanel& panel) override;
    omScheduleInfo* ReadControls() const override;
    void ShowValue(const omScheduleInfo& value) override;

  private:
    wxRadioButton* manual_ = nullptr;
    wxRadioButton* scheduled_ = nullptr;
};
