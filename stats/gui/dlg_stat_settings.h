#pragma once

#include <functional>
#include <string>

#include "foundation/ui/gui/settings_page_wx.h"
#include "stats/stat_column_choice.h"

class CStatSettingsGrid;
class wxChoice;
class wxComboBox;
class wxListBox;
class omDir;

// Control ids of the statistics page.
inline constexpr int kIdStatModule = 1094;
inline constexpr int kIdStatValues = 1095;
inline constexpr int kIdStatColumns = 1098;
inline constexpr int kIdStatAdd = 1099;
inline constexpr int kIdStatRemove = 1100;
inline constexpr int kIdStatUp = 1101;
inline constexpr int kIdStatDown = 1102;
inline constexpr int kIdStatFilterProtocol = 1219;
inline constexpr int kIdStatFilterAddress = 1220;
inline constexpr int kIdStatFilterGroup = 1221;

// The "stats" page of a statistics window's settings: the module chooser with
// its filter lists, the module's columns on the left and the chosen columns
// (format, bar range, colour) in the grid on the right. OK writes "module"
// and "cols" into the section; the chosen columns also become the module's
// last ones in the application's "stats" section, which a new page and a
// module chosen again start with.
class CDlgStatSettings : public omSettingsWxPage {
  public:
    static constexpr int kTemplateId = 216;

    CDlgStatSettings() : omSettingsWxPage(kTemplateId) {}

    std::string GetKey() const override { return "stats"; }
    std::string GetTitle() const override;
    std::string GetDescription() const override;
    int GetLargeBitmap() const override { return 235; }
    int GetSmallBitmap() const override { return 236; }
    bool SupportsApply() const override { return true; }

    // OK without a chosen column shows a message and keeps the dialog open.
    bool Validate(bool ok) override;
    bool ApplyChanges() override;
    void ResetSettings() override;
    void LoadFromDir(const omDir& dir, int flags) override;
    void SaveToDir(omDir& dir, int flags) override;

    // The settings tree whose "stats" section keeps the last columns per
    // module; the application's when none is set.
    void SetSettingsRoot(omDir* root) { root_ = root; }
    // The easy-mode switch the chooser's names follow (on when none is set).
    void SetEasyModeQuery(std::function<bool()> query) { easyMode_ = std::move(query); }

    // What the controls do, also for tests.
    void OnModuleChosen();
    void OnFilterChanged();
    void OnAdd();
    void OnRemove();
    void OnUp();
    void OnDown();

    CStatSettingsModel& Model() { return model_; }
    wxComboBox* GetModuleCombo() const { return module_; }
    wxChoice* GetFilterChoice(CStatModuleDisplayFilter::List list) const { return filters_[list]; }
    wxListBox* GetValueList() const { return values_; }
    CStatSettingsGrid* GetGrid() const { return grid_; }
    // What the last load found wrong (StatSettingsProblem bits).
    uint32_t LastProblems() const { return problems_; }

  protected:
    void CreateControls(wxPanel& panel) override;
    bool DestroyWindow() override;
    void OnInitPage() override;

  private:
    omDir AppSection() const;
    bool EasyMode() const { return easyMode_ ? easyMode_() : kEasyStatsDefault; }
    void Load(const omDir& dir);
    // The controls show the model.
    void ShowModules();
    void ShowValues();
    void ShowFilters();

    CStatSettingsModel model_;
    omDir* root_ = nullptr;
    std::function<bool()> easyMode_;
    uint32_t problems_ = 0;
    wxComboBox* module_ = nullptr;
    wxChoice* filters_[CStatModuleDisplayFilter::kListCount] = {};
    wxListBox* values_ = nullptr;
    CStatSettingsGrid* grid_ = nullptr;
};
