#include "foundation/ui/check_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/values/ber_archive.h"
#include "foundation/values/dir_handle.h"
#include "foundation/values/dir_iterators.h"
#include "foundation/values/library_types.h"
#include "foundation/values/object_identifier.h"
#include "foundation/values/scalar_values.h"
#include "foundation/values/type_registry.h"
#include "foundation/values/val_string_data.h"
#include "resources/command_ids.h"
#include "tests/stored_value_bytes.h"

namespace {

using namespace stored_value_test;

// A check tree over items kept in memory, recording what the owner is told
// and how often each item's image is set.
class MemCheckTree : public omCheckTreeBase {
  public:
    struct Item {
        std::string text;
        int image = -1;
        omCheckTreeData* node = nullptr;
        Item* parent = nullptr;
        std::vector<Item*> children;
        bool expanded = false;
        int imageSets = 0;
    };

    MemCheckTree() {
        root_.node = &RootGroup();
        AttachRoot(&root_);
        SetNotifyCallback(this, &MemCheckTree::Record);
    }
    ~MemCheckTree() override { ReleaseAllNodes(); }

    static Item* ItemOf(omTreeItemHandle h) { return static_cast<Item*>(h); }

    omTreeItemHandle RootItem() const override { return const_cast<Item*>(&root_); }
    omTreeItemHandle InsertTreeItem(omTreeItemHandle parent, std::string_view text, int image,
                                    omCheckTreeData* node) override {
        if (failInserts) return nullptr;
        auto item = std::make_unique<Item>();
        item->text = text;
        item->image = image;
        item->node = node;
        item->parent = ItemOf(parent);
        auto& siblings = item->parent->children;
        auto at = std::find_if(siblings.begin(), siblings.end(),
                               [&](Item* s) { return LabelLess(text, s->text); });
        Item* raw = item.get();
        siblings.insert(at, raw);
        items_.push_back(std::move(item));
        return raw;
    }
    void RemoveTreeItem(omTreeItemHandle h) override {
        Item* item = ItemOf(h);
        while (!item->children.empty()) RemoveTreeItem(item->children.front());
        auto& siblings = item->parent->children;
        siblings.erase(std::find(siblings.begin(), siblings.end(), item));
        std::erase_if(items_, [item](const auto& p) { return p.get() == item; });
    }
    omTreeItemHandle FirstChild(omTreeItemHandle h) const override {
        const Item* item = ItemOf(h);
        return item->children.empty() ? nullptr : item->children.front();
    }
    omTreeItemHandle NextSibling(omTreeItemHandle h) const override {
        const Item* item = ItemOf(h);
        if (!item->parent) return nullptr;
        const auto& siblings = item->parent->children;
        auto at = std::find(siblings.begin(), siblings.end(), item);
        return at + 1 == siblings.end() ? nullptr : *(at + 1);
    }
    std::string ItemText(omTreeItemHandle h) const override { return ItemOf(h)->text; }
    void SetItemText(omTreeItemHandle h, std::string_view text) override { ItemOf(h)->text = text; }
    int ItemImage(omTreeItemHandle h) const override { return ItemOf(h)->image; }
    void SetItemImage(omTreeItemHandle h, int image) override {
        ItemOf(h)->image = image;
        ++ItemOf(h)->imageSets;
    }
    omCheckTreeData* ItemNode(omTreeItemHandle h) const override { return ItemOf(h)->node; }
    bool IsItemExpanded(omTreeItemHandle h) const override { return ItemOf(h)->expanded; }
    void ExpandItem(omTreeItemHandle h) override { ItemOf(h)->expanded = true; }
    void SortChildren(omTreeItemHandle h) override {
        auto& c = ItemOf(h)->children;
        std::stable_sort(c.begin(), c.end(),
                         [](Item* a, Item* b) { return LabelLess(a->text, b->text); });
    }
    void SelectItem(omTreeItemHandle h) override { selected = h; }
    void EditLabel(omTreeItemHandle h) override { editing = h; }
    void ShowNameInUse() override { ++nameInUseMessages; }

    // The tree as text: groups in brackets with their image, items with
    // their box; children in order.
    std::string Dump(omTreeItemHandle h = nullptr) const {
        const Item* item = h ? ItemOf(h) : &root_;
        std::string out;
        for (const Item* child : item->children) {
            if (!out.empty()) out += " ";
            if (child->node->IsGroup()) {
                out += child->text + "(" + std::to_string(child->image) + ")[" +
                       Dump(const_cast<Item*>(child)) + "]";
            } else {
                out += child->text + (child->image == kCheckTreeImageChecked ? "+" : "-");
            }
        }
        return out;
    }

