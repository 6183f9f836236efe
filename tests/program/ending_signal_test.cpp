// A signal that asks the program to end while a modal dialog or a menu is
// open: the menu ends as Escape ends it, the dialog as Cancel ends it (the
// innermost first when one dialog opened another), only then does the main
// window close as File > Exit closes it, and the loop ends with status 0.
// Each case is a program run of its own; the sanitizers watch that nothing
// is freed twice or freed off the stack.

#include <gtest/gtest.h>
#include <signal.h>
#include <wx/eventfilter.h>
#include <wx/filedlg.h>
#include <wx/grid.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <functional>
#include <string>

#include "packetlist/gui/base_packet_list_view.h"
#include "packetlist/gui/packet_grid.h"
#include "packetlist/gui/packet_list_frame.h"
#include "shell/gui/about_dlg.h"
#include "shell/gui/dlg_type_filter.h"
#include "shell/gui/main_frame_menu.h"
#include "shell/gui/protocol_type_tree_ctrl.h"
#include "tests/program/program_test_app.h"

using namespace appcmd;

namespace {

// Runs `act` inside the loop of the first dialog of class T that is shown
// modally, once it runs; counts the showings that began and that returned
// (a file chooser is one showing within another).
template <typename T>
class WhenShown : public wxModalDialogHook {
  public:
    explicit WhenShown(std::function<void(T&)> act) : act_(std::move(act)) { Register(); }
    int shown = 0;
    int returned = 0;

  protected:
    int Enter(wxDialog* dialog) override {
        auto* wanted = dynamic_cast<T*>(dialog);
        if (!wanted) return wxID_NONE;
        if (shown++ == 0) wxTheApp->CallAfter([this, wanted] { act_(*wanted); });
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override {
        if (dynamic_cast<T*>(dialog)) ++returned;
    }

  private:
    std::function<void(T&)> act_;
};

template <typename T>
void RaiseSignal(T&) {
    raise(SIGTERM);
}

size_t OpenDocuments() {
    return TestApp().GetMainFrame()->GetDocumentManager()->GetDocumentsVector().size();
}

// The program ends after the signal: the loop returns 0, the main window
// has gone, the settings were stored as Exit stores them.
void ExpectEndedAsExitEnds() {
    EXPECT_EQ(wxTheApp->OnRun(), 0);
    EXPECT_EQ(TestApp().GetMainFrame(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(TestHome()) / "data" / "vexa" /
                                        "default.vexa"));
}

TEST(EndingSignal, WithHelpAboutOpen) {
    WhenShown<CAboutDlg> about(RaiseSignal<CAboutDlg>);
    SendCommand(TestApp().GetMainFrame(), kCmdAppAbout);
    EXPECT_EQ(about.shown, 1);
    EXPECT_EQ(about.returned, about.shown);
    ExpectEndedAsExitEnds();
}

// The settings dialog of File > New Packet List ends as Cancel: no document.
TEST(EndingSignal, WithTheSettingsDialogOfANewPacketListOpen) {
    const size_t before = OpenDocuments();
    WhenShown<omSettingsDlg> settings(RaiseSignal<omSettingsDlg>);
    SendCommand(TestApp().GetMainFrame(), kCmdFileNewPacketList);
    EXPECT_EQ(settings.shown, 1);
    EXPECT_EQ(settings.returned, settings.shown);
    EXPECT_EQ(OpenDocuments(), before);
    ExpectEndedAsExitEnds();
}

// File > Open's file chooser, which GTK draws: it ends as Cancel, nothing opens.
TEST(EndingSignal, WithTheFileChooserOfFileOpenOpen) {
    const size_t before = OpenDocuments();
    WhenShown<wxFileDialog> chooser(RaiseSignal<wxFileDialog>);
    SendCommand(TestApp().GetMainFrame(), cmd::kFileOpen);
    EXPECT_GE(chooser.shown, 1);
    EXPECT_EQ(chooser.returned, chooser.shown);
    EXPECT_EQ(OpenDocuments(), before);
    ExpectEndedAsExitEnds();
}

// A message box (which GTK runs in a loop of its own) over the settings
// dialog: OK with no packet source chosen is refused with a message. The
// signal ends the box, then the dialog, then the program.
TEST(EndingSignal, WithAMessageBoxOverTheSettingsDialogOpen) {
    const size_t before = OpenDocuments();
    WhenShown<wxMessageDialog> box(RaiseSignal<wxMessageDialog>);
    WhenShown<omSettingsDlg> settings([](omSettingsDlg& dialog) {
        wxListCtrl* adapters = ShowPacketSourcesPage(dialog);
        for (int i = 0; adapters && i < adapters->GetItemCount(); ++i)
            adapters->CheckItem(i, false);
        PressButton(dialog, wxID_OK);
    });
    SendCommand(TestApp().GetMainFrame(), kCmdFileNewPacketList);
    EXPECT_EQ(box.shown, 1);
    EXPECT_EQ(box.returned, box.shown);
    EXPECT_EQ(settings.shown, 1);
    EXPECT_EQ(settings.returned, settings.shown);
    EXPECT_EQ(OpenDocuments(), before);
    ExpectEndedAsExitEnds();
}

// Raises the signal once a menu is shown (wx tells of it as it maps the
// menu); counts the menus that showed and those that hid again.
class WhenMenuShown : public wxEventFilter {
  public:
    WhenMenuShown() { wxEvtHandler::AddFilter(this); }
    ~WhenMenuShown() override { wxEvtHandler::RemoveFilter(this); }
    int shown = 0;
    int hidden = 0;

