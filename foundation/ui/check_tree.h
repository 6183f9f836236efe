#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/values/dir_handle.h"
#include "foundation/values/recorded_value.h"
#include "foundation/values/val_base_data.h"

class omCheckTreeBase;
class omCheckTreeGroup;
class omTypeRegistry;

// A tree item of the tree that shows the nodes; null is no item.
using omTreeItemHandle = void*;

// Identifier octets of the stored nodes: [APPLICATION 20] and [APPLICATION 21],
// primitive.
inline constexpr uint8_t kTagCheckTreeGroup = 0x54;
inline constexpr uint8_t kTagCheckTreeItem = 0x55;

// Images of the check tree: 0 to 8 how much of a group is checked (none, part
// in seven steps, all), then the two states of an item's box.
inline constexpr int kCheckTreeGroupImageAll = 8;
inline constexpr int kCheckTreeImageUnchecked = 9;
inline constexpr int kCheckTreeImageChecked = 10;
inline constexpr int kCheckTreeImageNone = -1;

// Texts of the check tree.
inline constexpr uint32_t kStrCheckTreeNewGroup = 24535;   // "New Group"
inline constexpr uint32_t kStrCheckTreeNameInUse = 24536;  // "This name is already in use ..."

// What the owner of a check tree is told. For code 0 the owner may set the
// code to 1 (refuse the item) and change the check state; for codes 0 and 4
// it sets the owner data the node then keeps.
struct omCheckTreeNotify {
    enum Code {
        kInsertItem = 0,
        kRefuse = 1,
        kItemDeleted = 2,
        kItemChecked = 3,
        kGroupInserted = 4,
        kGroupDeleted = 5
    };

    int code = 0;
    const char* text = nullptr;
    class omCheckTreeData* node = nullptr;
    int checkState = 0;
    intptr_t ownerData = 0;
};

using omCheckTreeCallback = void (*)(void* owner, omCheckTreeNotify& notify);

// The popup a node fills with its commands.
class omCheckTreeMenu {
  public:
    virtual ~omCheckTreeMenu() = default;
    virtual void AppendCommand(int commandId) = 0;
    virtual void AppendSeparator() = 0;
};

// A node of a check tree: the item data of its tree item. The tree item holds
// one reference to its node.
class omCheckTreeData : public omValBaseData {
  public:
    omCheckTreeGroup* Parent() const { return parent_; }
    omTreeItemHandle Handle() const { return handle_; }
    intptr_t OwnerData() const { return ownerData_; }

    // 16: the user toggles the node.
    virtual void OnToggle(omCheckTreeBase& tree) = 0;
    // 17: sets the node (and a group's whole subtree); the groups above are
    // not counted again.
    virtual void SetCheck(omCheckTreeBase& tree, bool checked) = 0;
    // 18: refreshes a group's image from its counts.
    virtual void UpdateImage(omCheckTreeBase& /*tree*/) {}
    // 19
    virtual bool IsGroup() const = 0;
    // 20
    virtual void FillContextMenu(omCheckTreeBase& tree, omCheckTreeMenu& menu) = 0;
    // 21
    virtual void OnContextCommand(omCheckTreeBase& tree, int command) = 0;
    // 22: forgets the parent, the tree item and the owner data.
    virtual void Detach();
    // 23: takes the node's counts out of the groups above and deletes its tree
    // item (and the subtree of a group).
    virtual void DeleteNode(omCheckTreeBase& tree) = 0;
    // 24: refreshes the images of this group and the groups above.
    virtual void UpdateImagesUpward(omCheckTreeBase& /*tree*/) {}

  protected:
    friend class omCheckTreeBase;

    omCheckTreeGroup* parent_ = nullptr;  // not counted
    omTreeItemHandle handle_ = nullptr;
    intptr_t ownerData_ = 0;
};

// A leaf with a check box. Its check state is the image of its tree item and
// is not stored.
class omCheckTreeItem : public omRecordedValue<omCheckTreeItem, omCheckTreeData> {
  public:
    OM_ALLOCATE_FROM(omPool24)
    static omTypeRecord typeRecord;
    static omValBaseData* CreateInstance();

    omValBaseData* Clone() const override { return CreateInstance(); }
    // 55 00: error 2 for another identifier, 4 for contents that are not empty.
    size_t Encode(omBerArchive& archive) const override;
    int Decode(omBerArchive& archive) override;
    int DecodePrimitive(omBerArchive& archive) override;
    int DecodeConstructed(omBerArchive& archive) override;
    bool Assign(const omValBaseData& other) override { return other.IsOfType(&CreateInstance); }

    bool IsChecked(const omCheckTreeBase& tree) const;

