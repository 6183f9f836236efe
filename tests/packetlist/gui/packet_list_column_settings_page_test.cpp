/*
 * Tests the packet-list column settings page inside a modeless settings dialog. The fixture
 * registers the page under a fresh settings root. Open makes the "plcols" page visible, supplies
 * an input tree, shows the dialog and collects the message ids the dialog reports. Tests build
 * input trees of column entries with PageInput, read the page's grid and value list, drive Add,
 * Remove, Up, Down and OK, and read the saved column ids back with ListIds.
 */
#include "packetlist/gui/packet_list_column_settings_page.h"

#include <gtest/gtest.h>
#include <wx/listctrl.h>

#include <string>
#include <vector>

#include "foundation/ui/gui/settings_manager_dlg.h"
#include "foundation/ui/settings_manager.h"
#include "foundation/values/dir_handle.h"
#include "packetlist/packet_list_column_entry.h"
#include "packetlist/packet_list_column_settings.h"
#include "tests/gui_test_runner.h"

namespace {

using Ids = std::vector<uint32_t>;
using Texts = std::vector<std::string>;

Ids ListIds(const omDir& list) {
    Ids ids;
    // Indices are read from 0 upward until one has no entry, so the ids come back in index order
    // and a gap ends the list.
    for (int32_t i = 0;; ++i) {
        auto* entry = static_cast<omDirPListColumnEntry*>(
            list.FindIndexedValue(i, &omDirPListColumnEntry::CreateInstance));
        if (!entry) return ids;
        ids.push_back(entry->ColumnId());
    }
}

// The entries go under plcols/cols, one per index in the order given. Each is made with the same
// second and third arguments, 0 and 70, and ids the page does not know are accepted here.
omDir PageInput(const Ids& ids) {
    omDir input;
    omDir cols = input.GetOrCreateSubDir("plcols").GetOrCreateSubDir("cols");
    for (size_t i = 0; i < ids.size(); ++i) {
        auto* entry = new omDirPListColumnEntry(ids[i], 0, 70);  // unknown ids too
        cols.InsertIndexedValue(static_cast<int32_t>(i), entry);
        // Each entry is released once it has been inserted into the tree.
        entry->Release();
    }
    return input;
}

class PListColumnPage : public testing::Test {
  protected:
    void SetUp() override {
        // The shared root is reset, so each test starts from empty settings before the page is
        // pointed at it and registered.
        root_.Reset();
        page_.SetSettingsRoot(&root_);
        ASSERT_TRUE(manager_.RegisterPage(page_));
    }
    void TearDown() override {
        // The manager is still initialised only while the dialog is open; the OK test shows an
        // accepted OK ends that state. A dialog left open is cancelled so the next test starts
        // without it.
        if (manager_.IsInitialised()) dialog_->OnCancel();
        PumpEvents();
    }

    void Open(const omDir& input) {
        ASSERT_TRUE(manager_.AddVisiblePage("plcols"));
        manager_.SetInputTree(input);
        dialog_ = omSettingsDlg::ShowModeless(manager_, nullptr);
        // Message ids reported by the dialog are collected, so a test can see that OK was refused.
        dialog_->SetMessageSink([this](uint32_t id) { messages_.push_back(id); });
        PumpEvents();
        ASSERT_TRUE(page_.HasWindow());
    }

    Texts GridTexts() const {
        Texts texts;
        CColumnSettingsGrid* grid = page_.GetGrid();
        for (int row = 0; row < grid->RowCount(); ++row) texts.push_back(grid->RowAt(row).text);
        return texts;
    }

