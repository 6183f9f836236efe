// The settings dialog of an open document as its user works with it: Apply
// waits for a change, applies it and waits again; a dialog whose document
// takes no Apply does not offer it; a statistics module chosen for the first
// time comes with columns, so that OK works at once.

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/grid.h>

#include <string>

#include "capture/gui/doc_prompt.h"
#include "foundation/ui/gui/settings_manager_dlg.h"
#include "packetlist/gui/base_packet_list_view.h"
#include "packetlist/gui/packet_grid.h"
#include "packetlist/gui/packet_list_column_settings_page.h"
#include "packetlist/gui/packet_list_frame.h"
#include "stats/gui/packet_stat_doc.h"
#include "stats/gui/packet_stat_view.h"
#include "stats/gui/stat_grid.h"
#include "stats/gui/stat_settings_grid.h"
#include "stats/stat_type_entry.h"
#include "tests/program/program_test_app.h"
#include "tests/program/user_steps.h"

using namespace appcmd;

namespace {

// What a user sees of the Apply button.
struct ApplyLook {
    bool shown = false;
    bool enabled = false;
};

ApplyLook LookAtApply(omSettingsDlg& dialog) {
    PumpEvents();
    wxWindow* apply = dialog.FindWindow(omSettingsDlg::kApplyId);
    if (!apply) return {};
    return {apply->IsShown(), apply->IsEnabled()};
}

wxFrame* FrameOfDocument(wxDocument* doc) {
    return doc ? dynamic_cast<wxFrame*>(doc->GetFirstView()->GetFrame()) : nullptr;
}

}  // namespace

