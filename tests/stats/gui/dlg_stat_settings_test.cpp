/*
 * Tests drive the statistics settings page through the settings dialog it is registered with, then
 * check the tree the dialog leaves behind. The fixture registers the page over its own settings
 * root and an easy-mode query it controls. Open shows the modeless dialog over a sink's settings
 * and collects the message ids the dialog reports instead of showing them. ChooseModule and
 * AddValue set a selection and then call the page's handler themselves, because a selection set in
 * code sends no wx event.
 */
#include "stats/gui/dlg_stat_settings.h"

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/docmdi.h>
#include <wx/listbox.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "capture/gui/packet_sink_doc_template.h"
#include "capture/notification_hub.h"
#include "foundation/ui/gui/colour_popup.h"
#include "foundation/ui/gui/settings_manager_dlg.h"
#include "foundation/ui/settings_manager.h"
#include "foundation/values/dir_handle.h"
#include "resources/string_ids.h"
#include "stats/gui/packet_stat_doc.h"
#include "stats/gui/packet_stat_frame.h"
#include "stats/gui/packet_stat_view.h"
#include "stats/gui/stat_settings_grid.h"
#include "stats/stat_column_entry.h"
#include "stats/stat_data_src.h"
#include "stats/stat_sink.h"
#include "tests/stats/gui/stats_test_app.h"
#include "tests/stats/stat_test_support.h"

namespace {

// The column id the page shows as "Total Packets", the one column a new sink's defaults hold.
constexpr int32_t kTotalPackets = 38;

// Reads indexed entries from 0 upward and stops at the first index without a column entry, so a
// gap ends the list: entries at 0, 1 and 3 give two ids.
std::vector<int32_t> StoredIds(const omDir& section) {
    std::vector<int32_t> ids;
    const omDir cols = section.GetSubDir(kStatColumnsKey);
    for (int32_t i = 0;; ++i) {
        // The dynamic_cast also ends the list at an entry of another type.
        const auto* entry = dynamic_cast<const omDirStatColumnEntry*>(
            cols.FindIndexedValue(i, &omDirStatColumnEntry::CreateInstance));
        if (!entry) return ids;
        ids.push_back(entry->Get().columnId);
    }
}

class StatSettingsPage : public testing::Test {
  protected:
    void SetUp() override {
        root_.Reset();
        // The page keeps the last columns of each module under this root, and the first test reads
        // them back under the module's key.
        page_.SetSettingsRoot(&root_);
        // The query reads easy_ on each call, so a test can change easy_ between two openings of
        // the dialog.
        page_.SetEasyModeQuery([this] { return easy_; });
        ASSERT_TRUE(manager_.RegisterPage(page_));
    }
    void TearDown() override {
        // Only a dialog still open, for example after a refused OK or a failed assertion, is
        // cancelled; pumping then runs the events left over before the next test.
        if (manager_.IsInitialised()) dialog_->OnCancel();
        PumpEvents();
    }

    // The dialog over a sink's settings, as New Statistics opens it.
    void Open(const omDir& sinkSettings) {
        ASSERT_TRUE(manager_.AddVisiblePage(kStatSettingsSection, true));
        // The page reads this tree; after OK the result is in the manager's working tree.
        manager_.SetInputTree(sinkSettings);
        dialog_ = omSettingsDlg::ShowModeless(manager_, nullptr);
        dialog_->SetMessageSink([this](uint32_t id) { messages_.push_back(id); });
        PumpEvents();
        ASSERT_TRUE(page_.HasWindow());
    }

    void ChooseModule(const std::string& text) {
        wxComboBox* combo = page_.GetModuleCombo();
        // The second argument asks for a case-sensitive match.
        const int item = combo->FindString(text, true);
        ASSERT_NE(item, wxNOT_FOUND) << text;
        combo->SetSelection(item);
        page_.OnModuleChosen();
    }

    void AddValue(const std::string& name) {
        wxListBox* values = page_.GetValueList();
        const int item = values->FindString(name, true);
        ASSERT_NE(item, wxNOT_FOUND) << name;
        // Clearing the selection first means the add takes only the named value and nothing
        // selected earlier.
        values->DeselectAll();
        values->SetSelection(item);
        page_.OnAdd();
    }

    std::string ModuleText() const {
        return page_.GetModuleCombo()->GetStringSelection().utf8_string();
    }