    void OnToggle(omCheckTreeBase& tree) override;
    void SetCheck(omCheckTreeBase& tree, bool checked) override;
    bool IsGroup() const override { return false; }
    void FillContextMenu(omCheckTreeBase& tree, omCheckTreeMenu& menu) override;
    void OnContextCommand(omCheckTreeBase& tree, int command) override;
    void DeleteNode(omCheckTreeBase& tree) override;
};

// A group: counts the items of its subtree and how many of them are checked.
// Only the expanded flag is stored.
class omCheckTreeGroup : public omRecordedValue<omCheckTreeGroup, omCheckTreeData> {
  public:
    OM_ALLOCATE_FROM(omPool40)
    static omTypeRecord typeRecord;
    static omValBaseData* CreateInstance();

    explicit omCheckTreeGroup(bool expanded = false) : expanded_(expanded) {}

    bool IsExpanded() const { return expanded_; }
    void SetExpanded(bool expanded) { expanded_ = expanded; }
    int32_t Total() const { return total_; }
    int32_t Checked() const { return checked_; }
    bool IsBusy() const { return busy_; }
    // The image for the counts: 0 none checked, 8 all, else 1 + 7 x checked / total.
    static int ImageFor(int32_t checked, int32_t total);

    omValBaseData* Clone() const override { return new omCheckTreeGroup(expanded_); }
    // 54 01 FF (expanded) or 54 01 00: error 2 for another identifier, 4 for
    // another length.
    size_t Encode(omBerArchive& archive) const override;
    int Decode(omBerArchive& archive) override;
    int DecodePrimitive(omBerArchive& archive) override;
    int DecodeConstructed(omBerArchive& archive) override;
    bool Assign(const omValBaseData& other) override;

    void OnToggle(omCheckTreeBase& tree) override;
    void SetCheck(omCheckTreeBase& tree, bool checked) override;
    void UpdateImage(omCheckTreeBase& tree) override;
    bool IsGroup() const override { return true; }
    void FillContextMenu(omCheckTreeBase& tree, omCheckTreeMenu& menu) override;
    void OnContextCommand(omCheckTreeBase& tree, int command) override;
    void Detach() override;
    void DeleteNode(omCheckTreeBase& tree) override;
    void UpdateImagesUpward(omCheckTreeBase& tree) override;

    // After n more (or fewer) checked items below: this group and every group
    // above add n and refresh their images, stopping at a busy group.
    void AddChecked(omCheckTreeBase& tree, int32_t n);
    // Adds to the total and checked counts of this group and every group
    // above (insertions and deletions), refreshing their images.
    void AddCounts(omCheckTreeBase& tree, int32_t total, int32_t checked);

  private:
    friend class omCheckTreeBase;

    // Checks or unchecks the subtree and counts the difference upward.
    void CheckAllBelow(omCheckTreeBase& tree, bool checked);

    bool expanded_ = false;
    bool busy_ = false;
    int32_t total_ = 0;
    int32_t checked_ = 0;
    int image_ = 0;
};

static_assert(omPoolHolds<omCheckTreeItem>(24));
static_assert(omPoolHolds<omCheckTreeGroup>(40));

// Adds the check tree's stored types to the registry (before it is built).
void omRegisterCheckTreeTypes(omTypeRegistry& registry);

// The check tree without its window: the rules of insertion, counting,
// naming, deletion, context commands and the stored form, over a tree of
// items that a derived class keeps (a window's tree control, or memory).
// The tree's root item carries the embedded root group.
class omCheckTreeBase {
  public:
    omCheckTreeBase();
    virtual ~omCheckTreeBase();
    omCheckTreeBase(const omCheckTreeBase&) = delete;
    omCheckTreeBase& operator=(const omCheckTreeBase&) = delete;

    void SetNotifyCallback(void* owner, omCheckTreeCallback callback) {
        owner_ = owner;
        callback_ = callback;
    }

    omCheckTreeGroup& RootGroup() { return root_; }
    const omCheckTreeGroup& RootGroup() const { return root_; }

    // Inserts a group sorted by text under the parent (null: the root),
    // taking over the caller's reference of a given group; a new one when
    // none is given. The group (lent), or null when the insertion failed.
    omCheckTreeGroup* InsertGroup(std::string_view text, omCheckTreeGroup* parent,
                                  omCheckTreeGroup* group);
    // Inserts an item sorted by text, taking over the caller's reference of a
    // given item. The owner may refuse it (then nothing stays) or change its
    // check state. The item (lent), or null.
    omCheckTreeItem* InsertCheckItem(std::string_view text, bool checked, omCheckTreeGroup* parent,
                                     omCheckTreeItem* item);
    // True when no child of the parent of the same kind has exactly the text.
    bool IsNameUnique(std::string_view text, bool isGroup, omCheckTreeGroup* parent) const;
    // An empty text becomes "Name"; a taken one gets 1, 2, 3 ... appended.
    std::string MakeUniqueName(std::string_view text, bool isGroup, omCheckTreeGroup* parent) const;
    // A new group "New Group" (made unique) in the parent, which is expanded;
    // with select it is selected and its label editing starts.
    omCheckTreeGroup* CreateNewGroup(omCheckTreeGroup* parent, bool select);

