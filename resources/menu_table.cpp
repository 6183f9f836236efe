#include "resources/menu_table.h"

#include <algorithm>

#include "resources/command_ids.h"
#include "resources/resource_ids.h"

namespace {

// Add rows anywhere; a menu exists as soon as one row names it.
constexpr omMenuRow kRows[] = {
    {res::kMenuContext, cmd::kEditProperties, "&Properties"},
    // The check tree's popup.
    {res::kMenuCheckTree, check_tree_cmd::kNewGroup, "New Group"},
    {res::kMenuCheckTree, check_tree_cmd::kDelete, "Delete"},
    {res::kMenuCheckTree, check_tree_cmd::kCheckAll, "Check All"},
    {res::kMenuCheckTree, check_tree_cmd::kUncheckAll, "Uncheck All"},
};

}  // namespace

std::optional<std::string_view> FindMenuCommandText(uint32_t menuId, uint32_t commandId) {
    for (const omMenuRow& row : kRows) {
        if (row.menuId == menuId && row.commandId == commandId) return row.text;
    }
    return std::nullopt;
}

bool MenuExists(uint32_t menuId) {
    return std::any_of(std::begin(kRows), std::end(kRows),
                       [menuId](const omMenuRow& r) { return r.menuId == menuId; });
}

std::span<const omMenuRow> AllMenuRows() { return kRows; }
