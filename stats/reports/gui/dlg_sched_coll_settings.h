#pragma once

#include "stats/reports/gui/dlg_schedule_base.h"

class omSchedCollInfo;
class wxRadioButton;

// The "schedcoll" page: when the collection starts ("Manually" or
// "Scheduled") and its schedule and output. It stores "sci" in its settings
// directory and a copy in the application's "schedcoll" section for the next
// new collector.
class CDlgSchedCollSettings : public CDlgScheduleBase {
  public:
    static constexpr int kTemplateId = 286;
    static constexpr int kManualId = 1224;
    static constexpr int kScheduledId = 1225;
    static constexpr const char* kKey = "schedcoll";
    static constexpr const char* kValueKey = "sci";

    CDlgSchedCollSettings() : CDlgScheduleBase(kTemplateId) {}

    std::string GetKey() const override { return kKey; }
    std::string GetTitle() const override;
    std::string GetDescription() const override;
    int GetLargeBitmap() const override { return 231; }
    int GetSmallBitmap() const override { return 232; }

    void ResetSettings() override;
    void OnInitPage() override;
    bool Validate(bool ok) override;
    bool ApplyChanges() override;
    void LoadFromDir(const omDir& dir, int flags) override;
    void SaveToDir(omDir& dir, int flags) override;

    wxRadioButton* Manual() const { return manual_; }
    wxRadioButton* Scheduled() const { return scheduled_; }

  protected:
    void CreateControls(wxPanel& panel) override;

  private:
    // A new value from the controls (one reference for the caller).
    omSchedCollInfo* ReadControls() const;
    void ShowValue(const omDir& dir);

    wxRadioButton* manual_ = nullptr;
    wxRadioButton* scheduled_ = nullptr;
};
