#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/values/dir_handle.h"
#include "stats/stat_type_entry.h"

// The chooser's text of a type: its category letter, ")", two blanks and its
// menu text in easy mode (its title otherwise).
std::string StatModuleItemText(const StatTypeEntry& type, bool easyMode);

// Kind flags that take a type out of the chooser (exclude) or that a type
// needs one of (require; 0 requires nothing).
struct StatKindMasks {
    uint32_t exclude = 0;
    uint32_t require = 0;
};
bool StatTypePassesMasks(const StatTypeEntry& type, const StatKindMasks& masks);

// The three filter lists that narrow the types the chooser offers: protocol,
// address and group. Each holds a selection index; the selections are kept
// as INT values in a page's settings.
class CStatModuleDisplayFilter {
  public:
    enum List { kProtocol, kAddress, kGroup, kListCount };
    static constexpr const char* kKeys[kListCount] = {"fltprot", "fltaddr", "fltgrp"};

    // The item texts of a list, in selection order.
    static std::vector<std::string> Items(List list);

    int Selection(List list) const { return selection_[list]; }
    // False (selection unchanged) for an index outside the list.
    bool Select(List list, int index);

    // Takes each stored selection that is a valid index (missing: 0); a
    // value outside a list leaves that list's selection as it is.
    void LoadSelection(const omDir& dir);
    void SaveSelection(omDir& dir) const;
    static void RemoveSettings(omDir& dir);

    StatKindMasks GetMasks() const;

  private:
    int selection_[kListCount] = {};
};

// The items of a page's module drop-down: the statistics types it offers,
// sorted by item text (which groups them by category letter), and the
// selection.
class CStatModuleComboBox {
  public:
    struct Item {
        std::string text;
        const StatTypeEntry* type;
    };

    // Refills the list when the easy-mode state differs from the one the list
    // was filled with, when forced, or when the list is empty; otherwise keeps
    // it. Types the masks exclude are left out, except the selected one, so
    // the current choice never disappears; the selection stays on it. True
    // when the list was refilled.
    bool Fill(const StatKindMasks& masks, bool force, bool easyMode);

    // Selects the item of the key (exact); without one (or for a null or
    // empty key) selects the first item and gives false.
    bool SelectModule(const char* key);
    // Selects an item by position (-1: none); false outside the list.
    bool SelectIndex(int index);
    int SelectedIndex() const { return selected_; }
    // The selected item's type, or null when nothing is selected.
    const StatTypeEntry* GetSelectedType() const;
    // The position of the key's item, -1 when it is not listed.
    int IndexOf(const char* key) const;

    const std::vector<Item>& Items() const { return items_; }
    bool EasyMode() const { return easyMode_; }

  private:
    std::vector<Item> items_;
    int selected_ = -1;
    bool easyMode_ = kEasyStatsDefault;
    bool filled_ = false;
};