    // Items are added to the selection and nothing is cleared, so two calls leave two values
    // selected; ClearValueSelection is the way to start over.
    void SelectValue(const std::string& text) {
        wxListCtrl* list = page_.GetValueList();
        const long item = list->FindItem(-1, wxString(text));
        ASSERT_NE(item, -1) << text;
        list->SetItemState(item, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }

    void ClearValueSelection() {
        wxListCtrl* list = page_.GetValueList();
        for (long i = 0; i < list->GetItemCount(); ++i)
            list->SetItemState(i, 0, wxLIST_STATE_SELECTED);
    }

    omDir root_;
    CDlgPListColSettings page_;
    omSettingsManager manager_;
    omSettingsDlg* dialog_ = nullptr;
    std::vector<uint32_t> messages_;
};

TEST_F(PListColumnPage, OffersTheKindsAndStartsWithTheDefaults) {
    Open(omDir());
    EXPECT_EQ(page_.GetGroupName(), "Common");
    EXPECT_EQ(page_.GetTitle(), "Packet List Columns");
    EXPECT_EQ(page_.GetDescription(), "Edit Packet List Columns");
    EXPECT_TRUE(page_.IsLoaded());

    wxListCtrl* list = page_.GetValueList();
    // The value list offers 34 kinds. "Upper Layer Protocol A" is not among them, yet the load
    // test shows it in the grid when the input holds it.
    ASSERT_EQ(list->GetItemCount(), 34);
    EXPECT_EQ(list->GetItemText(0), "Time and Length");
    EXPECT_EQ(list->FindItem(-1, "Upper Layer Protocol A"), -1);
    EXPECT_EQ(list->FindItem(-1, "Highest Layer Protocol"), 9);

    // With no columns in the input, the grid starts with these six default columns.
    EXPECT_EQ(GridTexts(),
              (Texts{"Time and Length", "MAC Src. (User)", "MAC Dest. (User)",
                     "Highest Layer Protocol", "Layer 3 Src. (User)", "Layer 3 Dest. (User)"}));
    // Row -1 is the heading row, so this reads the grid's column title.
    CUGCell heading;
    page_.GetGrid()->GetCell(0, -1, &heading);
    EXPECT_STREQ(heading.GetText(), "Value");
    EXPECT_EQ(page_.GetGrid()->GetColWidth(0), 200);
}

TEST_F(PListColumnPage, LoadTakes25KnownEntriesAndShowsHiddenKinds) {
    Ids ids = {4, 99, 6};
    // This gives 33 entries: 4, 99 and 6, then ids 20 to 29 three times over.
    for (uint32_t i = 0; i < 30; ++i) ids.push_back(20 + i % 10);
    Open(PageInput(ids));
    const Texts texts = GridTexts();
    // Only 25 rows are kept, and the first three texts show that the entry with id 99 adds no row.
    ASSERT_EQ(texts.size(), 25u);
    EXPECT_EQ(texts[0], "Upper Layer Protocol A");
    EXPECT_EQ(texts[1], "Upper Layer Protocol C");
    EXPECT_EQ(texts[2], "Relative Time");
}

TEST_F(PListColumnPage, AddRemoveUpAndDownEditTheRows) {
    Open(PageInput({0, 7}));
    CColumnSettingsGrid* grid = page_.GetGrid();

    // Nothing selected in the grid: added at the end, the last one current.
    SelectValue("VLAN ID (Raw)");
    // The two values are added in value-list order, not in the order they were selected: Layer 2
    // Protocol comes before VLAN ID (Raw).
    SelectValue("Layer 2 Protocol");
    page_.OnAdd();
    EXPECT_EQ(GridTexts(), (Texts{"Time and Length", "Highest Layer Protocol", "Layer 2 Protocol",
                                  "VLAN ID (Raw)"}));
    EXPECT_EQ(grid->CurrentRow(), 3);

    // After the last selected row.
    ClearValueSelection();
    SelectValue("Relative Time");
    // With grid row 0 selected, the added value goes in right after it, at row 1, which becomes
    // current.
    grid->SelectRow(0);
    page_.OnAdd();
    EXPECT_EQ(GridTexts()[1], "Relative Time");
    EXPECT_EQ(grid->CurrentRow(), 1);

    // Up at the top does nothing; Down moves the row and follows it.
    grid->MakeCurrent(0);
    // Up on row 0 leaves the order unchanged; Down then swaps rows 0 and 1, and the current row
    // follows to 1.
    page_.OnUp();
    EXPECT_EQ(GridTexts()[0], "Time and Length");
    page_.OnDown();
    EXPECT_EQ(GridTexts()[0], "Relative Time");
    EXPECT_EQ(GridTexts()[1], "Time and Length");
    EXPECT_EQ(grid->CurrentRow(), 1);
    grid->MakeCurrent(grid->RowCount() - 1);
    // Down on the last row leaves it where it is.
    page_.OnDown();
    EXPECT_EQ(GridTexts().back(), "VLAN ID (Raw)");

    // Remove every selected row; the first removed position becomes current.
    grid->ClearSelection();
    grid->SelectRow(1);
    grid->SelectRow(3, true);
    // Rows 1 and 3 go together. Row 1 was the first position removed, so it is current afterwards,
    // and no selection is left.
    page_.OnRemove();
    EXPECT_EQ(GridTexts(), (Texts{"Relative Time", "Highest Layer Protocol", "VLAN ID (Raw)"}));
    EXPECT_EQ(grid->CurrentRow(), 1);
    EXPECT_TRUE(grid->SelectedRows().empty());

    // Double click on a value adds it.
    ClearValueSelection();
    SelectValue("MAC Src. (Raw)");
    // The activation event carries the value list's id and object, so it reaches the page as a
    // double click on the selected value.
    wxListEvent activated(wxEVT_LIST_ITEM_ACTIVATED, kIdValueList);
    activated.SetEventObject(page_.GetValueList());
    page_.GetValueList()->GetEventHandler()->ProcessEvent(activated);
    EXPECT_EQ(GridTexts().size(), 4u);
}

TEST_F(PListColumnPage, OkWithoutColumnsIsRefusedAndSavingSetsTheStartColumns) {
    Open(PageInput({0, 7, 13}));
    CColumnSettingsGrid* grid = page_.GetGrid();
    // Every row is selected, so one OnRemove empties the grid.
    for (int row = 0; row < grid->RowCount(); ++row) grid->SelectRow(row, true);
    page_.OnRemove();
    ASSERT_EQ(grid->RowCount(), 0);

    // Saving nothing writes nothing.
    omDir exported;
    // With no rows, SaveToDir writes no "cols" subdirectory.
    page_.SaveToDir(exported, 0);
    EXPECT_FALSE(exported.HasSubDir("cols"));

    dialog_->OnOK();
    PumpEvents();
    // OK with no columns is refused: one message id is reported and the dialog stays open.
    EXPECT_EQ(messages_, std::vector<uint32_t>{3009});
    EXPECT_TRUE(manager_.IsInitialised());

    SelectValue("Network Device (User)");
    SelectValue("Layer 3 Protocol");
    // Network Device (User) and Layer 3 Protocol are added, in that order, so the saved ids 24 and
    // 2 follow their order in the grid.
    page_.OnAdd();
    dialog_->OnOK();
    PumpEvents();
    // An accepted OK closes the dialog and unloads the page. The columns land both in the working
    // tree, under plcols/cols, and in the settings root.
    EXPECT_FALSE(manager_.IsInitialised());
    EXPECT_FALSE(page_.IsLoaded());
    EXPECT_EQ(ListIds(manager_.GetWorkingTree().GetSubDir("plcols").GetSubDir("cols")),
              (Ids{24, 2}));
    EXPECT_EQ(ListIds(root_.GetSubDir("plcols")), (Ids{24, 2}));

    // A new packet list now starts with them.
    omDir view;
    // With an empty view tree and an empty second tree, the layout falls back to the columns saved
    // in the root.
    const PacketListColumnLayout layout = ResolvePacketListColumns(view, omDir(), root_, true);
    EXPECT_EQ(Ids(layout.ids, layout.ids + layout.count), (Ids{24, 2}));
}

}  // namespace
