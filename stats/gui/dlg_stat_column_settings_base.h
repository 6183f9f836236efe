#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "foundation/ui/gui/settings_page_wx.h"
#include "stats/gui/module_filter_choices.h"
#include "stats/stat_column_def.h"
#include "stats/stat_module_chooser.h"

class wxCheckBox;
class wxChoice;
class wxComboBox;
class wxListBox;
class wxToggleButton;
class wxWindow;
class omDir;

// The shared part of the pages that choose a statistics module and the
// columns shown of it: the module chooser with its display filter ("Module
// Filter:" and "Addresses:"), the value list, Add, Remove, Up and Down, the
// chosen-columns grid a page makes, and, for a page with several module
// slots, the slot buttons with "Enable". A page with one slot has neither.
class CDlgStatColumnSettingsBase : public omSettingsWxPage {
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
    static constexpr int kMaxSlots = 5;
    // The application's copy of the last display filter, under the page key.
    static constexpr const char* kFilterDefaultsKey = "smfltdef";

    CDlgStatColumnSettingsBase() : omSettingsWxPage(kTemplateId) {}

    // The settings tree whose section under the page key keeps the last
    // columns per module and the filter defaults; the application's when
    // none is set.
    void SetSettingsRoot(omDir* root) { root_ = root; }
    // The easy-mode switch the chooser's names follow (on when none is set).
    void SetEasyModeQuery(std::function<bool()> query) { easyMode_ = std::move(query); }

    // What the controls do, also for tests.
    virtual void OnModuleChosen() = 0;
    // The filter lists' selections into the filter; the chooser is refilled.
    void OnFilterChanged();
    virtual void OnAdd() = 0;
    virtual void OnRemove() = 0;
    virtual void OnMove(int step) = 0;
    void OnUp() { OnMove(-1); }
    void OnDown() { OnMove(1); }
    virtual void SwitchToSlot(int) {}
    virtual void OnEnable() {}

    wxComboBox* GetModuleCombo() const { return module_; }
    wxChoice* GetFilterChoice(CStatModuleDisplayFilter::List list) const {
        return filters_.Choice(list);
    }
    wxListBox* GetValueList() const { return values_; }
    // Null on a page with one slot.
    wxCheckBox* GetEnable() const { return enable_; }
    wxToggleButton* GetSlotButton(int slot) const { return slots_[static_cast<size_t>(slot)]; }

  protected:
    // The number of module slots (1 to 5).
    virtual int GetSlotCount() const { return 1; }
    // Makes the chosen-columns grid (id kGridId) with its columns.
    virtual wxWindow* CreateGrid(wxPanel& panel) = 0;
    // The filter the page edits and the chooser it fills.
    virtual CStatModuleDisplayFilter& DisplayFilter() = 0;
    virtual const CStatModuleComboBox& Chooser() const = 0;
    // Refills the chooser after the filter changed, keeping the choice.
    virtual void RefillChooser() = 0;

    void CreateControls(wxPanel& panel) override;
    bool DestroyWindow() override;

    // The page key's section of the settings root (null without a root).
    omDir AppSection() const;
    bool EasyMode() const { return easyMode_ ? easyMode_() : kEasyStatsDefault; }
    // The controls show the filter, the chooser and a value list.
    void ShowFilter();
    void ShowModules();
    void ShowValues(const std::vector<const StatColumnDef*>& columns);
    // Slot i's button pressed, the others released; `enabled` tells per slot
    // whether its button reads as enabled. "Enable" shows the current slot's
    // state and is fixed for slot 1.
    void ShowSlots(int current, const std::function<bool(int)>& enabled);
    // Writes the filter into a section and, with the application's section,
    // into its "smfltdef".
    void SaveDisplayFilter(omDir& section, bool asDefault);
    // The filter stored in a directory (a section or "smfltdef"); a list
    // without a stored selection starts at its first item.
    void LoadDisplayFilter(const omDir& section);
    // Message `id` of the string table in the settings dialog.
    void ShowPageMessage(uint32_t id);
    // Message kMsgChooseAColumn in the settings dialog.
    void ShowChooseAColumn();

  private:
    omDir* root_ = nullptr;
    std::function<bool()> easyMode_;
    wxComboBox* module_ = nullptr;
    CModuleFilterChoices filters_;
    wxListBox* values_ = nullptr;
    wxCheckBox* enable_ = nullptr;
    std::array<wxToggleButton*, kMaxSlots> slots_{};
};
