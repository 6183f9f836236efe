#pragma once

#include <wx/treectrl.h>

#include <set>

#include "foundation/ui/check_tree.h"
#include "foundation/ui/gui/ctx_menu.h"

class wxImageList;

// The check tree in a window: a tree control whose hidden root carries the
// root group, with the check tree images, toggling by a click on an item's
// icon or the space key, label editing (Insert or F2) that refuses a name a
// sibling of the same kind uses, and the context menu of the nodes.
//
// Each tree item holds one reference to its node; the control releases them
// when it goes, without telling the owner.
class omCheckTreeCtrl : public wxTreeCtrl, public omCheckTreeBase, public omCtxCmdTarget {
  public:
    omCheckTreeCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize,
                    long style = wxTR_DEFAULT_STYLE | wxTR_HIDE_ROOT | wxTR_EDIT_LABELS);
    ~omCheckTreeCtrl() override;

    bool SetBackgroundColour(const wxColour& colour) override;
    // Whether the images for light backgrounds are shown.
    bool UsesLightImages() const { return lightImages_; }

    // The tree item of a handle and back.
    static wxTreeItemId IdOf(omTreeItemHandle item) { return wxTreeItemId(item); }
    static omTreeItemHandle HandleOf(const wxTreeItemId& id) { return id.GetID(); }

    // The context menu of a tree item (the root when none) at a point of the
    // control; what a right click or the menu key does.
    void ShowContextMenu(const wxTreeItemId& item, const wxPoint& point);
    void OnCtxCommand(int commandId, intptr_t userValue) override;

    using wxTreeCtrl::EditLabel;
    using wxTreeCtrl::SelectItem;
    using wxTreeCtrl::SetItemImage;
    using wxTreeCtrl::SetItemText;
    using wxTreeCtrl::SortChildren;

    // --- omCheckTreeBase: the tree of items. ---
    omTreeItemHandle RootItem() const override;
    omTreeItemHandle InsertTreeItem(omTreeItemHandle parent, std::string_view text, int image,
                                    omCheckTreeData* node) override;
    void RemoveTreeItem(omTreeItemHandle item) override;
    omTreeItemHandle FirstChild(omTreeItemHandle item) const override;
    omTreeItemHandle NextSibling(omTreeItemHandle item) const override;
    std::string ItemText(omTreeItemHandle item) const override;
    void SetItemText(omTreeItemHandle item, std::string_view text) override;
    int ItemImage(omTreeItemHandle item) const override;
    void SetItemImage(omTreeItemHandle item, int image) override;
    omCheckTreeData* ItemNode(omTreeItemHandle item) const override;
    bool IsItemExpanded(omTreeItemHandle item) const override;
    void ExpandItem(omTreeItemHandle item) override;
    void SortChildren(omTreeItemHandle item) override;
    void SelectItem(omTreeItemHandle item) override;
    void EditLabel(omTreeItemHandle item) override;
    void ShowNameInUse() override;

  protected:
    int OnCompareItems(const wxTreeItemId& a, const wxTreeItemId& b) override;

  private:
    void LoadImages();
    // Tells the parents that the user changed the tree at `item` (a check
    // toggled, a context command): a wxEVT_TREE_STATE_IMAGE_CLICK event.
    void TellChanged(const wxTreeItemId& item);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftDoubleClick(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnBeginLabelEdit(wxTreeEvent& event);
    void OnEndLabelEdit(wxTreeEvent& event);
    void OnExpanded(wxTreeEvent& event);
    void SortPending();

    bool lightImages_ = true;
    std::set<void*> expandedOnce_;
    wxTreeItemId rightClicked_;
    // The group whose children are sorted once a new label is in place.
    omCheckTreeData* pendingSort_ = nullptr;
};
