#pragma once

#include <cstdint>
#include <string>

#include "foundation/ui/gui/settings_page_wx.h"
#include "stats/gui/module_filter_choices.h"
#include "stats/reports/time_stat_info.h"
#include "stats/stat_module_chooser.h"

class wxCheckBox;
class wxChoice;
class wxComboBox;
class wxListBox;
class wxRadioButton;
class wxTextCtrl;

// Control ids of the load-over-time page.
inline constexpr int kIdTsModule = 1159;
inline constexpr int kIdTsValues = 1161;
inline constexpr int kIdTsHistory = 1162;
inline constexpr int kIdTsInterval = 1165;
inline constexpr int kIdTsAutoScale = 1167;
inline constexpr int kIdTsMaximum = 1168;
inline constexpr int kIdTsTitle = 1172;
inline constexpr int kIdTsLeftMargin = 1174;
inline constexpr int kIdTsBottomMargin = 1176;
inline constexpr int kIdTsGridLines = 1178;
inline constexpr int kIdTsLegendSize = 1180;
inline constexpr int kIdTsGroups = 1184;
inline constexpr int kIdTsChartType = 1191;
inline constexpr int kIdTsLegendTop = 1193;
inline constexpr int kIdTsLegendLeft = 1194;
inline constexpr int kIdTsLegendRight = 1196;
inline constexpr int kIdTsLegendBottom = 1198;

// The "tstats" page: the module a load-over-time window samples, the value
// it charts and how the chart looks. Its value is "tsi" (omTimeStatInfo) of
// the page's directory; Apply also keeps a copy in the application's "tstats"
// section, which the next new window starts with.
class CDlgTimeStatSettings : public omSettingsWxPage {
  public:
    static constexpr int kTemplateId = 250;
    // Apply without a value chosen.
    static constexpr uint32_t kMsgSelectAValue = 3013;

    CDlgTimeStatSettings() : omSettingsWxPage(kTemplateId) {}

    std::string GetKey() const override { return kTimeStatSection; }
    std::string GetTitle() const override;
    std::string GetDescription() const override;
    bool SupportsApply() const override { return true; }
    bool SupportsSaveLoad() const override { return true; }

    bool Validate(bool ok) override;
    bool ApplyChanges() override;
    void ResetSettings() override;
    void LoadFromDir(const omDir& dir, int flags) override;
    void SaveToDir(omDir& dir, int flags) override;

    // The settings tree whose "tstats" section keeps the last value; the
    // application's when none is set.
    void SetSettingsRoot(omDir* root) { root_ = root; }

    // Shows a value in the controls.
    void ShowValue(const omTimeStatInfo::Fields& value);
    // Reads the controls into a value; false (with a message) when a number
    // is out of its range or no value is chosen in the list.
    bool ReadValue(omTimeStatInfo::Fields& value);
    // What the controls do, also for tests.
    void OnModuleChosen();
    void OnFilterChanged();
    void OnAutoScale();

    wxComboBox* GetModuleCombo() const { return module_; }
    wxListBox* GetValueList() const { return values_; }
    wxChoice* GetChartTypeChoice() const { return chartType_; }
    wxTextCtrl* GetMaximumEdit() const { return maximum_; }
    wxCheckBox* GetAutoScaleCheck() const { return autoScale_; }
    const CStatModuleComboBox& Chooser() const { return chooser_; }

  protected:
    void CreateControls(wxPanel& panel) override;
    bool DestroyWindow() override;
    void OnInitPage() override;

  private:
    omDir AppSettings() const;
    void ShowMessage(uint32_t id);
    // Fills the chooser and selects the key; an unknown key selects the
    // default module. True when the key was known.
    bool ShowModule(const std::string& key);
    // Refills the value list with the chosen module's chart columns and
    // selects the column, else the first of them.
    void ShowValues(int columnId);
    bool ReadNumber(wxTextCtrl* edit, long long low, long long high, long long& out,
                    const char* what);

    omDir* root_ = nullptr;
    CStatModuleDisplayFilter filter_;
    CStatModuleComboBox chooser_;
    wxComboBox* module_ = nullptr;
    CModuleFilterChoices filters_;
    wxListBox* values_ = nullptr;
    wxChoice* chartType_ = nullptr;
    wxTextCtrl* title_ = nullptr;
    wxTextCtrl* groups_ = nullptr;
    wxTextCtrl* history_ = nullptr;
    wxTextCtrl* interval_ = nullptr;
    wxCheckBox* gridLines_ = nullptr;
    wxCheckBox* autoScale_ = nullptr;
    wxTextCtrl* maximum_ = nullptr;
    wxTextCtrl* leftMargin_ = nullptr;
    wxTextCtrl* bottomMargin_ = nullptr;
    wxTextCtrl* legendSize_ = nullptr;
    wxRadioButton* legend_[4] = {};  // by legend position value
};
