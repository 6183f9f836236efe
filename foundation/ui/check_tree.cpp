#include "foundation/ui/check_tree.h"

#include <strings.h>

#include <vector>

#include "foundation/values/ber_archive.h"
#include "foundation/values/dir_iterators.h"
#include "foundation/values/type_registry.h"
#include "foundation/values/val_string_data.h"
#include "resources/command_ids.h"
#include "resources/string_table.h"

namespace {

constexpr uint32_t kGroupArcs[] = {1, 3, 6, 1, 4, 1, 32473, 3, 2, 1};
constexpr uint32_t kItemArcs[] = {1, 3, 6, 1, 4, 1, 32473, 3, 2, 2};

// Stored trees are as deep as their directories; a directory made in memory
// could be deeper (or loop), so loading stops here.
constexpr int kMaxLoadDepth = 64;

// Reads the identifier and length of a primitive node; the error code or 0.
int ReadNodeHeader(omBerArchive& archive, uint8_t expected) {
    uint32_t tag;
    if (!archive.ReadTag(tag)) return archive.FailWith(kBerUnexpectedTag);
    if (tag != omBerExpandTag(expected)) return archive.Fail(kBerUnexpectedTag);
    if (!archive.ReadLength()) return archive.FailWith(kBerBadLength);
    return kBerOk;
}

}  // namespace

omTypeRecord omCheckTreeGroup::typeRecord{"CHECK_TREE_GRP", kGroupArcs,
                                          &omCheckTreeGroup::CreateInstance};
omTypeRecord omCheckTreeItem::typeRecord{"CHECK_TREE_ITEM", kItemArcs,
                                         &omCheckTreeItem::CreateInstance};

void omRegisterCheckTreeTypes(omTypeRegistry& registry) {
    registry.Add(omCheckTreeGroup::typeRecord);
    registry.Add(omCheckTreeItem::typeRecord);
}

// --- nodes ------------------------------------------------------------------------

void omCheckTreeData::Detach() {
    parent_ = nullptr;
    handle_ = nullptr;
    ownerData_ = 0;
}

omValBaseData* omCheckTreeItem::CreateInstance() { return new omCheckTreeItem(); }

size_t omCheckTreeItem::Encode(omBerArchive& archive) const {
    return archive.WriteLength(0) + archive.WriteTag(kTagCheckTreeItem);
}

int omCheckTreeItem::Decode(omBerArchive& archive) {
    if (const int rc = ReadNodeHeader(archive, kTagCheckTreeItem)) return rc;
    return DecodePrimitive(archive);
}

int omCheckTreeItem::DecodePrimitive(omBerArchive& archive) {
    return archive.CurrentLength() == 0 ? kBerOk : archive.Fail(kBerBadLength);
}

int omCheckTreeItem::DecodeConstructed(omBerArchive& archive) {
    return archive.Fail(kBerUnexpectedTag);
}

bool omCheckTreeItem::IsChecked(const omCheckTreeBase& tree) const {
    return handle_ && tree.ItemImage(handle_) == kCheckTreeImageChecked;
}

void omCheckTreeItem::OnToggle(omCheckTreeBase& tree) {
    const bool checked = !IsChecked(tree);
    SetCheck(tree, checked);
    if (parent_) parent_->AddChecked(tree, checked ? 1 : -1);
}

void omCheckTreeItem::SetCheck(omCheckTreeBase& tree, bool checked) {
    if (!handle_) return;
    tree.SetItemImage(handle_, checked ? kCheckTreeImageChecked : kCheckTreeImageUnchecked);
    omCheckTreeNotify notify;
    notify.code = omCheckTreeNotify::kItemChecked;
    notify.node = this;
    notify.checkState = checked ? 1 : 0;
    notify.ownerData = ownerData_;
    tree.Notify(notify);
}

void omCheckTreeItem::FillContextMenu(omCheckTreeBase&, omCheckTreeMenu& menu) {
    menu.AppendCommand(check_tree_cmd::kDelete);
}

void omCheckTreeItem::OnContextCommand(omCheckTreeBase& tree, int command) {
    if (command == check_tree_cmd::kDelete) DeleteNode(tree);
}

void omCheckTreeItem::DeleteNode(omCheckTreeBase& tree) {
    if (!handle_) return;
    if (parent_) parent_->AddCounts(tree, -1, IsChecked(tree) ? -1 : 0);
    tree.DeleteTreeItem(handle_);
}

