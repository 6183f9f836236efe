// View > Customize > Fonts as a user meets it: a new size of the decode
// view's font reaches the panes of a packet list that is open.

#include <gtest/gtest.h>
#include <wx/combobox.h>

#include "capture/gui/doc_prompt.h"
#include "packetlist/gui/base_packet_list_view.h"
#include "packetlist/gui/packet_dump_view.h"
#include "packetlist/gui/packet_grid.h"
#include "packetlist/gui/packet_hex_view.h"
#include "packetlist/gui/packet_list_frame.h"
#include "packetlist/gui/vexa_rtf_view.h"
#include "shell/gui/customize_fonts_page.h"
#include "tests/program/program_test_app.h"
#include "tests/program/user_steps.h"

using namespace appcmd;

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
