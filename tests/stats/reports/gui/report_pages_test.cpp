/*
 * Drives the report settings page and the report content page through their controls. It then
 * checks what each page stores in its own settings directory, what it copies into the
 * application's settings tree as the next page's defaults, and which message ids it raises when it
 * refuses input. SettingsPageTest supplies page_, dialog_ and messages_. ApplyChanges writes the
 * page's settings, and Stored reads them back as an omReportInfo.
 */
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/grid.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

#include <cstdint>
#include <vector>

#include "stats/reports/gui/dlg_rep_content_settings.h"
#include "stats/reports/gui/dlg_report_settings.h"
#include "stats/reports/report_info.h"
#include "stats/reports/report_object.h"
#include "stats/reports/schedule_output_folder.h"
#include "stats/stat_sink.h"
#include "tests/stats/reports/gui/settings_page_test.h"

namespace {

// The report page in the settings dialog, over empty settings.
class ReportPage : public SettingsPageTest<CDlgReportSettings> {
  protected:
    // Builds the stored report info through omReportInfo::CreateInstance, keyed by the page's
    // value key; the test at 192 expects null where nothing was saved.
    const omReportInfo* Stored(const omDir& dir) {
        return static_cast<const omReportInfo*>(
            dir.FindNamedValue(CDlgReportSettings::kValueKey, &omReportInfo::CreateInstance));
    }
    // Applying must succeed here; the result is read back from the page's own settings directory.
    const omReportInfo* Applied() {
        EXPECT_TRUE(page_.ApplyChanges());
        return Stored(page_.SettingsDir());
    }
};

TEST_F(ReportPage, NewPageShowsTheReportDefaults) {
    for (int day = 0; day < 7; ++day) EXPECT_TRUE(page_.Weekday(day)->GetValue()) << day;
    EXPECT_EQ(page_.Name()->GetValue(), "Vexa Report");
    EXPECT_EQ(page_.Title()->GetValue(), "Network Report");
    EXPECT_EQ(page_.RowLimit()->GetValue(), "0");
    EXPECT_TRUE(page_.Text()->GetValue());
    EXPECT_FALSE(page_.Html()->GetValue());
    EXPECT_TRUE(page_.TimeAndTitles()->GetValue());
    EXPECT_TRUE(page_.Heading()->GetValue());
    EXPECT_FALSE(page_.Total()->GetValue());
}

TEST_F(ReportPage, RefusesAScheduleWithoutWeekdayAndABadRowLimit) {
    for (int day = 0; day < 7; ++day) page_.Weekday(day)->SetValue(false);
    // With no weekday checked, both ApplyChanges and SaveToDir refuse, and each raises message
    // 3012, so two are recorded.
    EXPECT_FALSE(page_.ApplyChanges());
    omDir file;
    ASSERT_TRUE(file.Reset());
    page_.SaveToDir(file, 0);
    EXPECT_EQ(Stored(file), nullptr) << "not saved to a page file either";
    EXPECT_EQ(messages_, (std::vector<uint32_t>{3012, 3012}));

    page_.Weekday(3)->SetValue(true);
    // 65000 is the largest row limit the page accepts; one above it is refused.
    page_.RowLimit()->SetValue("65001");
    EXPECT_FALSE(page_.Validate(true));
    page_.RowLimit()->SetValue("65000");
    EXPECT_TRUE(page_.Validate(true));
}

TEST_F(ReportPage, FormatsAndOptionsBecomeFlags) {
    struct Case {
        bool text, html, xhtml, time, heading, total;
        uint32_t flags;  // beyond the weekdays
    };
    // With no format box checked, text is still chosen, and XHTML brings HTML with it.
    const Case cases[] = {
        {false, false, false, false, false, false, kReportText},
        {false, false, true, false, false, false, kReportHtml | kReportXhtml},
        {true, true, false, true, true, true,
         kReportText | kReportHtml | kReportTimeAndTitles | kReportColumnHeading | kReportTotalRow},
    };
    // Every case reuses the same page, so each one sets all six boxes instead of relying on the
    // previous case.
    for (const Case& c : cases) {
        page_.Text()->SetValue(c.text);
        page_.Html()->SetValue(c.html);
        page_.Xhtml()->SetValue(c.xhtml);
        page_.TimeAndTitles()->SetValue(c.time);
        page_.Heading()->SetValue(c.heading);
        page_.Total()->SetValue(c.total);
        const omReportInfo* info = Applied();
        ASSERT_NE(info, nullptr);
        // 0x7F holds the seven weekday bits, all set by the defaults; the title flag is expected
        // in every case.
        EXPECT_EQ(info->Schedule().flags, 0x7Fu | kReportHasTitle | c.flags) << c.flags;
    }
}

TEST_F(ReportPage, ApplyStoresTitleLimitAndDirectoryHereAndForTheNextReport) {
    // Surrounding spaces are trimmed from the title, while an empty directory is stored as empty.
    page_.Title()->SetValue("  Weekly  ");
    page_.RowLimit()->SetValue("10");
    page_.Directory()->SetValue("");
    const omReportInfo* info = Applied();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->Title(), "Weekly");
    EXPECT_EQ(info->Schedule().rowLimit, 10);
    EXPECT_EQ(info->Schedule().directory, "") << "empty is the default output folder";
    // Applying also copies the report info into the application's settings tree under the page's
    // key, which is where the next new page takes its values from.
    const omReportInfo* next =
        Stored(TestApp().GetSettingsTree()->GetSubDir(CDlgReportSettings::kKey));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->Title(), "Weekly");

    omScheduleSettings s = omReportInfo().Schedule();
    // 0x41 sets only weekday bits 0 and 6. XHTML is set without the HTML flag, but the page still
    // shows HTML checked.
    s.flags = 0x41 | kReportXhtml;
    omDir file;
    ASSERT_TRUE(file.Reset());
    file.SetValue(CDlgReportSettings::kValueKey,
                  omRef<omReportInfo>(new omReportInfo(s, "F")).Get());
    page_.LoadFromDir(file, 0);
    // An older settings file may name a Windows drive: the page shows where
    // the report really goes.
    EXPECT_EQ(page_.Directory()->GetValue().utf8_string(), DefaultScheduleOutputFolder());
    EXPECT_FALSE(page_.Text()->GetValue());
    EXPECT_TRUE(page_.Html()->GetValue()) << "XHTML is written as HTML";
    EXPECT_TRUE(page_.Xhtml()->GetValue());
    EXPECT_TRUE(page_.Weekday(6)->GetValue());
    EXPECT_FALSE(page_.Weekday(1)->GetValue());
}