    int FilterEvent(wxEvent& event) override {
        if (event.GetEventType() == wxEVT_MENU_OPEN && shown++ == 0) {
            wxTheApp->CallAfter([] { raise(SIGTERM); });
        } else if (event.GetEventType() == wxEVT_MENU_CLOSE) {
            ++hidden;
        }
        return Event_Skip;
    }
};

// A click of the mouse at a point of the window, as the user's hand makes it.
void ClickAt(wxWindow& window, const wxPoint& point, int button) {
    window.Raise();
    PumpEvents();
    wxUIActionSimulator hand;
    hand.MouseMove(window.ClientToScreen(point));
    PumpEvents();
    hand.MouseClick(button);
}

// A right-click on a MAC address of a new packet list opens the address's
// context menu, which runs in a loop of its own: the signal ends the menu,
// then the program.
TEST(EndingSignal, WithTheContextMenuOfAnAddressOpen) {
    const size_t before = OpenDocuments();
    WhenModal<omSettingsDlg>([](omSettingsDlg& dialog) { PressButton(dialog, wxID_OK); });
    SendCommand(TestApp().GetMainFrame(), kCmdFileNewPacketList);
    PumpEvents();
    ASSERT_EQ(OpenDocuments(), before + 1);
    auto* frame = dynamic_cast<CPacketListFrame*>(TestApp()
                                                      .GetMainFrame()
                                                      ->GetDocumentManager()
                                                      ->GetDocumentsVector()
                                                      .back()
                                                      ->GetFirstView()
                                                      ->GetFrame());
    ASSERT_NE(frame, nullptr);
    CPacketGrid* grid = frame->ListView()->Grid();
    ASSERT_TRUE(WaitFor([&] { return grid->GetNumberRows() > 0; }));
    int mac = -1;
    for (int col = 0; col < grid->GetNumberCols() && mac < 0; ++col) {
        if (grid->GetColLabelValue(col).StartsWith("MAC")) mac = col;
    }
    ASSERT_GE(mac, 0) << "a MAC address column";
    grid->MakeCellVisible(0, mac);
    PumpEvents();

    WhenMenuShown menus;
    const wxRect cell = grid->CellToRect(0, mac);
    ClickAt(*grid->GetGridWindow(), grid->CalcScrolledPosition(cell.GetPosition()) + wxPoint(4, 4),
            wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(WaitFor([&] { return menus.shown > 0 && menus.hidden >= menus.shown; }))
        << menus.shown << " shown, " << menus.hidden << " hidden";
    ExpectEndedAsExitEnds();
}

// A menu dropped from the menu bar runs in the main loop: the signal ends it
// as it ends a context menu.
TEST(EndingSignal, WithAMenuOfTheMenuBarOpen) {
    WhenMenuShown menus;
    wxMenuBar* bar = TestApp().GetMainFrame()->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    ClickAt(*bar, wxPoint(12, bar->GetSize().y / 2), wxMOUSE_BTN_LEFT);
    ASSERT_TRUE(WaitFor([&] { return menus.shown > 0 && menus.hidden >= menus.shown; }))
        << menus.shown << " shown, " << menus.hidden << " hidden";
    ExpectEndedAsExitEnds();
}

// The check tree of the Protocol Type Filter page, in the settings dialog of
// File > New Packet List: a right-click on the tree opens its menu over the
// dialog. The signal ends the menu, then the dialog, then the program.
TEST(EndingSignal, WithTheMenuOfTheProtocolGroupTreeOpenOverItsDialog) {
    const size_t before = OpenDocuments();
    WhenMenuShown menus;
    WhenShown<omSettingsDlg> settings([&menus](omSettingsDlg& dialog) {
        auto* page =
            dynamic_cast<CDlgTypeFilter*>(ActivateSettingsPage(dialog, CDlgTypeFilter::kKey));
        if (!page) {
            ADD_FAILURE() << "no Protocol Type Filter page";
            dialog.EndModal(wxID_CANCEL);
            return;
        }
        ClickAt(*page->GetTree(), wxPoint(20, 10), wxMOUSE_BTN_RIGHT);
        // A click that opened no menu raises no signal: the dialog would stay.
        if (!WaitFor([&menus] { return menus.shown > 0; })) {
            ADD_FAILURE() << "the right-click opened no menu";
            dialog.EndModal(wxID_CANCEL);
        }
    });
    SendCommand(TestApp().GetMainFrame(), kCmdFileNewPacketList);
    EXPECT_EQ(settings.shown, 1);
    EXPECT_EQ(settings.returned, settings.shown);
    EXPECT_GT(menus.shown, 0);
    EXPECT_GE(menus.hidden, menus.shown);
    EXPECT_EQ(OpenDocuments(), before);
    ExpectEndedAsExitEnds();
}

}  // namespace