    omDir root_;
    bool easy_ = true;
    CDlgStatSettings page_;
    omSettingsManager manager_;
    omSettingsDlg* dialog_ = nullptr;
    std::vector<uint32_t> messages_;
};

// The whole way of New Statistics: the page names a module and columns, the
// sink takes the dialog's tree, and a statistics document counts with them.
TEST_F(StatSettingsPage, ChosenModuleAndColumnsMakeADocumentCount) {
    Open(omDir());
    EXPECT_EQ(ModuleText(), "B)  Internet Traffic per System") << "a new sink's defaults";
    CStatSettingsGrid* grid = page_.GetGrid();
    ASSERT_EQ(grid->GetNumberRows(), 1);
    EXPECT_EQ(grid->GetCellValue(0, CStatSettingsGrid::kColValue), "Total Packets");

    ChooseModule("B)  LAN Traffic per System");
    ASSERT_EQ(grid->GetNumberRows(), 1) << "no columns stored for the module yet";
    EXPECT_EQ(grid->GetCellValue(0, CStatSettingsGrid::kColValue), "Total Packets");
    AddValue("Total Bytes");
    ASSERT_EQ(grid->GetNumberRows(), 2);
    grid->SetCellValue(1, CStatSettingsGrid::kColFormat, "Bar");
    grid->SetCellValue(1, CStatSettingsGrid::kColMaximum, "5000");
    grid->SetCellValue(1, CStatSettingsGrid::kColMinimum, "x1");  // not a number: kept
    // A chooser that returns a fixed colour stands in for the popup, so ChooseColour completes at
    // once and the stored entry can be compared with 0x123456.
    grid->SetColourChooser([](wxWindow*, uint32_t) { return std::optional<uint32_t>(0x123456); });
    EXPECT_TRUE(grid->ChooseColour(1));
    SaveScreenshot(dialog_, "stat_settings_page.png");
    dialog_->OnOK();
    PumpEvents();
    ASSERT_FALSE(manager_.IsInitialised());
    EXPECT_TRUE(messages_.empty());

    // The combo shows a title, but the section stores the module by its key.
    const omDir section = manager_.GetWorkingTree().GetSubDir(kStatSettingsSection);
    EXPECT_STREQ(section.GetString(kStatModuleKey, nullptr), "L2AddrStat");
    ASSERT_EQ(StoredIds(section).size(), 2u);
    EXPECT_EQ(StoredIds(section)[0], kTotalPackets);
    const auto* bar = dynamic_cast<const omDirStatColumnEntry*>(
        section.GetSubDir(kStatColumnsKey).LookupIndexedValue(1));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->Get().displayType, kStatDisplayBar);
    // The minimum typed as "x1" at row 1 comes out as 0.
    EXPECT_EQ(bar->Get().barMinimum, 0);
    EXPECT_EQ(bar->Get().barMaximum, 5000);
    EXPECT_EQ(bar->Get().colour, 0x123456u);
    // The page also stores the same ids in its own root under the module's key, and that is how
    // they come back the next time the module is chosen.
    EXPECT_EQ(StoredIds(root_.GetSubDir(kStatSettingsSection).GetSubDir("L2AddrStat")),
              StoredIds(section))
        << "the module's last columns";

    // A statistics document over the sink counts into those columns.
    CStatSink sink;
    sink.SetSettings(manager_.GetWorkingTree());
    auto* doc = new CPacketStatDoc();
    wxWeakRef<wxDocument> alive(doc);
    doc->SetDocumentTemplate(TestApp().statTemplate);
    TestApp().docManager->AddDocument(doc);
    doc->SetPacketSink(&sink);
    // The document is set up before any frame exists, so the frame's title already carries the
    // module's name.
    ASSERT_TRUE(doc->OnNewDocument());
    auto* frame = new CPacketStatFrame();
    ASSERT_TRUE(frame->Create(doc, TestApp().mainFrame, doc->GetTitle()));
    frame->ActivateFrame();
    PumpEvents();
    EXPECT_EQ(doc->GetTitle(), "LAN Traffic per System");
    CStatDataSrc* source = frame->GetStatView()->DataSource();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->GetColumnCount(), 2);
    EXPECT_EQ(source->GetColumnId(1), static_cast<int>(StoredIds(section)[1]));

    stat_test::Addresses addresses;
    stat_test::Frame packet(80);
    packet.L2(addresses.New(), addresses.New()).L3(addresses.New(), addresses.New());
    {
        // The hub lock is held here, as the capture threads hold it, while the sink counts and the
        // document ticks.
        std::lock_guard hub(CNotificationHub::Lock());
        sink.OnPacket(packet.packet());
        doc->UpdateViewsOnTick();
    }
    PumpEvents();
    EXPECT_EQ(source->GetNumRows(), 2) << "both L2 addresses of the frame";
    frame->Close(true);
    PumpEvents();
    // The weak reference is cleared, which shows that closing the only frame deleted the document.
    EXPECT_FALSE(alive);
}