omValBaseData* omCheckTreeGroup::CreateInstance() { return new omCheckTreeGroup(); }

bool omCheckTreeGroup::Assign(const omValBaseData& other) {
    if (!other.IsOfType(&CreateInstance)) return false;
    expanded_ = static_cast<const omCheckTreeGroup&>(other).expanded_;
    return true;
}

size_t omCheckTreeGroup::Encode(omBerArchive& archive) const {
    const uint8_t flag[1] = {static_cast<uint8_t>(expanded_ ? 0xFF : 0x00)};
    return archive.WriteBytes(flag) + archive.WriteLength(1) + archive.WriteTag(kTagCheckTreeGroup);
}

int omCheckTreeGroup::Decode(omBerArchive& archive) {
    if (const int rc = ReadNodeHeader(archive, kTagCheckTreeGroup)) return rc;
    return DecodePrimitive(archive);
}

int omCheckTreeGroup::DecodePrimitive(omBerArchive& archive) {
    if (archive.CurrentLength() != 1) return archive.Fail(kBerBadLength);
    uint8_t flag = 0;
    if (!archive.ReadContents(&flag, 1)) return archive.Fail(kBerShortContents);
    expanded_ = flag != 0;
    return kBerOk;
}

int omCheckTreeGroup::DecodeConstructed(omBerArchive& archive) {
    return archive.Fail(kBerUnexpectedTag);
}

int omCheckTreeGroup::ImageFor(int32_t checked, int32_t total) {
    if (checked <= 0 || total <= 0) return 0;
    if (checked >= total) return kCheckTreeGroupImageAll;
    return 1 + static_cast<int>(int64_t{7} * checked / total);
}

void omCheckTreeGroup::UpdateImage(omCheckTreeBase& tree) {
    // The root shows no image; a detached group has no item.
    if (!handle_ || this == &tree.RootGroup()) return;
    const int image = ImageFor(checked_, total_);
    if (image == image_) return;
    image_ = image;
    tree.SetItemImage(handle_, image);
}

void omCheckTreeGroup::UpdateImagesUpward(omCheckTreeBase& tree) {
    for (omCheckTreeGroup* group = this; group; group = group->parent_) group->UpdateImage(tree);
}

void omCheckTreeGroup::AddChecked(omCheckTreeBase& tree, int32_t n) {
    for (omCheckTreeGroup* group = this; group && !group->busy_; group = group->parent_) {
        group->checked_ += n;
        group->UpdateImage(tree);
    }
}

void omCheckTreeGroup::AddCounts(omCheckTreeBase& tree, int32_t total, int32_t checked) {
    for (omCheckTreeGroup* group = this; group; group = group->parent_) {
        group->total_ += total;
        group->checked_ += checked;
        group->UpdateImage(tree);
    }
}

void omCheckTreeGroup::SetCheck(omCheckTreeBase& tree, bool checked) {
    busy_ = true;
    if (handle_) tree.SetCheckSubtree(handle_, checked);
    busy_ = false;
    checked_ = checked ? total_ : 0;
    UpdateImage(tree);
}

void omCheckTreeGroup::CheckAllBelow(omCheckTreeBase& tree, bool checked) {
    const int32_t difference = checked ? total_ - checked_ : -checked_;
    SetCheck(tree, checked);
    if (parent_ && difference != 0) parent_->AddChecked(tree, difference);
}

void omCheckTreeGroup::OnToggle(omCheckTreeBase& tree) { CheckAllBelow(tree, checked_ != total_); }

void omCheckTreeGroup::FillContextMenu(omCheckTreeBase& tree, omCheckTreeMenu& menu) {
    menu.AppendCommand(check_tree_cmd::kNewGroup);
    if (total_ > 0) {
        menu.AppendSeparator();
        if (checked_ < total_) menu.AppendCommand(check_tree_cmd::kCheckAll);
        if (checked_ > 0) menu.AppendCommand(check_tree_cmd::kUncheckAll);
    }
    if (this != &tree.RootGroup()) {
        menu.AppendSeparator();
        menu.AppendCommand(check_tree_cmd::kDelete);
    }
}

