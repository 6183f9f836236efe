#pragma once

#include <wx/treectrl.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/ui/settings_manager.h"

// The settings dialog's page bar: one branch per group, the group's pages
// below it in bar order. Selecting a page reports its group and item;
// hovering a page shows its description as tooltip.
class omSettingsPageBarCtrl : public wxTreeCtrl {
  public:
    // Tooltips are cut to this many characters.
    static constexpr size_t kMaxTooltip = 80;

    using SelectFn = std::function<void(int group, int item)>;
    using DescribeFn = std::function<std::string(int group, int item)>;

    omSettingsPageBarCtrl(wxWindow* parent, wxWindowID id, SelectFn onSelect, DescribeFn describe);

    // Rebuilds the groups and items; reports no selection while doing it.
    void ShowGroups(const std::vector<omSettingsBarGroup>& groups);
    // Selects the item (opening its group) without reporting it.
    void SelectPage(int group, int item);
    // The open group, -1 for none.
    int GetOpenGroup() const;
    std::string ItemText(int group, int item) const;
    // The width that shows every group and page name whole.
    int FittingWidth() const;

  private:
    wxTreeItemId FindItem(int group, int item) const;
    void OnSelChanged(wxTreeEvent& event);
    void OnMotion(wxMouseEvent& event);

    SelectFn onSelect_;
    DescribeFn describe_;
    std::vector<wxTreeItemId> groups_;
    bool quiet_ = false;
    wxTreeItemId tipItem_;
};