    omCheckTreeItem* AddItem(const char* text, omCheckTreeGroup* parent, bool checked = false) {
        return InsertCheckItem(text, checked, parent, nullptr);
    }

    struct Told {
        int code;
        std::string text;
        int state;
    };
    std::vector<Told> told;
    // The owner's answer to code 0 of an item with this text: 1 refuses, 2
    // turns the box on.
    std::map<std::string, int> answers;
    bool failInserts = false;
    omTreeItemHandle selected = nullptr;
    omTreeItemHandle editing = nullptr;
    int nameInUseMessages = 0;
    intptr_t nextOwnerData = 100;

    size_t CountTold(int code) const {
        return std::count_if(told.begin(), told.end(),
                             [code](const Told& t) { return t.code == code; });
    }

  private:
    static void Record(void* owner, omCheckTreeNotify& n) {
        auto* self = static_cast<MemCheckTree*>(owner);
        std::string text = n.text ? n.text : "";
        if (n.code == omCheckTreeNotify::kInsertItem) {
            auto answer = self->answers.find(text);
            if (answer != self->answers.end() && answer->second == 1)
                n.code = omCheckTreeNotify::kRefuse;
            if (answer != self->answers.end() && answer->second == 2) n.checkState = 1;
        }
        if (n.code == omCheckTreeNotify::kInsertItem ||
            n.code == omCheckTreeNotify::kGroupInserted) {
            n.ownerData = self->nextOwnerData++;
        }
        self->told.push_back({n.code, text, n.checkState});
    }

    Item root_;
    std::vector<std::unique_ptr<Item>> items_;
};

class RecordingMenu : public omCheckTreeMenu {
  public:
    void AppendCommand(int id) override { entries.push_back(id); }
    void AppendSeparator() override { entries.push_back(0); }
    std::vector<int> entries;
};

class CheckTree : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        omRegisterLibraryTypes(omTypeRegistry::Shared());
        omRegisterCheckTreeTypes(omTypeRegistry::Shared());
        ASSERT_TRUE(omTypeRegistry::Shared().Build());
    }

    // G1 [ a b c G2 [ d e ] ]  G3 [ f ]  g
    void BuildSample() {
        g1 = tree.InsertGroup("G1", nullptr, nullptr);
        g2 = tree.InsertGroup("G2", g1, nullptr);
        g3 = tree.InsertGroup("G3", nullptr, nullptr);
        for (const char* name : {"c", "a", "b"}) tree.AddItem(name, g1);
        d = tree.AddItem("d", g2);
        tree.AddItem("e", g2);
        f = tree.AddItem("f", g3);
        tree.AddItem("g", nullptr);
    }

    MemCheckTree tree;
    omCheckTreeGroup* g1 = nullptr;
    omCheckTreeGroup* g2 = nullptr;
    omCheckTreeGroup* g3 = nullptr;
    omCheckTreeItem* d = nullptr;
    omCheckTreeItem* f = nullptr;
};

TEST(CheckTreeImages, AGroupShowsHowMuchOfItIsChecked) {
    const struct {
        int checked, total, image;
    } cases[] = {{0, 7, 0}, {1, 7, 2}, {3, 7, 4},   {6, 7, 7},
                 {7, 7, 8}, {0, 0, 0}, {1, 100, 1}, {99, 100, 7}};
    for (const auto& c : cases) {
        EXPECT_EQ(omCheckTreeGroup::ImageFor(c.checked, c.total), c.image)
            << c.checked << "/" << c.total;
    }
}

TEST_F(CheckTree, InsertsSortedAndCountsEveryItemInTheGroupsAbove) {
    BuildSample();
    EXPECT_EQ(tree.Dump(), "g- G1(0)[a- b- c- G2(0)[d- e-]] G3(0)[f-]");
    EXPECT_EQ(g1->Total(), 5);
    EXPECT_EQ(tree.RootGroup().Total(), 7);
    EXPECT_EQ(tree.RootGroup().Checked(), 0);
    EXPECT_EQ(tree.CountTold(omCheckTreeNotify::kGroupInserted), 3u);
    EXPECT_EQ(tree.CountTold(omCheckTreeNotify::kInsertItem), 7u);
    EXPECT_EQ(d->OwnerData(), 106);  // three groups, then c a b d
    EXPECT_EQ(d->Parent(), g2);
}