void omCheckTreeGroup::OnContextCommand(omCheckTreeBase& tree, int command) {
    switch (command) {
        case check_tree_cmd::kNewGroup:
            tree.CreateNewGroup(this, true);
            break;
        case check_tree_cmd::kDelete:
            DeleteNode(tree);
            break;
        case check_tree_cmd::kCheckAll:
            CheckAllBelow(tree, true);
            break;
        case check_tree_cmd::kUncheckAll:
            CheckAllBelow(tree, false);
            break;
        default:
            break;
    }
}

void omCheckTreeGroup::Detach() {
    omCheckTreeData::Detach();
    total_ = checked_ = 0;
    image_ = 0;
    busy_ = false;
}

void omCheckTreeGroup::DeleteNode(omCheckTreeBase& tree) {
    if (this == &tree.RootGroup()) {
        tree.DeleteAllNodes();
        return;
    }
    if (!handle_) return;
    if (parent_) parent_->AddCounts(tree, -total_, -checked_);
    tree.DeleteTreeItem(handle_);
}

// --- the tree -----------------------------------------------------------------------

omCheckTreeBase::omCheckTreeBase() = default;

omCheckTreeBase::~omCheckTreeBase() = default;

bool omCheckTreeBase::LabelLess(std::string_view a, std::string_view b) {
    const std::string left(a);
    const std::string right(b);
    const int c = strcasecmp(left.c_str(), right.c_str());
    return c != 0 ? c < 0 : a < b;
}

void omCheckTreeBase::Notify(omCheckTreeNotify& notify) {
    if (callback_) callback_(owner_, notify);
}

omCheckTreeGroup* omCheckTreeBase::InsertGroup(std::string_view text, omCheckTreeGroup* parent,
                                               omCheckTreeGroup* group) {
    if (!parent) parent = &root_;
    if (!group) group = static_cast<omCheckTreeGroup*>(omCheckTreeGroup::CreateInstance());
    if (!group) return nullptr;
    if (!parent->handle_ || group == &root_) {
        if (group != &root_) group->Release();
        return nullptr;
    }
    // A group that was in a tree before starts again with empty counts.
    group->Detach();
    const omTreeItemHandle handle = InsertTreeItem(parent->handle_, text, 0, group);
    if (!handle) {
        group->Release();
        return nullptr;
    }
    group->parent_ = parent;
    group->handle_ = handle;
    const std::string name(text);
    omCheckTreeNotify notify;
    notify.code = omCheckTreeNotify::kGroupInserted;
    notify.text = name.c_str();
    notify.node = group;
    Notify(notify);
    group->ownerData_ = notify.ownerData;
    return group;
}

omCheckTreeItem* omCheckTreeBase::InsertCheckItem(std::string_view text, bool checked,
                                                  omCheckTreeGroup* parent, omCheckTreeItem* item) {
    if (!parent) parent = &root_;
    if (!item) item = static_cast<omCheckTreeItem*>(omCheckTreeItem::CreateInstance());
    if (!item) return nullptr;
    if (!parent->handle_) {
        item->Release();
        return nullptr;
    }
    item->Detach();
    const omTreeItemHandle handle = InsertTreeItem(
        parent->handle_, text, checked ? kCheckTreeImageChecked : kCheckTreeImageUnchecked, item);
    if (!handle) {
        item->Release();
        return nullptr;
    }
    item->parent_ = parent;
    item->handle_ = handle;
    const std::string name(text);
    omCheckTreeNotify notify;
    notify.code = omCheckTreeNotify::kInsertItem;
    notify.text = name.c_str();
    notify.node = item;
    notify.checkState = checked ? 1 : 0;
    Notify(notify);
    if (notify.code == omCheckTreeNotify::kRefuse) {
        // The owner never took the item: it is not told of its deletion.
        RemoveTreeItem(handle);
        item->Detach();
        item->Release();
        return nullptr;
    }
    item->ownerData_ = notify.ownerData;
    const bool state = notify.checkState != 0;
    if (state != checked) {
        SetItemImage(handle, state ? kCheckTreeImageChecked : kCheckTreeImageUnchecked);
    }
    parent->AddCounts(*this, 1, state ? 1 : 0);
    return item;
}

bool omCheckTreeBase::IsNameUnique(std::string_view text, bool isGroup,
                                   omCheckTreeGroup* parent) const {
    const omCheckTreeGroup* group = parent ? parent : &root_;
    if (!group->handle_) return true;
    for (omTreeItemHandle child = FirstChild(group->handle_); child; child = NextSibling(child)) {
        const omCheckTreeData* node = ItemNode(child);
        if (node && node->IsGroup() == isGroup && ItemText(child) == text) return false;
    }
    return true;
}

