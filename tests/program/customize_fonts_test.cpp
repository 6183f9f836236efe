// View > Customize > Fonts as a user meets it: a new size of the decode
// view's font reaches the panes of a packet list that is open, a new size of
// the packet list font refits the columns the user has not sized; every face
// box opens with the font in use.

#include <gtest/gtest.h>
#include <wx/combobox.h>
#include <wx/display.h>
#include <wx/fontenum.h>
#include <wx/uiaction.h>

#include <vector>

#include "capture/gui/doc_prompt.h"
#include "packetlist/gui/base_packet_list_view.h"
#include "packetlist/gui/packet_dump_view.h"
#include "packetlist/gui/packet_grid.h"
#include "packetlist/gui/packet_hex_view.h"
#include "packetlist/gui/packet_list_frame.h"
#include "packetlist/gui/program_dump_settings.h"
#include "packetlist/gui/vexa_rtf_view.h"
#include "platform/fonts/installed_fonts.h"
#include "shell/app_registry.h"
#include "shell/gui/customize_fonts_page.h"
#include "tests/program/program_test_app.h"
#include "tests/program/user_steps.h"

using namespace appcmd;

namespace {

// Customize > Fonts: the size box's value raised by `more` points, then OK.
void RaiseFontSize(int sizeBox, int more) {
    CVexaCustomizeManager* dialog = OpenCustomize();
    ASSERT_NE(dialog, nullptr);
    ClickBarEntry(*dialog, "Fonts");
    auto* size = dynamic_cast<wxComboBox*>(dialog->FindWindow(sizeBox));
    ASSERT_NE(size, nullptr);
    long points = 0;
    ASSERT_TRUE(size->GetValue().ToLong(&points));
    size->SetValue(wxString::Format("%ld", points + more));
    dialog->OnOK();
    PumpEvents();
}

std::vector<int> ColumnWidths(CPacketGrid& grid) {
    std::vector<int> widths;
    for (int col = 0; col < grid.GetNumberCols(); ++col) widths.push_back(grid.GetColSize(col));
    return widths;
}

}  // namespace

// The open list's columns get the widths a list opened in the new font has;
// the column the user dragged keeps its width.
TEST(CustomizeFonts, APacketListFontSizeRefitsTheColumnsNotSizedByHand) {
    TestApp().GetMainFrame()->SetSize(wxDisplay(0u).GetClientArea());
    CPacketListFrame* frame = NewListShowingItsFirstPacket();
    ASSERT_NE(frame, nullptr);
    CPacketGrid& grid = *frame->ListView()->Grid();
    ASSERT_GE(grid.GetNumberCols(), 3);
    const std::vector<int> before = ColumnWidths(grid);

    // The user drags the second column's right edge 40 pixels to the right.
    wxWindow* headings = grid.GetGridColLabelWindow();
    const int edge = grid.CalcScrolledPosition(wxPoint(before[0] + before[1], 0)).x;
    const wxPoint from =
        headings->ClientToScreen(wxPoint(edge - 1, headings->GetClientSize().y / 2));
    wxUIActionSimulator hand;
    hand.MouseMove(from);
    PumpEvents();
    hand.MouseDown();
    PumpEvents();
    hand.MouseMove(from + wxPoint(20, 0));
    PumpEvents();
    hand.MouseMove(from + wxPoint(40, 0));
    PumpEvents();
    hand.MouseUp();
    PumpEvents();
    const int dragged = grid.GetColSize(1);
    ASSERT_NE(dragged, before[1]) << "the drag sized the column";

    RaiseFontSize(CCustomizeFontsPage::kListSizeId, 6);
    EXPECT_EQ(grid.GetColSize(1), dragged);
    const std::vector<int> after = ColumnWidths(grid);
    EXPECT_GT(after[0], before[0]) << "the first column fits the larger font";
    // A window opened now shows the list as it is after the change.
    CPacketListFrame* second = NewWindowOf(*frame);
    ASSERT_NE(second, nullptr);
    second->SetSize(frame->GetSize());
    PumpEvents();
    EXPECT_EQ(ColumnWidths(*second->ListView()->Grid()), after);
    SaveScreenshot(frame, "packet_list_font_refitted.png");

    DocPromptOverride prompt([](const std::string&, long) { return wxNO; });
    EXPECT_EQ(ExitProgram(), 0);
}