TEST(DocumentSettings, ApplyActsOnceAPageChangedAndIsOfferedOnlyWhereItCan) {
    // New Packet List: the new document takes the settings on OK only.
    ApplyLook onNew;
    CPacketListFrame* list = nullptr;
    {
        wxDocument* doc = NewDocument(kCmdFileNewPacketList,
                                      [&](omSettingsDlg& dialog) { onNew = LookAtApply(dialog); });
        list = doc ? dynamic_cast<CPacketListFrame*>(doc->GetFirstView()->GetFrame()) : nullptr;
    }
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(onNew.shown) << "File > New takes no Apply";
    SendCommand(list, doccmd::kStopCollect);
    PumpEvents();

    // Capture Settings of a packet list takes its settings on OK only.
    ApplyLook onCapture;
    WhenModal<omSettingsDlg>([&](omSettingsDlg& dialog) {
        onCapture = LookAtApply(dialog);
        PressButton(dialog, wxID_CANCEL);
    });
    SendCommand(list, doccmd::kCaptureSettings);
    PumpEvents();
    EXPECT_FALSE(onCapture.shown) << "a packet list's capture settings take no Apply";

    // View Filter: a column removed and applied reaches the list while the
    // dialog stays open; Cancel then keeps what was applied.
    CPacketGrid* grid = list->ListView()->Grid();
    const int columns = grid->GetNumberCols();
    ASSERT_GT(columns, 1);
    ApplyLook atOpen, afterEdit, afterApply;
    bool listFollowed = false;
    WhenModal<omSettingsDlg>([&](omSettingsDlg& dialog) {
        auto* page =
            dynamic_cast<CDlgPListColSettings*>(dialog.GetManager().FindPageByKey("plcols"));
        if (!page || !ShowSettingsPage(dialog, "plcols")) {
            ADD_FAILURE() << "no columns page";
            PressButton(dialog, wxID_CANCEL);
            return;
        }
        atOpen = LookAtApply(dialog);
        CColumnSettingsGrid* chosen = page->GetGrid();
        chosen->SelectRow(chosen->RowCount() - 1);
        auto* remove = dynamic_cast<wxButton*>(page->GetWindow()->FindWindow(kIdRemoveColumn));
        if (remove) {
            wxCommandEvent click(wxEVT_BUTTON, remove->GetId());
            click.SetEventObject(remove);
            remove->GetEventHandler()->ProcessEvent(click);
        }
        afterEdit = LookAtApply(dialog);
        if (afterEdit.enabled) PressButton(dialog, omSettingsDlg::kApplyId);
        listFollowed = WaitFor([&] { return grid->GetNumberCols() == columns - 1; });
        afterApply = LookAtApply(dialog);
        PressButton(dialog, wxID_CANCEL);
    });
    SendCommand(list, plcmd::kViewFilter);
    PumpEvents();
    EXPECT_TRUE(atOpen.shown);
    EXPECT_FALSE(atOpen.enabled) << "nothing changed yet";
    EXPECT_TRUE(afterEdit.enabled) << "a column removed";
    EXPECT_TRUE(listFollowed) << grid->GetNumberCols() << " columns";
    EXPECT_TRUE(afterApply.shown);
    EXPECT_FALSE(afterApply.enabled) << "nothing left to apply";
    EXPECT_EQ(grid->GetNumberCols(), columns - 1) << "Cancel after Apply keeps it";

    // Capture Settings of statistics: a column added and applied shows in
    // the window at once.
    auto* stats = dynamic_cast<CPacketStatDoc*>(NewDocument(kCmdFileNewStatistics));
    ASSERT_NE(stats, nullptr);
    auto* view = dynamic_cast<CPacketStatView*>(stats->GetFirstView());
    ASSERT_NE(view, nullptr);
    const int statColumns = view->Grid()->GetNumberCols();
    ApplyLook statsOpen, statsEdited, statsApplied;
    int statColumnsApplied = 0;
    WhenModal<omSettingsDlg>([&](omSettingsDlg& dialog) {
        statsOpen = LookAtApply(dialog);
        EXPECT_TRUE(AddStatisticsColumn(dialog, "Total Bytes"));
        statsEdited = LookAtApply(dialog);
        SaveScreenshot(&dialog, "document_settings_apply.png");
        if (statsEdited.enabled) PressButton(dialog, omSettingsDlg::kApplyId);
        statsApplied = LookAtApply(dialog);
        statColumnsApplied = view->Grid()->GetNumberCols();
        PressButton(dialog, wxID_CANCEL);
    });
    SendCommand(FrameOfDocument(stats), doccmd::kCaptureSettings);
    PumpEvents();
    EXPECT_TRUE(statsOpen.shown);
    EXPECT_FALSE(statsOpen.enabled);
    EXPECT_TRUE(statsEdited.enabled);
    EXPECT_FALSE(statsApplied.enabled);
    EXPECT_EQ(statColumnsApplied, statColumns + 1);
    EXPECT_EQ(view->Grid()->GetNumberCols(), statColumns + 1);

    DocPromptOverride prompt([](const std::string&, long) { return wxNO; });
    EXPECT_EQ(ExitProgram(), 0);
}

TEST(DocumentSettings, AStatisticsModuleChosenForTheFirstTimeComesWithColumns) {
    const StatTypeEntry* detailed = FindStatType("HighDetlProtStat");
    ASSERT_NE(detailed, nullptr);
    int rows = -1;
    wxString first;
    wxDocument* doc = NewDocument(kCmdFileNewStatistics, [&](omSettingsDlg& dialog) {
        ChooseStatisticsModule(dialog, *detailed);
        auto* grid = dynamic_cast<wxGrid*>(dialog.FindWindow(CDlgStatSettings::kGridId));
        rows = grid ? grid->GetNumberRows() : -1;
        if (rows > 0) first = grid->GetCellValue(0, CStatSettingsGrid::kColValue);
        // Without a column OK would keep the dialog open.
        if (rows == 0) AddStatisticsColumn(dialog, "Packets");
    });
    EXPECT_GT(rows, 0);
    EXPECT_EQ(first, "Packets") << "the module's packet count, not a text column";
    auto* stats = dynamic_cast<CPacketStatDoc*>(doc);
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(stats->ModuleKey(), "HighDetlProtStat");
    auto* view = dynamic_cast<CPacketStatView*>(stats->GetFirstView());
    ASSERT_NE(view, nullptr);
    EXPECT_GE(view->Grid()->GetNumberCols(), 1) << "a count beside the entries";
    DocPromptOverride prompt([](const std::string&, long) { return wxNO; });
    EXPECT_EQ(ExitProgram(), 0);
}