std::string omCheckTreeBase::MakeUniqueName(std::string_view text, bool isGroup,
                                            omCheckTreeGroup* parent) const {
    const std::string base = text.empty() ? std::string("Name") : std::string(text);
    if (IsNameUnique(base, isGroup, parent)) return base;
    for (int n = 1;; ++n) {
        std::string name = base + std::to_string(n);
        if (IsNameUnique(name, isGroup, parent)) return name;
    }
}

omCheckTreeGroup* omCheckTreeBase::CreateNewGroup(omCheckTreeGroup* parent, bool select) {
    if (!parent) parent = &root_;
    const std::string name = MakeUniqueName(LoadResString(kStrCheckTreeNewGroup), true, parent);
    omCheckTreeGroup* group = InsertGroup(name, parent, nullptr);
    if (!group) return nullptr;
    if (parent != &root_) ExpandItem(parent->handle_);
    if (select) {
        SelectItem(group->handle_);
        EditLabel(group->handle_);
    }
    return group;
}

void omCheckTreeBase::SaveToDir(omDir& dir, omTreeItemHandle parent) {
    if (!parent) return;
    if (dir.IsNull() && !dir.Reset()) return;
    for (omTreeItemHandle child = FirstChild(parent); child; child = NextSibling(child)) {
        const omCheckTreeData* node = ItemNode(child);
        if (!node) continue;
        omValRef clone(node->Clone());
        if (!clone) continue;
        const std::string text = ItemText(child);
        if (node->IsGroup()) {
            static_cast<omCheckTreeGroup*>(clone.Get())->SetExpanded(IsItemExpanded(child));
            omDir sub = dir.GetOrCreateSubDir(text);
            if (sub.IsNull()) continue;
            sub.SetIndexedValue(0, clone.Get());
            SaveToDir(sub, child);
        } else {
            dir.SetValue(text, clone.Get());
        }
    }
}

bool omCheckTreeBase::LoadFromDir(const omDir& dir, std::string_view name,
                                  omCheckTreeGroup* parent) {
    if (!parent) {
        DeleteAllNodes();
        parent = &root_;
    }
    return LoadDir(dir, name, parent, 0);
}

bool omCheckTreeBase::LoadDir(const omDir& dir, std::string_view name, omCheckTreeGroup* parent,
                              int depth) {
    if (dir.IsNull()) return true;
    if (depth > kMaxLoadDepth) return false;
    omCheckTreeGroup* group = nullptr;
    // Only a group value makes a group; anything else under key 0 counts as
    // missing, so the content goes to the given parent.
    const omValBaseData* stored = dir.LookupIndexedValue(0);
    if (stored && stored->IsOfType(&omCheckTreeGroup::CreateInstance)) {
        auto* clone = static_cast<omCheckTreeGroup*>(stored->Clone());
        group = InsertGroup(name, parent, clone);
        if (!group) return false;
        parent = group;
    }
    bool ok = true;
    omDir walk = dir;
    if (auto subDirs = walk.NewSubDirIterator()) {
        while (omDir* sub = subDirs->Next()) {
            const char* subName = subDirs->CurrentName();
            if (!subName) continue;
            // The handle is reused by the iterator; keep the directory.
            const omDir held = *sub;
            if (!LoadDir(held, subName, parent, depth + 1)) ok = false;
        }
    }
    if (auto values = walk.NewValueIterator()) {
        while (omValBaseData* value = values->Next()) {
            if (!value->IsOfType(&omCheckTreeItem::CreateInstance)) continue;
            const omValBaseData* key = values->CurrentKey();
            if (!key || !key->IsOfType(&omValStringData::CreateInstance)) continue;
            const std::string text(static_cast<const omValStringData*>(key)->View());
            InsertCheckItem(text, false, parent, static_cast<omCheckTreeItem*>(value->Clone()));
        }
    }
    if (group && group->IsExpanded()) ExpandItem(group->handle_);
    return ok;
}