TEST_F(CheckTree, TogglingAGroupChecksItsSubtreeAndCountsTheDifferenceOnce) {
    BuildSample();
    tree.ToggleItem(d->Handle());  // G2 half, G1 1 of 5
    EXPECT_EQ(tree.Dump(), "g- G1(2)[a- b- c- G2(4)[d+ e-]] G3(0)[f-]");
    tree.told.clear();
    const int rootImageSets = MemCheckTree::ItemOf(g1->Handle())->imageSets;

    tree.ToggleItem(g1->Handle());
    EXPECT_EQ(tree.Dump(), "g- G1(8)[a+ b+ c+ G2(8)[d+ e+]] G3(0)[f-]");
    // Every item below is told once; G1's image changes once.
    EXPECT_EQ(tree.CountTold(omCheckTreeNotify::kItemChecked), 5u);
    EXPECT_EQ(MemCheckTree::ItemOf(g1->Handle())->imageSets, rootImageSets + 1);
    EXPECT_EQ(tree.RootGroup().Checked(), 5);

    // A fully checked group unchecks on the next toggle; the items above
    // count it as a loss of its checked items.
    tree.ToggleItem(g2->Handle());
    EXPECT_EQ(tree.Dump(), "g- G1(5)[a+ b+ c+ G2(0)[d- e-]] G3(0)[f-]");
    EXPECT_EQ(g1->Checked(), 3);
    EXPECT_EQ(tree.RootGroup().Checked(), 3);

    tree.ToggleItem(f->Handle());
    EXPECT_EQ(tree.Dump(), "g- G1(5)[a+ b+ c+ G2(0)[d- e-]] G3(8)[f+]");
    EXPECT_EQ(tree.RootGroup().Checked(), 4);
    EXPECT_EQ(tree.told.back().code, omCheckTreeNotify::kItemChecked);
    EXPECT_EQ(tree.told.back().state, 1);
}

TEST_F(CheckTree, ContextMenuOffersWhatTheGroupsStateAllows) {
    BuildSample();
    using namespace check_tree_cmd;
    const auto menuOf = [&](omTreeItemHandle h) {
        RecordingMenu menu;
        tree.FillContextMenu(h, menu);
        return menu.entries;
    };
    omCheckTreeGroup* empty = tree.InsertGroup("Empty", nullptr, nullptr);
    EXPECT_EQ(menuOf(empty->Handle()), (std::vector<int>{kNewGroup, 0, kDelete}));
    EXPECT_EQ(menuOf(g2->Handle()), (std::vector<int>{kNewGroup, 0, kCheckAll, 0, kDelete}));
    tree.ToggleItem(d->Handle());
    EXPECT_EQ(menuOf(g2->Handle()),
              (std::vector<int>{kNewGroup, 0, kCheckAll, kUncheckAll, 0, kDelete}));
    EXPECT_EQ(menuOf(tree.RootItem()), (std::vector<int>{kNewGroup, 0, kCheckAll, kUncheckAll}));
    EXPECT_EQ(menuOf(d->Handle()), (std::vector<int>{kDelete}));

    tree.ContextCommand(g1->Handle(), kCheckAll);
    EXPECT_EQ(tree.RootGroup().Checked(), 5);
    EXPECT_EQ(menuOf(g1->Handle()), (std::vector<int>{kNewGroup, 0, kUncheckAll, 0, kDelete}));
    tree.ContextCommand(tree.RootItem(), kUncheckAll);
    EXPECT_EQ(tree.Dump(), "Empty(0)[] g- G1(0)[a- b- c- G2(0)[d- e-]] G3(0)[f-]");
    EXPECT_EQ(tree.RootGroup().Checked(), 0);
}

TEST_F(CheckTree, DeletingNodesTellsTheOwnerAndTakesTheirCountsOut) {
    BuildSample();
    tree.ToggleItem(g1->Handle());
    tree.told.clear();
    tree.ContextCommand(d->Handle(), check_tree_cmd::kDelete);
    EXPECT_EQ(g1->Total(), 4);
    EXPECT_EQ(g1->Checked(), 4);
    EXPECT_EQ(tree.CountTold(omCheckTreeNotify::kItemDeleted), 1u);

    tree.ContextCommand(g1->Handle(), check_tree_cmd::kDelete);
    EXPECT_EQ(tree.Dump(), "g- G3(0)[f-]");
    EXPECT_EQ(tree.RootGroup().Total(), 2);
    EXPECT_EQ(tree.RootGroup().Checked(), 0);
    EXPECT_EQ(tree.CountTold(omCheckTreeNotify::kItemDeleted), 5u);  // d, then a b c e
    EXPECT_EQ(tree.CountTold(omCheckTreeNotify::kGroupDeleted), 2u);
}

