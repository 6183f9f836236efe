#pragma once

#include "stats/reports/gui/dlg_schedule_base.h"

class wxCheckBox;
class wxTextCtrl;

// The "reports" page: the report's schedule and output, its title, the row
// limit of its tables, the formats written and what the tables include. It
// stores "ri" in its settings directory and a copy in the application's
// "reports" section for the next new report generator.
class CDlgReportSettings : public CDlgScheduleBase {
  public:
    static constexpr int kTemplateId = 217;
    static constexpr int kRowLimitId = 1128;
    static constexpr int kTimeAndTitlesId = 1130;
    static constexpr int kHeadingId = 1131;
    static constexpr int kTextId = 1143;
    static constexpr int kHtmlId = 1144;
    static constexpr int kXhtmlId = 1145;
    static constexpr int kTitleId = 1148;
    static constexpr int kTotalId = 1149;
    static constexpr size_t kMaxTitleChars = 50;
    static constexpr int kMaxRowLimit = 65000;
    static constexpr const char* kKey = "reports";
    static constexpr const char* kValueKey = "ri";

    CDlgReportSettings();

    wxTextCtrl* Title() const { return title_; }
    wxTextCtrl* RowLimit() const { return rowLimit_; }
    wxCheckBox* Text() const { return text_; }
    wxCheckBox* Html() const { return html_; }
    wxCheckBox* Xhtml() const { return xhtml_; }
    wxCheckBox* TimeAndTitles() const { return timeAndTitles_; }
    wxCheckBox* Heading() const { return heading_; }
    wxCheckBox* Total() const { return total_; }

  protected:
    void CreateControls(wxPanel& panel) override;
    // The schedule's checks, a row limit of 0 to 65000 and a title that is
    // not too long.
    bool CheckPage() override;
    omScheduleInfo* ReadControls() const override;
    void ShowValue(const omScheduleInfo& value) override;

  private:
    wxTextCtrl* title_ = nullptr;
    wxTextCtrl* rowLimit_ = nullptr;
    wxCheckBox* text_ = nullptr;
    wxCheckBox* html_ = nullptr;
    wxCheckBox* xhtml_ = nullptr;
    wxCheckBox* timeAndTitles_ = nullptr;
    wxCheckBox* heading_ = nullptr;
    wxCheckBox* total_ = nullptr;
};
