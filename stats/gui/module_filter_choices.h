#pragma once

#include <functional>

#include "stats/stat_module_chooser.h"

class wxChoice;
class wxFlexGridSizer;
class wxPanel;

// The three lists that narrow a statistics module chooser, shown as the rows
// "Module Filter:" (protocols) and "Addresses:" (address family and group) on
// every page that chooses a module.
class CModuleFilterChoices {
  public:
    static constexpr int kProtocolId = 1219;
    static constexpr int kAddressId = 1220;
    static constexpr int kGroupId = 1221;

    // Makes the lists on `panel`, their first items selected, and adds their
    // two labelled rows to `grid` (two columns); `changed` runs when the user
    // picks an item.
    void Create(wxPanel& panel, wxFlexGridSizer& grid, std::function<void()> changed);
    // The panel and its lists are gone.
    void Forget();

    // Null before Create and after Forget.
    wxChoice* Choice(CStatModuleDisplayFilter::List list) const { return choices_[list]; }
    // The lists' selections into `filter`.
    void ReadInto(CStatModuleDisplayFilter& filter) const;
    // `filter`'s selections shown in the lists.
    void Show(const CStatModuleDisplayFilter& filter);

  private:
    wxChoice* choices_[CStatModuleDisplayFilter::kListCount] = {};
};