    // Writes the children of the tree item into the directory: a group as a
    // sub-directory named by its text with the group under the integer key 0,
    // an item as a value named by its text.
    void SaveToDir(omDir& dir, omTreeItemHandle parent);
    // Reads what SaveToDir wrote. Without a parent group the tree is emptied
    // and the root is used. Values that are not check tree nodes are passed
    // over; nodes are inserted as clones, so the directory is never changed.
    // False when a group could not be inserted.
    bool LoadFromDir(const omDir& dir, std::string_view name, omCheckTreeGroup* parent);

    // Every group below the tree item refreshes its image.
    void UpdateGroupImages(omTreeItemHandle item);
    // Every node below the tree item gets SetCheck.
    void SetCheckSubtree(omTreeItemHandle item, bool checked);

    // Deletes a tree item and everything below it: each node's owner is
    // told, then the node is detached and released. Counts are not changed
    // (DeleteNode does that).
    void DeleteTreeItem(omTreeItemHandle item);
    // Empties the tree (the root group stays, its counts cleared).
    void DeleteAllNodes();

    // User input, by tree item: toggle the node; the context menu of the
    // node and its command.
    void ToggleItem(omTreeItemHandle item);
    void FillContextMenu(omTreeItemHandle item, omCheckTreeMenu& menu);
    void ContextCommand(omTreeItemHandle item, int command);
    // Sets an item's check state without telling the owner, counting the
    // difference upward (for owners that keep several items in step).
    void SetItemCheckQuiet(omCheckTreeItem& item, bool checked);

    // Label editing: whether the node of the tree item may be renamed, and
    // whether a new text is accepted (a sibling of the same kind may not
    // have it; then ShowNameInUse is called). An accepted text is set and the
    // parent's children are sorted again.
    bool CanEditLabel(omTreeItemHandle item) const;
    // Whether the new text may be the node's (ShowNameInUse when not).
    bool CheckLabel(omTreeItemHandle item, std::string_view text);
    bool AcceptLabel(omTreeItemHandle item, std::string_view text);
    void SetLabelsEditable(bool groups, bool items) {
        groupsEditable_ = groups;
        itemsEditable_ = items;
    }

    omCheckTreeData* NodeOf(omTreeItemHandle item) const { return item ? ItemNode(item) : nullptr; }
    // Tells the owner; returns the record as the owner left it.
    void Notify(omCheckTreeNotify& notify);

    // The order of sorted siblings: case aside, then as written.
    static bool LabelLess(std::string_view a, std::string_view b);

    // --- The tree of items, kept by the derived class. ---
    virtual omTreeItemHandle RootItem() const = 0;
    // Inserts an item with the text, image and node under the parent, sorted
    // by LabelLess; null on failure.
    virtual omTreeItemHandle InsertTreeItem(omTreeItemHandle parent, std::string_view text,
                                            int image, omCheckTreeData* node) = 0;
    // Removes an item and its subtree; the nodes are not touched.
    virtual void RemoveTreeItem(omTreeItemHandle item) = 0;
    virtual omTreeItemHandle FirstChild(omTreeItemHandle item) const = 0;
    virtual omTreeItemHandle NextSibling(omTreeItemHandle item) const = 0;
    virtual std::string ItemText(omTreeItemHandle item) const = 0;
    virtual void SetItemText(omTreeItemHandle item, std::string_view text) = 0;
    virtual int ItemImage(omTreeItemHandle item) const = 0;
    virtual void SetItemImage(omTreeItemHandle item, int image) = 0;
    virtual omCheckTreeData* ItemNode(omTreeItemHandle item) const = 0;
    // Expanded now, or expanded once.
    virtual bool IsItemExpanded(omTreeItemHandle item) const = 0;
    virtual void ExpandItem(omTreeItemHandle item) = 0;
    virtual void SortChildren(omTreeItemHandle item) = 0;
    virtual void SelectItem(omTreeItemHandle item) = 0;
    virtual void EditLabel(omTreeItemHandle /*item*/) {}
    virtual void ShowNameInUse() {}

  protected:
    // A derived class gives the root its tree item once the item exists.
    void AttachRoot(omTreeItemHandle rootItem) { root_.handle_ = rootItem; }
    // Releases every node without telling the owner (the window goes).
    void ReleaseAllNodes();

  private:
    bool LoadDir(const omDir& dir, std::string_view name, omCheckTreeGroup* parent, int depth);
    void ReleaseBelow(omTreeItemHandle item, bool notify);

    omCheckTreeGroup root_;
    void* owner_ = nullptr;
    omCheckTreeCallback callback_ = nullptr;
    bool groupsEditable_ = true;
    bool itemsEditable_ = true;
};
