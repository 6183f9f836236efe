#pragma once

#include <string>

#include "stats/gui/dlg_stat_column_settings_base.h"
#include "stats/stat_column_choice.h"
#include "stats/stat_sink.h"

class CStatSettingsGrid;
class omDir;

// Control ids of the statistics page.
inline constexpr int kIdStatModule = CDlgStatColumnSettingsBase::kModuleId;
inline constexpr int kIdStatValues = CDlgStatColumnSettingsBase::kValuesId;
inline constexpr int kIdStatColumns = CDlgStatColumnSettingsBase::kGridId;
inline constexpr int kIdStatAdd = CDlgStatColumnSettingsBase::kAddId;
inline constexpr int kIdStatRemove = CDlgStatColumnSettingsBase::kRemoveId;
inline constexpr int kIdStatUp = CDlgStatColumnSettingsBase::kUpId;
inline constexpr int kIdStatDown = CDlgStatColumnSettingsBase::kDownId;

// The "stats" page of a statistics window's settings: one module slot, the
// module's columns on the left and the chosen columns (format, bar range,
// colour) in the grid on the right. OK writes "module", "cols" and the
// display filter into the section; the chosen columns also become the
// module's last ones in the application's "stats" section, which a new page
// and a module chosen again start with.
class CDlgStatSettings : public CDlgStatColumnSettingsBase {
  public:
    CDlgStatSettings() = default;

    std::string GetKey() const override { return kStatSettingsSection; }
    std::string GetTitle() const override;
    std::string GetDescription() const override;
    bool SupportsApply() const override { return true; }

    // OK without a chosen column shows a message and keeps the dialog open.
    bool Validate(bool ok) override;
    bool ApplyChanges() override;
    void ResetSettings() override;
    void LoadFromDir(const omDir& dir, int flags) override;
    void SaveToDir(omDir& dir, int flags) override;

    // What the controls do, also for tests.
    void OnModuleChosen() override;
    void OnAdd() override;
    void OnRemove() override;
    void OnMove(int step) override;

    CStatSettingsModel& Model() { return model_; }
    CStatSettingsGrid* GetGrid() const { return grid_; }
    // What the last load found wrong (StatSettingsProblem bits).
    uint32_t LastProblems() const { return problems_; }

  protected:
    wxWindow* CreateGrid(wxPanel& panel) override;
    CStatModuleDisplayFilter& DisplayFilter() override { return model_.Filter(); }
    const CStatModuleComboBox& Chooser() const override { return model_.Chooser(); }
    void RefillChooser() override { model_.FillChooser(EasyMode(), true); }
    bool DestroyWindow() override;
    void OnInitPage() override;

  private:
    void Load(const omDir& dir);
    // The controls show the model.
    void ShowAll();
    void ShowColumns();

    CStatSettingsModel model_;
    uint32_t problems_ = 0;
    CStatSettingsGrid* grid_ = nullptr;
};