TEST_F(StatSettingsPage, OkWithoutColumnsIsRefusedAndLastColumnsComeBack) {
    Open(omDir());
    // Makes the single default row current so that OnRemove removes it and the grid is left empty.
    page_.GetGrid()->MakeCurrent(0);
    page_.OnRemove();
    ASSERT_EQ(page_.GetGrid()->GetNumberRows(), 0);
    dialog_->OnOK();
    PumpEvents();
    EXPECT_TRUE(manager_.IsInitialised()) << "the dialog stays open";
    EXPECT_EQ(messages_, std::vector<uint32_t>{kMsgChooseAColumn});

    // Columns chosen for a module on another run come back with it.
    AddValue("Total Bytes");
    AddValue("Total Packets");
    // Row 1 is "Total Packets", added second; moving it up makes it the first stored id.
    page_.GetGrid()->MakeCurrent(1);
    page_.OnUp();
    dialog_->OnOK();
    PumpEvents();
    ASSERT_FALSE(manager_.IsInitialised());
    const std::vector<int32_t> chosen =
        StoredIds(manager_.GetWorkingTree().GetSubDir(kStatSettingsSection));
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[0], kTotalPackets);

    // With easy mode off the combo lists the long titles, and the page opens on the module saved
    // by the last OK.
    easy_ = false;
    Open(omDir());
    EXPECT_EQ(ModuleText(), "B)  L3 Address Statistics") << "easy mode off: the titles";
    // Switching away and back brings back the two columns stored for that module in root_.
    ChooseModule("B)  L2 Address Statistics");
    ChooseModule("B)  L3 Address Statistics");
    EXPECT_EQ(page_.GetGrid()->GetNumberRows(), 2);
}

TEST_F(StatSettingsPage, EditingOnlyInEditableColumns) {
    Open(omDir());
    AddValue("Address (User)");  // a text column
    CStatSettingsGrid* grid = page_.GetGrid();
    ASSERT_EQ(grid->GetNumberRows(), 2);
    struct Case {
        int row;
        int col;
        bool edits;
    };
    // Row 0 is the default numeric column and row 1 the text column: a numeric row edits its
    // format and maximum; neither the value name, the colour cell nor a text row's format opens an
    // editor.
    for (const Case& c : {Case{0, CStatSettingsGrid::kColValue, false},
                          Case{0, CStatSettingsGrid::kColFormat, true},
                          Case{0, CStatSettingsGrid::kColMaximum, true},
                          Case{0, CStatSettingsGrid::kColColour, false},
                          Case{1, CStatSettingsGrid::kColFormat, false}}) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.col);
        grid->SetGridCursor(c.row, c.col);
        grid->StartEdit();
        EXPECT_EQ(grid->IsCellEditControlEnabled(), c.edits);
        // Closes any editor so the next case starts without one.
        if (grid->IsCellEditControlEnabled()) grid->DisableCellEditControl();
    }
    EXPECT_EQ(grid->GetCellValue(1, CStatSettingsGrid::kColFormat), "Text");
    EXPECT_EQ(grid->GetCellValue(1, CStatSettingsGrid::kColColour), "");
    EXPECT_FALSE(grid->ChooseColour(1)) << "a text column has no colour";

    // The colour popup drops down under the cell; its choice colours the row.
    ASSERT_TRUE(grid->ChooseColour(0));
    omColourPopup* popup = nullptr;
    // Searches the grid's children for the popup that ChooseColour opened.
    for (wxWindow* child : grid->GetChildren()) {
        if (auto* found = dynamic_cast<omColourPopup*>(child)) popup = found;
    }
    ASSERT_NE(popup, nullptr);
    popup->Choose(0x00FF00);
    PumpEvents();
    EXPECT_EQ(page_.Model().Rows()[0].fields.colour, 0x00FF00u);
}

TEST_F(StatSettingsPage, DamagedSinkSettingsShowTheDefaultsAndAreRepaired) {
    omDir sink;
    omDir section = sink.GetOrCreateSubDir(kStatSettingsSection);
    // The module is stored as an integer rather than a key, and the column is a plain string
    // rather than a column entry; the page reports these and falls back to the defaults.
    section.SetInt(kStatModuleKey, 12);
    section.SetInt("fltaddr", 7);
    section.GetOrCreateSubDir(kStatColumnsKey).SetIndexedString(0, "Total Packets");
    Open(sink);
    EXPECT_NE(page_.LastProblems() & kStatModuleUnknown, 0u);
    EXPECT_EQ(ModuleText(), "B)  Internet Traffic per System");
    // The address filter also starts at its first choice, whatever was stored.
    EXPECT_EQ(page_.GetFilterChoice(CStatModuleDisplayFilter::kAddress)->GetSelection(), 0);

    // A filter that excludes the chosen module keeps it listed and chosen.
    page_.GetFilterChoice(CStatModuleDisplayFilter::kAddress)->SetSelection(2);
    // The filter handler is called directly, as in ChooseModule, because SetSelection sends no
    // event.
    page_.OnFilterChanged();
    EXPECT_EQ(ModuleText(), "B)  Internet Traffic per System");
    EXPECT_EQ(page_.GetModuleCombo()->FindString("B)  Internet Group Traffic per System"),
              wxNOT_FOUND);

    dialog_->OnOK();
    PumpEvents();
    ASSERT_FALSE(manager_.IsInitialised());
    const omDir saved = manager_.GetWorkingTree().GetSubDir(kStatSettingsSection);
    EXPECT_STREQ(saved.GetString(kStatModuleKey, nullptr), "L3AddrStat");
    EXPECT_EQ(StoredIds(saved), std::vector<int32_t>{kTotalPackets});
    // OK writes back a repaired section: module key, default column and the filter choice made
    // here.
    EXPECT_EQ(saved.GetInt("fltaddr", -1), 2);
}

}  // namespace