TEST(CustomizeFonts, ADecodeFontSizeReachesTheShownPacketOfAnOpenList) {
    CPacketListFrame* frame = NewListShowingItsFirstPacket();
    ASSERT_NE(frame, nullptr);
    CRtfPane* text = frame->DumpView()->Pane();
    CRtfPane* hex = frame->HexView()->Pane();
    const int textLines = text->LineHeight();
    const int hexLines = hex->LineHeight();

    CVexaCustomizeManager* dialog = OpenCustomize();
    ASSERT_NE(dialog, nullptr);
    ClickBarEntry(*dialog, "Fonts");
    auto* size = dynamic_cast<wxComboBox*>(dialog->FindWindow(CCustomizeFontsPage::kDumpSizeId));
    ASSERT_NE(size, nullptr);
    long points = 0;
    ASSERT_TRUE(size->GetValue().ToLong(&points));
    size->SetValue(wxString::Format("%ld", points + 6));
    dialog->OnOK();
    PumpEvents();
    // The shown packet in the larger font: taller lines in both panes.
    EXPECT_TRUE(WaitFor([&] {
        return text->LineHeight() > textLines && hex->LineHeight() > hexLines &&
               !text->PlainText().empty();
    })) << "lines "
        << textLines << " -> " << text->LineHeight() << ", hex " << hexLines << " -> "
        << hex->LineHeight();
    DocPromptOverride prompt([](const std::string&, long) { return wxNO; });
    EXPECT_EQ(ExitProgram(), 0);
}

// Every face box of the page opens with the font in use, the hex pane's
// fixed font too, also when the list of fixed-pitch fonts lacks it.
TEST(CustomizeFonts, EveryFaceBoxOpensWithTheFontInUse) {
    CVexaCustomizeManager* dialog = OpenCustomize();
    ASSERT_NE(dialog, nullptr);
    ClickBarEntry(*dialog, "Fonts");
    for (int id : {CCustomizeFontsPage::kListFontId, CCustomizeFontsPage::kDumpFontId,
                   CCustomizeFontsPage::kHexFontId, CCustomizeFontsPage::kStatsFontId}) {
        auto* box = dynamic_cast<CDisplayFontComboBox*>(dialog->FindWindow(id));
        ASSERT_NE(box, nullptr) << id;
        EXPECT_NE(box->GetFace(), "") << "box " << id << " opens empty";
    }
    auto* hex =
        dynamic_cast<CDisplayFontComboBox*>(dialog->FindWindow(CCustomizeFontsPage::kHexFontId));
    EXPECT_EQ(hex->GetFace(), ProgramDumpSettings().hexFont) << "the hex pane's font";
    SaveScreenshot(dialog, "customize_fonts_page.png");
    dialog->OnCancel();
    PumpEvents();

    // A stored hex font the system has but does not count as fixed-pitch is
    // the one the panes draw in: the box shows it all the same.
    wxString proportional;
    const wxArrayString fixed = wxFontEnumerator::GetFacenames(wxFONTENCODING_SYSTEM, true);
    for (const wxString& face : wxFontEnumerator::GetFacenames(wxFONTENCODING_SYSTEM, false)) {
        if (proportional.empty() && fixed.Index(face) == wxNOT_FOUND &&
            platform::IsFontFamilyInstalled(face.utf8_string())) {
            proportional = face;
        }
    }
    ASSERT_FALSE(proportional.empty());
    TestApp().GetSettingsKey().WriteString(regval::kHFont, proportional.utf8_string());
    dialog = OpenCustomize();
    ASSERT_NE(dialog, nullptr);
    ClickBarEntry(*dialog, "Fonts");
    hex = dynamic_cast<CDisplayFontComboBox*>(dialog->FindWindow(CCustomizeFontsPage::kHexFontId));
    ASSERT_NE(hex, nullptr);
    EXPECT_EQ(hex->GetFace(), proportional.utf8_string());
    dialog->OnCancel();
    PumpEvents();
    EXPECT_EQ(ExitProgram(), 0);
}
