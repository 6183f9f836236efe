/*
 * Shows the settings pages as a tree under a hidden root, with one branch per group and one leaf
 * per page. Each leaf carries its group and item index in BarItemData, and groups_ keeps the
 * branch ids in group order, so FindItem can walk a branch's children to the item index.
 * ShowGroups and SelectPage set quiet_ while they change the tree, so that only the user's own
 * selections reach onSelect_. Mouse motion asks describe_ for a tooltip only when the pointer
 * moves onto another item.
 */
#include "foundation/ui/gui/settings_page_bar_ctrl.h"

#include <wx/settings.h>

#include <algorithm>

#include "foundation/ui/settings_page.h"

namespace {

// The tree's frame and the margins around an item's text.
constexpr int kFrameMargin = 12;

// Which page an item of the bar stands for.
class BarItemData : public wxTreeItemData {
  public:
    // Only page leaves get this data; group branches have none. The tree owns it and deletes it
    // with its item.
    BarItemData(int group, int item) : group(group), item(item) {}
    int group;
    int item;
};

}  // namespace

omSettingsPageBarCtrl::omSettingsPageBarCtrl(wxWindow* parent, wxWindowID id, SelectFn onSelect,
                                             DescribeFn describe)
    : wxTreeCtrl(parent, id, wxDefaultPosition, wxSize(160, -1),
                 wxTR_HAS_BUTTONS | wxTR_HIDE_ROOT | wxTR_NO_LINES | wxTR_SINGLE |
                     wxTR_FULL_ROW_HIGHLIGHT),
      onSelect_(std::move(onSelect)),
      describe_(std::move(describe)) {
    // The root stays hidden by wxTR_HIDE_ROOT, so the groups show as the top level.
    AddRoot(wxEmptyString);
    Bind(wxEVT_TREE_SEL_CHANGED, &omSettingsPageBarCtrl::OnSelChanged, this);
    Bind(wxEVT_MOTION, &omSettingsPageBarCtrl::OnMotion, this);
}

void omSettingsPageBarCtrl::ShowGroups(const std::vector<omSettingsBarGroup>& groups) {
    // Deleting and appending items can raise selection events; quiet_ keeps them from reaching
    // onSelect_ as user choices.
    quiet_ = true;
    const wxTreeItemId root = GetRootItem();
    DeleteChildren(root);
    groups_.clear();
    // The old hovered item no longer exists, so the next motion must see a new item and set a
    // fresh tip.
    tipItem_ = wxTreeItemId();
    for (size_t g = 0; g < groups.size(); ++g) {
        const wxTreeItemId branch = AppendItem(root, wxString::FromUTF8(groups[g].name));
        groups_.push_back(branch);
        for (size_t i = 0; i < groups[g].pages.size(); ++i) {
            // The second page of the first group, for example, gets BarItemData(0, 1), which is
            // what a selection of it reports.
            AppendItem(branch, wxString::FromUTF8(groups[g].pages[i]->GetTitle()), -1, -1,
                       new BarItemData(static_cast<int>(g), static_cast<int>(i)));
        }
    }
    quiet_ = false;
}

int omSettingsPageBarCtrl::FittingWidth() const {
    // Groups sit one indent in (their expander), pages two; the rest is the
    // frame, the text's margins and room for a vertical scroll bar.
    const int indent = static_cast<int>(GetIndent());
    // A metric the system cannot give comes back negative, so it is clamped to 0 rather than
    // taking width away.
    const int scrollBar = std::max(wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this), 0);
    int widest = 0;
    for (const wxTreeItemId& branch : groups_) {
        widest = std::max(widest, GetTextExtent(GetItemText(branch)).x + indent);
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = GetFirstChild(branch, cookie); child.IsOk();
             child = GetNextChild(branch, cookie)) {
            widest = std::max(widest, GetTextExtent(GetItemText(child)).x + 2 * indent);
        }
    }
    // For example, with indent 10, a widest page text of 100 (so 120), and a scroll bar of 17, the
    // width is 120 + 10 + 17 + 12 = 159.
    return widest + indent + scrollBar + kFrameMargin;
}

wxTreeItemId omSettingsPageBarCtrl::FindItem(int group, int item) const {
    // An unknown group gives an invalid id, and so does an item past the branch's last child;
    // callers test IsOk.
    if (group < 0 || group >= static_cast<int>(groups_.size())) return {};
    wxTreeItemIdValue cookie;
    int index = 0;
    for (wxTreeItemId child = GetFirstChild(groups_[group], cookie); child.IsOk();
         child = GetNextChild(groups_[group], cookie), ++index) {
        if (index == item) return child;
    }
    return {};
}

void omSettingsPageBarCtrl::SelectPage(int group, int item) {
    const wxTreeItemId id = FindItem(group, item);
    if (!id.IsOk()) return;
    // SelectItem would otherwise send a selection event back to onSelect_.
    quiet_ = true;
    // One group open at a time, like a shortcut bar.
    for (size_t g = 0; g < groups_.size(); ++g) {
        if (static_cast<int>(g) != group) Collapse(groups_[g]);
    }
    Expand(groups_[group]);
    SelectItem(id);
    EnsureVisible(id);
    quiet_ = false;
}

// If the user has expanded several branches, the one with the lowest index counts as open.
int omSettingsPageBarCtrl::GetOpenGroup() const {
    for (size_t g = 0; g < groups_.size(); ++g) {
        if (IsExpanded(groups_[g])) return static_cast<int>(g);
    }
    return -1;
}

std::string omSettingsPageBarCtrl::ItemText(int group, int item) const {
    const wxTreeItemId id = FindItem(group, item);
    return id.IsOk() ? GetItemText(id).utf8_string() : std::string();
}

void omSettingsPageBarCtrl::OnSelChanged(wxTreeEvent& event) {
    if (quiet_) return;
    const wxTreeItemId id = event.GetItem();
    // A group branch has no data, so selecting it reports nothing.
    auto* data = id.IsOk() ? static_cast<BarItemData*>(GetItemData(id)) : nullptr;
    if (data && onSelect_) onSelect_(data->group, data->item);
}

void omSettingsPageBarCtrl::OnMotion(wxMouseEvent& event) {
    // The tree still gets the motion for its own handling.
    event.Skip();
    int flags = 0;
    const wxTreeItemId id = HitTest(event.GetPosition(), flags);
    // Staying on the same item, or on empty space, keeps the current tip unchanged.
    if (id == tipItem_) return;
    tipItem_ = id;
    auto* data = id.IsOk() ? static_cast<BarItemData*>(GetItemData(id)) : nullptr;
    if (!data || !describe_) {
        UnsetToolTip();
        return;
    }
    std::string tip = describe_(data->group, data->item);
    if (tip.size() > kMaxTooltip) tip.resize(kMaxTooltip);
    SetToolTip(wxString::FromUTF8(tip));
}
