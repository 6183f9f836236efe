#pragma once

#include <array>
#include <string>

#include "foundation/ui/gui/settings_page_wx.h"
#include "stats/reports/report_content_model.h"
#include "stats/stat_module_chooser.h"

class wxCheckBox;
class wxComboBox;
class wxGrid;
class wxListBox;
class wxToggleButton;

// The "repcont" page: the modules of a report (up to five slots) and the
// columns of each with their sort mark, chart type and chart entries. Slot 1
// is always enabled; the slot buttons switch between the slots, keeping the
// columns of the slot left. OK refuses an enabled slot without columns.
class CDlgRepContentSettings : public omSettingsWxPage {
  public:
    static constexpr int kTemplateId = 216;
    static constexpr int kModuleId = 1094;
    static constexpr int kValuesId = 1095;
    static constexpr int kGridId = 1098;
    static constexpr int kAddId = 1099;
    static constexpr int kRemoveId = 1100;
    static constexpr int kUpId = 1101;
    static constexpr int kDownId = 1102;
    static constexpr int kFirstSlotId = 1132;  // to 1136
    static constexpr int kEnableId = 1150;
    static constexpr uint32_t kHelpId = 239;
    static constexpr uint32_t kMsgChooseAColumn = 3009;
    static constexpr const char* kKey = "repcont";
    // Grid columns.
    enum Column { kColValue, kColSort, kColChart, kColEntries, kColumnCount };

    CDlgRepContentSettings() : omSettingsWxPage(kTemplateId) {}

    std::string GetKey() const override { return kKey; }
    std::string GetTitle() const override;
    std::string GetDescription() const override;
    int GetLargeBitmap() const override { return 233; }
    int GetSmallBitmap() const override { return 234; }
    bool SupportsApply() const override { return true; }
    bool SupportsSaveLoad() const override { return true; }

    bool Validate(bool ok) override;
    bool ApplyChanges() override;
    void ResetSettings() override;
    void LoadFromDir(const omDir& dir, int flags) override;
    void SaveToDir(omDir& dir, int flags) override;

    // What the controls do, also for tests.
    void SwitchToSlot(int slot);
    void OnModuleChosen();
    void OnEnable();
    void OnAdd();
    void OnRemove();
    void OnMove(int step);

    int CurrentSlot() const { return slot_; }
    CReportContentModel& Model() { return model_; }
    wxComboBox* GetModuleCombo() const { return module_; }
    wxListBox* GetValueList() const { return values_; }
    wxGrid* GetGrid() const { return grid_; }
    wxCheckBox* GetEnable() const { return enable_; }
    wxToggleButton* GetSlotButton(int slot) const { return slots_[static_cast<size_t>(slot)]; }

  protected:
    void CreateControls(wxPanel& panel) override;
    bool DestroyWindow() override;
    void OnInitPage() override;

  private:
    omDir AppSection() const;
    void Load(const omDir& dir);
    // The grid's edits into the model's current slot.
    void StoreGrid();
    void ShowSlot();
    void ShowGrid();
    // Shows message 3009 and the refused slot; false when a slot is refused.
    bool CheckSlots();

    CReportContentModel model_;
    CStatModuleComboBox chooser_;
    int slot_ = 0;
    wxComboBox* module_ = nullptr;
    wxListBox* values_ = nullptr;
    wxGrid* grid_ = nullptr;
    wxCheckBox* enable_ = nullptr;
    std::array<wxToggleButton*, CReportContentModel::kSlots> slots_{};
};