// The edits limit characters, and so do the checks: a prefix of 30 and a
// title of 50 characters beyond ASCII are taken.
TEST_F(ReportPage, TextLimitsCountCharactersNotBytes) {
    // ChangeValue sets the text without sending an event. Each repeated unit is one non-ASCII
    // character of several UTF-8 bytes, so a limit that counted bytes would cut or refuse these
    // values.
    std::string prefix;
    for (int i = 0; i < 30; ++i) prefix += "\xC3\xA9";
    std::string title;
    for (int i = 0; i < 50; ++i) title += "\xE2\x82\xAC";
    page_.Name()->ChangeValue(wxString::FromUTF8(prefix));
    page_.Title()->ChangeValue(wxString::FromUTF8(title));
    const omReportInfo* info = Applied();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->Schedule().name, prefix);
    EXPECT_EQ(info->Title(), title);
}

// The report content page in the settings dialog, over empty settings.
using ReportContentPage = SettingsPageTest<CDlgRepContentSettings>;

TEST_F(ReportContentPage, SlotsKeepTheirColumnsAndAnEnabledEmptySlotIsRefused) {
    // A new content page shows slot 1 with one row, and its enable box is disabled because that
    // slot cannot be turned off.
    wxGrid* grid = page_.GetGrid();
    ASSERT_EQ(grid->GetNumberRows(), 1);
    EXPECT_EQ(grid->GetCellValue(0, 0), "Total Packets");
    EXPECT_EQ(grid->GetCellValue(0, 1), "descending");
    EXPECT_FALSE(page_.GetEnable()->IsEnabled()) << "slot 1 is always enabled";
    grid->SetCellValue(0, CDlgRepContentSettings::kColChart, "Pie (Small)");
    grid->SetCellValue(0, CDlgRepContentSettings::kColEntries, "20");

    // Slot indices start at zero: 2 is the third slot, which starts with no rows.
    page_.SwitchToSlot(2);
    EXPECT_EQ(grid->GetNumberRows(), 0);
    page_.GetEnable()->SetValue(true);
    page_.OnEnable();
    // Refused for what it lacks: first its statistics module, then, with
    // one, its columns.
    EXPECT_TRUE(page_.Model().At(2).module.empty());
    EXPECT_FALSE(page_.Validate(true));
    // Switching away first shows that failed validation moves the page back to the slot it
    // refused.
    page_.SwitchToSlot(0);
    page_.Model().At(2).module = "L3AddrStat";
    EXPECT_FALSE(page_.Validate(true));
    EXPECT_EQ(messages_, (std::vector<uint32_t>{3014, 3009}));
    EXPECT_EQ(page_.CurrentSlot(), 2);
    // Slot 2 is emptied and disabled again before applying, so only slot 1 is saved.
    page_.Model().At(2).module.clear();

    page_.GetEnable()->SetValue(false);
    page_.OnEnable();
    page_.SwitchToSlot(0);
    ASSERT_EQ(grid->GetNumberRows(), 1);
    EXPECT_EQ(grid->GetCellValue(0, CDlgRepContentSettings::kColChart), "Pie (Small)");
    EXPECT_EQ(grid->GetCellValue(0, CDlgRepContentSettings::kColEntries), "5")
        << "20 entries are stored as 5";

    // Adding the selected value-list entry appends a column row to slot 1's grid.
    ASSERT_TRUE(page_.GetValueList()->GetCount() > 0);
    page_.GetValueList()->SetSelection(0);
    page_.OnAdd();
    EXPECT_EQ(grid->GetNumberRows(), 2);
    ASSERT_TRUE(page_.ApplyChanges());
    const std::vector<omDir> slots = ReportContentSlots(page_.SettingsDir());
    ASSERT_EQ(slots.size(), 1u);
    EXPECT_STREQ(slots[0].GetString(kStatModuleKey, ""), "L3AddrStat");
}