void omCheckTreeBase::UpdateGroupImages(omTreeItemHandle item) {
    if (!item) return;
    for (omTreeItemHandle child = FirstChild(item); child; child = NextSibling(child)) {
        omCheckTreeData* node = ItemNode(child);
        if (!node || !node->IsGroup()) continue;
        node->UpdateImage(*this);
        UpdateGroupImages(child);
    }
}

void omCheckTreeBase::SetCheckSubtree(omTreeItemHandle item, bool checked) {
    if (!item) return;
    // The owner may change the tree while it is told: collect first.
    std::vector<omTreeItemHandle> children;
    for (omTreeItemHandle child = FirstChild(item); child; child = NextSibling(child)) {
        children.push_back(child);
    }
    for (omTreeItemHandle child : children) {
        if (omCheckTreeData* node = ItemNode(child)) node->SetCheck(*this, checked);
    }
}

void omCheckTreeBase::ReleaseBelow(omTreeItemHandle item, bool notify) {
    for (omTreeItemHandle child = FirstChild(item); child; child = NextSibling(child)) {
        ReleaseBelow(child, notify);
    }
    omCheckTreeData* node = ItemNode(item);
    if (!node || node == &root_) return;
    if (notify) {
        omCheckTreeNotify record;
        record.code =
            node->IsGroup() ? omCheckTreeNotify::kGroupDeleted : omCheckTreeNotify::kItemDeleted;
        record.node = node;
        record.ownerData = node->ownerData_;
        Notify(record);
    }
    node->Detach();
    node->Release();
}

void omCheckTreeBase::DeleteTreeItem(omTreeItemHandle item) {
    if (!item) return;
    if (item == root_.handle_) {
        DeleteAllNodes();
        return;
    }
    ReleaseBelow(item, true);
    RemoveTreeItem(item);
}

void omCheckTreeBase::DeleteAllNodes() {
    if (!root_.handle_) return;
    while (omTreeItemHandle child = FirstChild(root_.handle_)) {
        ReleaseBelow(child, true);
        RemoveTreeItem(child);
    }
    root_.total_ = root_.checked_ = 0;
}

void omCheckTreeBase::ReleaseAllNodes() {
    if (!root_.handle_) return;
    for (omTreeItemHandle child = FirstChild(root_.handle_); child; child = NextSibling(child)) {
        ReleaseBelow(child, false);
    }
    root_.total_ = root_.checked_ = 0;
}

void omCheckTreeBase::ToggleItem(omTreeItemHandle item) {
    if (omCheckTreeData* node = NodeOf(item)) node->OnToggle(*this);
}

void omCheckTreeBase::FillContextMenu(omTreeItemHandle item, omCheckTreeMenu& menu) {
    if (omCheckTreeData* node = NodeOf(item)) node->FillContextMenu(*this, menu);
}

void omCheckTreeBase::ContextCommand(omTreeItemHandle item, int command) {
    // The node may go (Delete) while it handles the command.
    omCheckTreeData* node = NodeOf(item);
    if (!node) return;
    node->AddRef();
    node->OnContextCommand(*this, command);
    node->Release();
}

void omCheckTreeBase::SetItemCheckQuiet(omCheckTreeItem& item, bool checked) {
    if (!item.handle_ || item.IsChecked(*this) == checked) return;
    SetItemImage(item.handle_, checked ? kCheckTreeImageChecked : kCheckTreeImageUnchecked);
    if (item.parent_) item.parent_->AddChecked(*this, checked ? 1 : -1);
}

bool omCheckTreeBase::CanEditLabel(omTreeItemHandle item) const {
    const omCheckTreeData* node = NodeOf(item);
    if (!node || node == &root_) return false;
    return node->IsGroup() ? groupsEditable_ : itemsEditable_;
}

bool omCheckTreeBase::CheckLabel(omTreeItemHandle item, std::string_view text) {
    omCheckTreeData* node = NodeOf(item);
    if (!node || node == &root_) return false;
    if (ItemText(item) == text) return true;
    if (!IsNameUnique(text, node->IsGroup(), node->parent_)) {
        ShowNameInUse();
        return false;
    }
    return true;
}

bool omCheckTreeBase::AcceptLabel(omTreeItemHandle item, std::string_view text) {
    if (!CheckLabel(item, text)) return false;
    omCheckTreeData* node = NodeOf(item);
    SetItemText(item, text);
    if (node->parent_ && node->parent_->handle_) SortChildren(node->parent_->handle_);
    return true;
}
