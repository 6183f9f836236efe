#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "foundation/ui/gui/settings_page_wx.h"
#include "foundation/values/val_base_data.h"
#include "stats/reports/schedule_info.h"

class wxCheckBox;
class wxChoice;
class wxSizer;
class wxStaticText;
class wxTextCtrl;
class wxWindow;

// What tells one schedule page from the other: its dialog template, where it
// keeps its value and the texts it shows.
struct SchedulePageKind {
    int templateId;
    // The page's key, which also names the application's section that keeps
    // a copy of the value for the next new document.
    const char* key;
    // The value's name in the page's settings directory and in that section.
    const char* valueKey;
    // The value's type; it also makes the value of a new page.
    omTypeKey type;
    uint32_t titleId;
    uint32_t descriptionId;
};

// The report and collection pages: the weekly schedule and output controls
// they share (the seven weekday boxes, the start and end hour, every N and
// for M minutes, the file prefix and the output folder with its "..."
// button), and how they keep their value. The page stores its value in its
// settings directory and, on Apply, a copy in the application's section of
// its key; a new page starts from that copy. What the page shows beyond the
// schedule is the derived page's (ShowValue, ReadControls, CheckPage).
class CDlgScheduleBase : public omSettingsWxPage {
  public:
    static constexpr int kSeparatorDaysId = 1103;
    static constexpr int kSeparatorOutputId = 1104;
    static constexpr int kSundayId = 1105;  // to 1111 Saturday
    static constexpr int kStartHourId = 1112;
    static constexpr int kEndHourId = 1115;
    static constexpr int kEveryId = 1117;
    static constexpr int kForId = 1120;
    static constexpr int kBrowseId = 1123;
    static constexpr int kNameId = 1124;
    static constexpr int kDirectoryId = 1126;
    static constexpr size_t kMaxNameChars = kMaxScheduleNameChars;
    static constexpr uint32_t kMsgEndNotAfterStart = 3011;
    static constexpr uint32_t kMsgNoWeekday = 3012;

    explicit CDlgScheduleBase(const SchedulePageKind& kind)
        : omSettingsWxPage(kind.templateId), kind_(kind) {}

    std::string GetKey() const override { return kind_.key; }
    std::string GetTitle() const override;
    std::string GetDescription() const override;
    bool SupportsApply() const override { return true; }
    bool SupportsSaveLoad() const override { return true; }

    // A new page: the copy kept for the next document, else the defaults.
    void ResetSettings() override;
    void OnInitPage() override;
    bool Validate(bool ok) override;
    bool ApplyChanges() override;
    void LoadFromDir(const omDir& dir, int flags) override;
    void SaveToDir(omDir& dir, int flags) override;

    // The controls' own validation (numbers in range, texts not too long),
    // then at least one weekday and a start hour before the end hour; false
    // (with the message shown) keeps the page open.
    bool CheckSchedule();
    // Controls to value: the hours (nothing selected: 0 and 24), N, M, the
    // trimmed name, the directory (empty: the default output folder),
    // and the seven weekday bits as the only flags.
    void GetSchedule(omScheduleSettings& schedule) const;
    // Value to controls; the directory shows the folder the runs write into.
    void SetSchedule(const omScheduleSettings& schedule);
    // Enables or disables the weekday, hour and interval controls (and labels).
    void EnableScheduleControls(bool enable);

    wxCheckBox* Weekday(int day) const { return days_[static_cast<size_t>(day)]; }
    wxChoice* StartHour() const { return start_; }
    wxChoice* EndHour() const { return end_; }
    wxTextCtrl* Every() const { return every_; }
    wxTextCtrl* For() const { return for_; }
    wxTextCtrl* Name() const { return name_; }
    wxTextCtrl* Directory() const { return directory_; }

    // The item text of an hour: "%d:00  (%s)" with the hour on 1 January 2000
    // in the locale's time form (hour 24 shows that of hour 0).
    static std::string HourText(int hour);

  protected:
    // Builds the schedule's controls on `panel` into `sizer`.
    void CreateScheduleControls(wxPanel& panel, wxSizer& sizer);
    // Whether the controls may be stored; false (with the message shown)
    // keeps the page open. The schedule's checks unless the page has more.
    virtual bool CheckPage() { return CheckSchedule(); }
    // A new value of the page's type from the controls (one reference for
    // the caller).
    virtual omScheduleInfo* ReadControls() const = 0;
    // Value to controls: `value` is of the page's type.
    virtual void ShowValue(const omScheduleInfo& value) = 0;

  private:
    // Shows a message of the string table through the settings dialog.
    void ShowMessage(uint32_t messageId);
    // The application's settings section of the page's key (made when
    // asked); a null handle without a settings tree.
    omDir AppSection(bool create) const;
    // The value of the page's type stored in `dir`; null when there is none.
    const omScheduleInfo* StoredValue(const omDir& dir) const;
    // Shows the value stored in `dir`, or the defaults.
    void ShowStored(const omDir& dir);
    void OnBrowse();
    // A number edit's value when it is a whole number within the limits.
    bool ReadNumber(wxTextCtrl* edit, int low, int high, int& out, const char* what);

    std::array<wxCheckBox*, 7> days_{};
    wxChoice* start_ = nullptr;
    wxChoice* end_ = nullptr;
    wxTextCtrl* every_ = nullptr;
    wxTextCtrl* for_ = nullptr;
    wxTextCtrl* name_ = nullptr;
    wxTextCtrl* directory_ = nullptr;
    std::array<wxStaticText*, 6> labels_{};
    const SchedulePageKind& kind_;
};