TEST_F(CheckTree, TheOwnerMayRefuseAnItemOrSetItsBox) {
    omCheckTreeGroup* group = tree.InsertGroup("G", nullptr, nullptr);
    tree.answers = {{"no", 1}, {"on", 2}};
    EXPECT_EQ(tree.AddItem("no", group), nullptr);
    EXPECT_EQ(tree.AddItem("on", group)->IsChecked(tree), true);
    EXPECT_EQ(tree.Dump(), "G(8)[on+]");
    EXPECT_EQ(group->Total(), 1);
    EXPECT_EQ(tree.CountTold(omCheckTreeNotify::kItemDeleted), 0u);

    // A tree that cannot make the item releases a given one.
    tree.failInserts = true;
    omRef<omCheckTreeItem> kept(static_cast<omCheckTreeItem*>(omCheckTreeItem::CreateInstance()));
    kept->AddRef();
    EXPECT_EQ(tree.InsertCheckItem("x", true, group, kept.Get()), nullptr);
    EXPECT_EQ(kept->RefCount(), 1);
    EXPECT_EQ(group->Total(), 1);
}

TEST_F(CheckTree, NamesAreUniquePerKindWithinAGroup) {
    BuildSample();
    omCheckTreeGroup* first = tree.CreateNewGroup(g1, true);
    omCheckTreeGroup* second = tree.CreateNewGroup(g1, false);
    EXPECT_EQ(tree.ItemText(first->Handle()), "New Group");
    EXPECT_EQ(tree.ItemText(second->Handle()), "New Group1");
    EXPECT_EQ(tree.selected, first->Handle());
    EXPECT_EQ(tree.editing, first->Handle());
    EXPECT_TRUE(MemCheckTree::ItemOf(g1->Handle())->expanded);
    EXPECT_EQ(tree.MakeUniqueName("", false, nullptr), "Name");
    EXPECT_EQ(tree.MakeUniqueName("g", false, nullptr), "g1");
    EXPECT_EQ(tree.MakeUniqueName("g", true, nullptr), "g");

    // Renaming: not to a sibling group's name, but to a sibling item's.
    EXPECT_FALSE(tree.AcceptLabel(second->Handle(), "G2"));
    EXPECT_EQ(tree.nameInUseMessages, 1);
    EXPECT_EQ(tree.ItemText(second->Handle()), "New Group1");
    EXPECT_TRUE(tree.AcceptLabel(second->Handle(), "a"));
    EXPECT_EQ(tree.Dump(g1->Handle()), "a- a(0)[] b- c- G2(0)[d- e-] New Group(0)[]");
    EXPECT_FALSE(tree.CanEditLabel(tree.RootItem()));
    tree.SetLabelsEditable(true, false);
    EXPECT_FALSE(tree.CanEditLabel(d->Handle()));
    EXPECT_TRUE(tree.CanEditLabel(g2->Handle()));
}

TEST_F(CheckTree, NodesStoreAsTheirApplicationTags) {
    omCheckTreeItem item;
    omCheckTreeGroup open(true);
    omCheckTreeGroup closed(false);
    EXPECT_EQ(Encode(item), (Bytes{0x55, 0x00}));
    EXPECT_EQ(Encode(open), (Bytes{0x54, 0x01, 0xFF}));
    EXPECT_EQ(Encode(closed), (Bytes{0x54, 0x01, 0x00}));
    const uint32_t groupArcs[] = {1, 3, 6, 1, 4, 1, 32473, 3, 2, 1};
    const uint32_t itemArcs[] = {1, 3, 6, 1, 4, 1, 32473, 3, 2, 2};
    EXPECT_TRUE(open.GetTypeId()->Equals(omObjectIdentifier(groupArcs)));
    EXPECT_TRUE(item.GetTypeId()->Equals(omObjectIdentifier(itemArcs)));

    const struct {
        Bytes bytes;
        bool group;
        int error;
    } cases[] = {
        {{0x54, 0x01, 0x01}, true, kBerOk},
        {{0x55, 0x00}, false, kBerOk},
        {{0x54, 0x02, 0xFF, 0x00}, true, kBerBadLength},
        {{0x54, 0x00}, true, kBerBadLength},
        {{0x55, 0x01, 0x00}, false, kBerBadLength},
        {{0x55, 0x00}, true, kBerUnexpectedTag},
        {{0x74, 0x01, 0xFF}, true, kBerUnexpectedTag},
        {{0x54, 0x01}, true, kBerShortContents},
    };
    for (const auto& c : cases) {
        omCheckTreeGroup group;
        omCheckTreeItem leaf;
        omValBaseData& target = c.group ? static_cast<omValBaseData&>(group) : leaf;
        EXPECT_EQ(Decode(target, c.bytes), c.error) << testing::PrintToString(c.bytes);
        if (c.group && c.error == kBerOk) {
            EXPECT_TRUE(group.IsExpanded());
        }
    }

    // Clones copy the expanded flag only; any two nodes of a kind are equal.
    omValRef copy(open.Clone());
    EXPECT_TRUE(static_cast<omCheckTreeGroup*>(copy.Get())->IsExpanded());
    EXPECT_TRUE(copy->Equals(closed));
    EXPECT_FALSE(copy->Equals(item));
}

