// The screenshots of the GUI tests show what the test did just before, not
// an earlier state the toolkit had not yet painted over.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <algorithm>
#include <string>

#include "tests/gui_test_runner.h"

namespace {

TEST(Screenshot, ShowsWhatTheTestJustChanged) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "screenshot", wxDefaultPosition, wxSize(240, 160));
    auto* panel = new wxPanel(frame);
    auto* list = new wxListBox(panel, wxID_ANY);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(list, 1, wxEXPAND | wxALL, 20);
    sizer->AddStretchSpacer();
    panel->SetSizer(sizer);
    frame->Show();
    ASSERT_TRUE(WaitFor([&] { return frame->IsShownOnScreen(); }));
    // Each step changes the panel's colour and the list's rows at once, and is
    // shot right after: the panel beside the list shows the step's colour.
    const struct {
        const char* name;
        wxColour colour;
        int rows;
    } steps[] = {{"screenshot_red.png", *wxRED, 0}, {"screenshot_blue.png", *wxBLUE, 8}};
    wxImage previous;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        panel->SetBackgroundColour(step.colour);
        panel->Refresh();
        list->Clear();
        for (int row = 0; row < step.rows; ++row) list->Append("row " + std::to_string(row));
        const wxImage shot = SaveScreenshot(frame, step.name);
        ASSERT_TRUE(shot.IsOk());
        const int x = shot.GetWidth() * 3 / 4;
        const int y = shot.GetHeight() / 2;
        EXPECT_EQ(wxColour(shot.GetRed(x, y), shot.GetGreen(x, y), shot.GetBlue(x, y))
                      .GetAsString(wxC2S_HTML_SYNTAX),
                  step.colour.GetAsString(wxC2S_HTML_SYNTAX));
        if (previous.IsOk()) {
            EXPECT_FALSE(std::equal(shot.GetData(),
                                    shot.GetData() + shot.GetWidth() * shot.GetHeight() * 3,
                                    previous.GetData()))
                << "the second shot shows the first state";
        }
        previous = shot.Copy();
    }
    frame->Destroy();
    PumpEvents();
}

}  // namespace
