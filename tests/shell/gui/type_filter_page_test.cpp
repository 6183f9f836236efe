#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/clrpicker.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>

#include <set>
#include <string>

#include "addressdb/filter_bit_registry.h"
#include "capture/gui/capture_app_context.h"
#include "decode/decode_module_manager.h"
#include "decode/protocol_directory.h"
#include "decode/protocol_name_list.h"
#include "decode/protocol_type_color.h"
#include "foundation/ui/check_tree.h"
#include "foundation/values/dir_handle.h"
#include "foundation/values/dir_iterators.h"
#include "foundation/values/val_string_data.h"
#include "shell/gui/dlg_type_filter.h"
#include "shell/gui/protocol_type_tree_ctrl.h"
#include "shell/gui/vexa_app.h"
#include "shell/gui/vexa_settings_manager.h"
#include "tests/gui_test_runner.h"

namespace {

// Whether every descriptor of the protocol passes the bit.
bool Passes(CDecodeModuleManager& manager, const char* name, uint32_t bit) {
    omDir protocols = manager.GetProtocolDirectory();
    const auto* data = static_cast<const omDirProtocolTypeData*>(
        protocols.FindNamedValue(name, &omDirProtocolTypeData::CreateInstance));
    EXPECT_NE(data, nullptr) << name;
    bool passes = data != nullptr;
    if (data) {
        data->ForEachDescriptor(
            [&](const omDecodeDataElem& d) { passes = passes && (d.FilterMask() & bit) == bit; });
    }
    return passes;
}

// The page of the application's filter dialog over the built-in decode
// libraries: it lists their protocols, and OK with one box cleared takes
// that protocol out of the filter bit.
TEST(TypeFilterPage, ListsTheBuiltInProtocolsAndOkClearsTheBitOfAnUncheckedOne) {
    CCaptureAppContext* context = GetCaptureAppContext();
    ASSERT_NE(context, nullptr);
    CDecodeModuleManager& decoders = context->GetDecodeModuleManager();
    CFilterBitRegistry& registry = context->GetFilterBitRegistry();
    const uint32_t bit = registry.AllocateBit();
    ASSERT_NE(bit, 0u);

    omDir* settings = GetVexaApp()->GetSettingsTree();
    const bool hadColors = settings->HasSubDir("pcol");

    CVexaSettingsManager manager;
    auto* page = dynamic_cast<CDlgTypeFilter*>(manager.FindPageByKey("typeflt"));
    ASSERT_NE(page, nullptr);
    manager.SetFilterBit(bit);
    ASSERT_TRUE(manager.AddVisiblePage("typeflt", true));
    omDir tree;
    omSettingsDlg* dialog = manager.ShowModeless(nullptr, &tree);
    PumpEvents();
    ASSERT_EQ(manager.GetCurrentPage(), page);
    EXPECT_EQ(page->GetTitle(), "Protocol Type Filter");

    wxListCtrl* list = page->GetList();
    ASSERT_NE(list, nullptr);
    std::set<std::string> shown;
    long arp = -1;
    for (long i = 0; i < list->GetItemCount(); ++i) {
        const std::string name = list->GetItemText(i, 0).utf8_string();
        shown.insert(name);
        EXPECT_TRUE(list->IsItemChecked(i)) << name;
        if (name == "ARP") arp = i;
    }
    std::set<std::string> known;
    omDir protocols = decoders.GetProtocolDirectory();
    const auto values = protocols.NewValueIterator();
    while (values->Next()) {
        known.insert(
            std::string(static_cast<const omValStringData*>(values->CurrentKey())->View()));
    }
    EXPECT_EQ(shown, known);
    ASSERT_GE(arp, 0);
    EXPECT_EQ(list->GetItemText(arp, 1), "ARP");
    EXPECT_EQ(list->GetItemText(arp, 2), "2003-08-01");

    // The colour buttons act on the selected protocols at once; white is no
    // background of its own.
    const auto& arpRow = page->Model().Rows()[static_cast<size_t>(arp)];
    ASSERT_EQ(arpRow.name, "ARP");
    const omColor oldText = arpRow.First()->TextColor();
    const omColor oldBack = arpRow.First()->BackColor();
    EXPECT_FALSE(page->GetTextColorButton()->IsEnabled());
    list->SetItemState(arp, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    PumpEvents();
    EXPECT_TRUE(page->GetBackColorButton()->IsEnabled());
    page->SetSelectedBackColor(0x00FF00);
    page->SetSelectedTextColor(0x0000FF);
    arpRow.entry->ForEachDescriptor([](const omDecodeDataElem& d) {
        EXPECT_EQ(d.BackColor(), 0x00FF00);
        EXPECT_EQ(d.TextColor(), 0x0000FF);
    });
    EXPECT_EQ(page->GetBackColorButton()->GetColour(), wxColour(0, 255, 0));
    page->SetSelectedBackColor(0xFFFFFF);
    EXPECT_EQ(arpRow.First()->BackColor(), kNoBackColor);

    // Uncheck all and check all again leave every box set.
    page->CheckAll(false);
    EXPECT_FALSE(list->IsItemChecked(0));
    page->CheckAll(true);
    list->CheckItem(arp, false);

    // A page file holds the clear boxes, and the colours only when asked for.
    omDir saved;
    page->SaveToDir(saved, 0);
    EXPECT_FALSE(saved.HasSubDir("pcol"));
    page->SaveToDir(saved, omSettingsPage::kFlagColors);
    EXPECT_TRUE(saved.HasSubDir("pcol"));
    page->CheckAll(true);
    page->LoadFromDir(saved, 0);
    for (long i = 0; i < list->GetItemCount(); ++i) EXPECT_EQ(list->IsItemChecked(i), i != arp);

    // Asked, the user includes the colours; the choice is kept for the next
    // time. The groups are offered too.
    wxTheApp->CallAfter([] {
        for (wxWindow* top : wxTopLevelWindows) {
            auto* ask = dynamic_cast<wxDialog*>(top);
            if (!ask || !ask->IsModal()) continue;
            auto* groups = dynamic_cast<wxCheckBox*>(ask->FindWindow(1054));
            auto* colors = dynamic_cast<wxCheckBox*>(ask->FindWindow(1055));
            ASSERT_TRUE(groups && colors);
            EXPECT_TRUE(groups->IsEnabled());
            colors->SetValue(true);
            ask->EndModal(wxID_OK);
        }
    });
    omDir asked;
    page->SaveToDir(asked, omSettingsPage::kFlagAsk);
    EXPECT_TRUE(asked.HasSubDir("pcol"));
    EXPECT_TRUE(settings->GetSubDir("dlgtf").GetBool("sv_col", false));

    dialog->OnOK();
    PumpEvents();

    EXPECT_FALSE(Passes(decoders, "ARP", bit));
    EXPECT_TRUE(Passes(decoders, "IPv4", bit));
    const omDir pageDir = manager.GetWorkingTree().GetSubDir("typeflt");
    const omValBaseData* unchecked = pageDir.LookupValue("unchk");
    ASSERT_NE(unchecked, nullptr);
    ASSERT_TRUE(unchecked->IsOfType(&CProtocolNameList::CreateInstance));
    EXPECT_EQ(static_cast<const CProtocolNameList*>(unchecked)->Names(),
              std::vector<std::string>{"ARP"});

    // OK kept the protocols with colours of their own in the settings tree.
    const omDir colors = settings->GetSubDir("pcol");
    const auto* pair = static_cast<const omDirProtocolTypeColor*>(
        colors.FindNamedValue("ARP", &omDirProtocolTypeColor::CreateInstance));
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->TextColor(), 0x0000FF);
    EXPECT_EQ(pair->BackColor(), kNoBackColor);

    omDir protocols2 = decoders.GetProtocolDirectory();
    auto* arpData = static_cast<omDirProtocolTypeData*>(
        protocols2.FindNamedValue("ARP", &omDirProtocolTypeData::CreateInstance));
    arpData->SetTextColor(oldText);
    arpData->SetBackColor(oldBack);
    if (!hadColors) settings->RemoveSubDir("pcol");
    settings->RemoveSubDir("dlgtf");
    settings->RemoveSubDir("pgrp");
    decoders.SetFilterBitsInAllProtocols(bit);
    registry.FreeBit(bit);
}

// The children of a tree item as "text:image".
std::vector<std::string> Children(CProtocolTypeTreeCtrl& tree, omTreeItemHandle item) {
    std::vector<std::string> out;
    for (omTreeItemHandle child = tree.FirstChild(item); child; child = tree.NextSibling(child)) {
        out.push_back(tree.ItemText(child) + ":" + std::to_string(tree.ItemImage(child)));
    }
    return out;
}

omTreeItemHandle FindChild(CProtocolTypeTreeCtrl& tree, omTreeItemHandle item, const char* text) {
    for (omTreeItemHandle child = tree.FirstChild(item); child; child = tree.NextSibling(child)) {
        if (tree.ItemText(child) == text) return child;
    }
    return nullptr;
}

long FindRow(wxListCtrl& list, const char* name) {
    for (long i = 0; i < list.GetItemCount(); ++i) {
        if (list.GetItemText(i, 0) == name) return i;
    }
    return -1;
}

// Protocols dragged from the list into a new group of the group tree; the
// group's box then unchecks exactly those protocols, a protocol's box keeps
// its tree items in step, and OK clears the filter bit of exactly them and
// keeps the groups in the application's settings tree.
TEST(TypeFilterPage, DroppedProtocolsFormAGroupWhoseBoxSetsExactlyTheirBits) {
    CCaptureAppContext* context = GetCaptureAppContext();
    ASSERT_NE(context, nullptr);
    CDecodeModuleManager& decoders = context->GetDecodeModuleManager();
    CFilterBitRegistry& registry = context->GetFilterBitRegistry();
    const uint32_t bit = registry.AllocateBit();
    ASSERT_NE(bit, 0u);
    omDir* settings = GetVexaApp()->GetSettingsTree();
    settings->RemoveSubDir("pgrp");
    // An older settings file kept the page's hint as two empty groups.
    omDir older = settings->GetOrCreateSubDir("pgrp");
    older.GetOrCreateSubDir("Drag protocols");
    older.GetOrCreateSubDir("to create new groups");

    CVexaSettingsManager manager;
    auto* page = dynamic_cast<CDlgTypeFilter*>(manager.FindPageByKey("typeflt"));
    ASSERT_NE(page, nullptr);
    manager.SetFilterBit(bit);
    ASSERT_TRUE(manager.AddVisiblePage("typeflt", true));
    omDir working;
    omSettingsDlg* dialog = manager.ShowModeless(nullptr, &working);
    PumpEvents();
    CProtocolTypeTreeCtrl* tree = page->GetTree();
    wxListCtrl* list = page->GetList();
    ASSERT_TRUE(tree && list);
    const omTreeItemHandle root = tree->RootItem();
    // No group yet: how groups are made is a hint beside the tree, no item of it.
    EXPECT_TRUE(Children(*tree, root).empty());

    // The list's selection travels in the protocol types format.
    const long arp = FindRow(*list, "ARP");
    const long ipv4 = FindRow(*list, "IPv4");
    const long ipv6 = FindRow(*list, "IPv6");
    ASSERT_TRUE(arp >= 0 && ipv4 >= 0 && ipv6 >= 0);
    list->SetItemState(arp, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    list->SetItemState(ipv4, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    const std::vector<std::string> names = page->GetProtocolList()->SelectedNames();
    EXPECT_EQ(names, (std::vector<std::string>{"ARP", "IPv4"}));
    CProtocolTypesDataObject data(names);
    EXPECT_EQ(data.GetFormat(), ProtocolTypesDataFormat());
    std::vector<std::string> carried;
    ASSERT_TRUE(data.GetNames(carried));
    EXPECT_EQ(carried, names);

    // Dropped with the new-group gesture onto the empty tree: a new group,
    // selected, holding both.
    const omTreeItemHandle drag = root;
    const auto* bytes = static_cast<const uint8_t*>(data.GetData());
    EXPECT_EQ(tree->OnDropData({bytes, data.GetSize()}, wxTreeItemId(), true), 2);
    const omTreeItemHandle group = FindChild(*tree, drag, "New Group");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(tree->GetSelection(), omCheckTreeCtrl::IdOf(group));
    tree->EndEditLabel(omCheckTreeCtrl::IdOf(group), true);
    EXPECT_EQ(Children(*tree, group), (std::vector<std::string>{"ARP:10", "IPv4:10"}));

    // A second drop adds only what the group lacks; items take no drops, and
    // a name list that does not decode adds nothing.
    EXPECT_EQ(tree->OnDrop({"ARP", "IPv6"}, omCheckTreeCtrl::IdOf(group), false), 1);
    EXPECT_FALSE(
        tree->CanDrop(ProtocolTypesDataFormat(), omCheckTreeCtrl::IdOf(tree->FirstChild(group))));
    EXPECT_TRUE(tree->CanDrop(ProtocolTypesDataFormat(), wxTreeItemId()));
    const uint8_t damaged[] = {0x30, 0x05, 0x04, 0x07, 'A'};
    EXPECT_EQ(tree->OnDropData(damaged, omCheckTreeCtrl::IdOf(group), false), 0);
    EXPECT_EQ(Children(*tree, group), (std::vector<std::string>{"ARP:10", "IPv4:10", "IPv6:10"}));

    tree->ExpandItem(group);
    SaveScreenshot(dialog, "type_filter_page.png");

    // The group's box clears the boxes of its protocols and no others.
    tree->ToggleItem(group);
    EXPECT_EQ(Children(*tree, drag), (std::vector<std::string>{"New Group:0"}));
    for (long i = 0; i < list->GetItemCount(); ++i) {
        EXPECT_EQ(list->IsItemChecked(i), i != arp && i != ipv4 && i != ipv6) << i;
    }
    // A protocol's box in the list sets its tree items.
    list->CheckItem(arp, true);
    EXPECT_EQ(Children(*tree, group), (std::vector<std::string>{"ARP:10", "IPv4:9", "IPv6:9"}));
    EXPECT_EQ(Children(*tree, drag), (std::vector<std::string>{"New Group:3"}));
    list->CheckItem(arp, false);
    EXPECT_EQ(Children(*tree, drag), (std::vector<std::string>{"New Group:0"}));

    // A page file carries the groups when asked; one without them does not
    // offer them when loaded.
    omDir saved;
    page->SaveToDir(saved, omSettingsPage::kFlagGroups);
    EXPECT_TRUE(saved.GetSubDir("pgrp").HasSubDir("New Group"));
    omDir withoutGroups;
    page->SaveToDir(withoutGroups, omSettingsPage::kFlagColors);
    EXPECT_FALSE(withoutGroups.HasSubDir("pgrp"));
    omRef<omValBaseData> color(new omDirProtocolTypeColor(0x0000FF, kNoBackColor));
    withoutGroups.GetOrCreateSubDir("pcol").SetValue("NoSuchProtocol", color.Get());
    tree->ToggleItem(group);
    EXPECT_EQ(Children(*tree, group), (std::vector<std::string>{"ARP:10", "IPv4:10", "IPv6:10"}));
    bool asked = false;
    wxTheApp->CallAfter([&asked] {
        for (wxWindow* top : wxTopLevelWindows) {
            auto* ask = dynamic_cast<wxDialog*>(top);
            if (!ask || !ask->IsModal()) continue;
            auto* groups = dynamic_cast<wxCheckBox*>(ask->FindWindow(1054));
            ASSERT_NE(groups, nullptr);
            EXPECT_FALSE(groups->IsEnabled());
            asked = true;
            ask->EndModal(wxID_OK);
        }
    });
    page->LoadFromDir(withoutGroups, omSettingsPage::kFlagAsk);
    EXPECT_TRUE(asked);
    // The boxes came from the file; the groups stay as they were.
    EXPECT_EQ(Children(*tree, group), (std::vector<std::string>{"ARP:9", "IPv4:9", "IPv6:9"}));
    page->LoadFromDir(saved, omSettingsPage::kFlagGroups);
    EXPECT_EQ(Children(*tree, tree->RootItem()), (std::vector<std::string>{"New Group:0"}));

    dialog->OnOK();
    PumpEvents();

    omDir protocols = decoders.GetProtocolDirectory();
    const auto values = protocols.NewValueIterator();
    while (values->Next()) {
        const std::string name(static_cast<const omValStringData*>(values->CurrentKey())->View());
        const bool grouped = name == "ARP" || name == "IPv4" || name == "IPv6";
        EXPECT_EQ(Passes(decoders, name.c_str(), bit), !grouped) << name;
    }
    const omDir stored = settings->GetSubDir("pgrp").GetSubDir("New Group");
    for (const char* name : {"ARP", "IPv4", "IPv6"}) {
        EXPECT_NE(stored.FindNamedValue(name, &omCheckTreeItem::CreateInstance), nullptr) << name;
    }

    settings->RemoveSubDir("pgrp");
    settings->RemoveSubDir("dlgtf");
    decoders.SetFilterBitsInAllProtocols(bit);
    registry.FreeBit(bit);
}

}  // namespace
