#pragma once

#include <string>

#include "stats/gui/dlg_stat_column_settings_base.h"
#include "stats/reports/report_content_model.h"
#include "stats/stat_module_chooser.h"

class wxGrid;

// The "repcont" page: the modules of a report (up to five slots) and the
// columns of each with their sort mark, chart type and chart entries. Slot 1
// is always enabled; the slot buttons switch between the slots, keeping the
// columns of the slot left. OK refuses an enabled slot without columns. The
// module display filter is stored in the section and, as the next page's
// default, under "smfltdef" in the application's "repcont" section.
class CDlgRepContentSettings : public CDlgStatColumnSettingsBase {
  public:
    static constexpr uint32_t kHelpId = 239;
    static constexpr const char* kKey = "repcont";
    // Grid columns.
    enum Column { kColValue, kColSort, kColChart, kColEntries, kColumnCount };

    CDlgRepContentSettings() = default;

    std::string GetKey() const override { return kKey; }
    std::string GetTitle() const override;
    std::string GetDescription() const override;
    bool SupportsApply() const override { return true; }
    bool SupportsSaveLoad() const override { return true; }

    bool Validate(bool ok) override;
    bool ApplyChanges() override;
    void ResetSettings() override;
    void LoadFromDir(const omDir& dir, int flags) override;
    void SaveToDir(omDir& dir, int flags) override;

    // What the controls do, also for tests.
    void SwitchToSlot(int slot) override;
    void OnModuleChosen() override;
    void OnEnable() override;
    void OnAdd() override;
    void OnRemove() override;
    void OnMove(int step) override;

    int CurrentSlot() const { return slot_; }
    CReportContentModel& Model() { return model_; }
    const CStatModuleDisplayFilter& Filter() const { return filter_; }
    wxGrid* GetGrid() const { return grid_; }

  protected:
    int GetSlotCount() const override { return CReportContentModel::kSlots; }
    wxWindow* CreateGrid(wxPanel& panel) override;
    CStatModuleDisplayFilter& DisplayFilter() override { return filter_; }
    const CStatModuleComboBox& Chooser() const override { return chooser_; }
    void RefillChooser() override;
    bool DestroyWindow() override;
    void OnInitPage() override;

  private:
    void Load(const omDir& dir);
    // The grid's edits into the model's current slot.
    void StoreGrid();
    void ShowSlot();
    void ShowGrid();
    // Shows the refused slot and why (no statistics module, or no column);
    // false when a slot is refused.
    bool CheckSlots();

    CReportContentModel model_;
    CStatModuleDisplayFilter filter_;
    CStatModuleComboBox chooser_;
    int slot_ = 0;
    wxGrid* grid_ = nullptr;
};