Bytes WriteTree(const omDir& root) {
    omBlockStream stream;
    EXPECT_TRUE(stream.BeginWrite());
    omBerArchive archive(stream);
    if (!archive.WriteRoot(root.Get()) || !archive.WriteHeader()) return {};
    return stream.ToBytes();
}

int ReadTree(const Bytes& bytes, omDir& out) {
    omBlockStream stream;
    stream.BeginReadingBytes(bytes);
    omBerArchive archive(stream);
    if (archive.ReadHeader()) archive.ReadRoot(out);
    return archive.ErrorCode();
}

TEST_F(CheckTree, SavedTreeLoadsBackThroughTheStoredForm) {
    BuildSample();
    tree.ExpandItem(g1->Handle());
    tree.ToggleItem(g1->Handle());
    tree.InsertCheckItem("G3", false, nullptr, nullptr);  // an item beside a group of its name
    omDir saved;
    tree.SaveToDir(saved, tree.RootItem());
    const Bytes bytes = WriteTree(saved);
    ASSERT_FALSE(bytes.empty());

    omDir read;
    ASSERT_EQ(ReadTree(bytes, read), kBerOk);
    MemCheckTree loaded;
    loaded.AddItem("stale", nullptr);
    ASSERT_TRUE(loaded.LoadFromDir(read, "", nullptr));
    // The boxes are not stored; the structure and expanded flags are.
    EXPECT_EQ(loaded.Dump(), "g- G1(0)[a- b- c- G2(0)[d- e-]] G3(0)[f-] G3-");
    EXPECT_EQ(loaded.RootGroup().Total(), 8);
    const auto* g1Loaded =
        MemCheckTree::ItemOf(MemCheckTree::ItemOf(loaded.RootItem())->children[1]);
    EXPECT_TRUE(g1Loaded->expanded);
    EXPECT_FALSE(MemCheckTree::ItemOf(g1Loaded->children[3])->expanded);
    EXPECT_EQ(loaded.CountTold(omCheckTreeNotify::kItemDeleted), 1u);  // the stale item

    // Loading never takes the directory's own nodes into the tree.
    omDir again;
    loaded.SaveToDir(again, loaded.RootItem());
    EXPECT_EQ(WriteTree(again), bytes);
}

TEST_F(CheckTree, DamagedOrPartialDirectoriesLoadWhatIsSound) {
    omDir dir;
    // A group directory without its group value: its content goes to the
    // given parent; a wrong value under key 0 counts as missing.
    omDir loose = dir.GetOrCreateSubDir("loose");
    omRef<omValBaseData> item(omCheckTreeItem::CreateInstance());
    loose.SetValue("x", item.Get());
    omDir wrong = dir.GetOrCreateSubDir("wrong");
    wrong.SetIndexedValue(0, item.Get());
    wrong.SetValue("y", item.Get());
    omDir good = dir.GetOrCreateSubDir("good");
    omRef<omValBaseData> group(new omCheckTreeGroup(false));
    good.SetIndexedValue(0, group.Get());
    good.SetValue("z", item.Get());
    good.SetInt("not a node", 5);
    dir.SetString("text", "not a node either");

    ASSERT_TRUE(tree.LoadFromDir(dir, "", nullptr));
    EXPECT_EQ(tree.Dump(), "good(0)[z-] x- y-");
    // The directory's values stay its own.
    EXPECT_EQ(item->RefCount(), 5);
    EXPECT_EQ(group->RefCount(), 2);
    EXPECT_EQ(static_cast<omCheckTreeItem*>(item.Get())->Handle(), nullptr);

    // A tree that cannot insert the group stops loading it.
    MemCheckTree failing;
    failing.failInserts = true;
    EXPECT_FALSE(failing.LoadFromDir(dir, "", nullptr));
    EXPECT_EQ(failing.Dump(), "");
}

}  // namespace
