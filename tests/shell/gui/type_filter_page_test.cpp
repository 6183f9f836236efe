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
#include "foundation/values/dir_handle.h"
#include "foundation/values/dir_iterators.h"
#include "foundation/values/val_string_data.h"
#include "shell/gui/dlg_type_filter.h"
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
    page->SaveToDir(saved, CProtocolTypeFilter::kFlagColors);
    EXPECT_TRUE(saved.HasSubDir("pcol"));
    page->CheckAll(true);
    page->LoadFromDir(saved, 0);
    for (long i = 0; i < list->GetItemCount(); ++i) EXPECT_EQ(list->IsItemChecked(i), i != arp);

    // Asked, the user includes the colours; the choice is kept for the next
    // time. The groups are not offered.
    wxTheApp->CallAfter([] {
        for (wxWindow* top : wxTopLevelWindows) {
            auto* ask = dynamic_cast<wxDialog*>(top);
            if (!ask || !ask->IsModal()) continue;
            auto* groups = dynamic_cast<wxCheckBox*>(ask->FindWindow(1054));
            auto* colors = dynamic_cast<wxCheckBox*>(ask->FindWindow(1055));
            ASSERT_TRUE(groups && colors);
            EXPECT_FALSE(groups->IsEnabled());
            colors->SetValue(true);
            ask->EndModal(wxID_OK);
        }
    });
    omDir asked;
    page->SaveToDir(asked, CProtocolTypeFilter::kFlagAsk);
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
    decoders.SetFilterBitsInAllProtocols(bit);
    registry.FreeBit(bit);
}

}  // namespace