// Each slot button shows its number and, by its image, whether the slot is
// used; the first slot is always used.
TEST_F(ReportContentPage, SlotButtonsShowTheirNumberAndWhetherTheSlotIsUsed) {
    // A slot counts as used when its button bitmap has an alpha channel and a non-transparent
    // centre pixel.
    const auto used = [this](int slot) {
        const wxImage image = page_.GetSlotButton(slot)->GetBitmap().ConvertToImage();
        return image.IsOk() && image.HasAlpha() &&
               image.GetAlpha(image.GetWidth() / 2, image.GetHeight() / 2) != 0;
    };
    for (int slot = 0; slot < 5; ++slot) {
        wxToggleButton* button = page_.GetSlotButton(slot);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->GetLabel(), wxString::Format("&%d", slot + 1));
        ASSERT_TRUE(button->GetBitmap().IsOk());
        // Each button must be wide enough for its number and its image side by side.
        const int needed = button->GetTextExtent(wxString::Format("%d", slot + 1)).x +
                           button->GetBitmap().GetWidth();
        EXPECT_GE(button->GetSize().x, needed) << slot;
        EXPECT_GE(button->GetSize().x, button->GetBestSize().x) << slot;
        EXPECT_EQ(used(slot), slot == 0) << slot;
    }
    page_.SwitchToSlot(3);
    page_.GetEnable()->SetValue(true);
    page_.OnEnable();
    EXPECT_TRUE(used(3));
    EXPECT_TRUE(page_.GetSlotButton(3)->GetValue());
    SaveScreenshot(dialog_, "report_data_page.png");
}

TEST_F(ReportContentPage, ModuleFilterIsStoredInTheSectionAndAsTheNextPagesDefault) {
    wxChoice* addresses = page_.GetFilterChoice(CStatModuleDisplayFilter::kAddress);
    wxChoice* groups = page_.GetFilterChoice(CStatModuleDisplayFilter::kGroup);
    ASSERT_NE(addresses, nullptr);
    EXPECT_EQ(addresses->GetSelection(), 0);
    // Only Internet modules: the slot's L3 module stays, an L2 one goes.
    addresses->SetSelection(3);
    groups->SetSelection(1);
    page_.OnFilterChanged();
    wxComboBox* combo = page_.GetModuleCombo();
    EXPECT_EQ(combo->GetStringSelection(), "B)  Internet Traffic per System");
    EXPECT_EQ(combo->FindString("B)  LAN Traffic per System"), wxNOT_FOUND);
    EXPECT_NE(combo->FindString("B)  Internet Group Traffic per System"), wxNOT_FOUND);

    ASSERT_TRUE(page_.ApplyChanges());
    const omDir& section = page_.SettingsDir();
    // The filter is stored as selection indices; the protocol choice was left at 0.
    EXPECT_EQ(section.GetInt("fltaddr", -1), 3);
    EXPECT_EQ(section.GetInt("fltgrp", -1), 1);
    EXPECT_EQ(section.GetInt("fltprot", -1), 0);
    // The same selections are also saved under smfltdef in the page's section of the application's
    // settings tree.
    const omDir defaults =
        TestApp().GetSettingsTree()->GetSubDir(CDlgRepContentSettings::kKey).GetSubDir("smfltdef");
    EXPECT_EQ(defaults.GetInt("fltaddr", -1), 3);
    EXPECT_EQ(defaults.GetInt("fltgrp", -1), 1);

    // Read back: a stored section shows its own filter, a new one the default.
    omDir stored;
    stored.CopyDeep(section);
    stored.SetInt("fltaddr", 2);
    page_.LoadFromDir(stored, 0);
    EXPECT_EQ(addresses->GetSelection(), 2);
    EXPECT_EQ(page_.Filter().Selection(CStatModuleDisplayFilter::kAddress), 2);
    // An empty directory has no filter of its own, so the defaults saved above, 3 and 1, come
    // back.
    page_.LoadFromDir(omDir(), 0);
    EXPECT_EQ(addresses->GetSelection(), 3);
    EXPECT_EQ(groups->GetSelection(), 1);
    // Resetting the settings also takes up the saved default filter.
    page_.ResetSettings();
    EXPECT_EQ(page_.SettingsDir().GetInt("fltaddr", -1), 3);
}

}  // namespace
