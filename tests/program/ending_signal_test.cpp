// A signal that asks the program to end while a modal dialog is open: the
// dialog ends as Cancel ends it (the innermost first when one dialog opened
// another), only then does the main window close as File > Exit closes it,
// and the loop ends with status 0. Each case is a program run of its own;
// the sanitizers watch that nothing is freed twice or freed off the stack.

#include <gtest/gtest.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include <signal.h>

#include <filesystem>
#include <functional>
#include <string>

#include "shell/gui/about_dlg.h"
#include "shell/gui/main_frame_menu.h"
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
        for (int i = 0; adapters && i < adapters->GetItemCount(); ++i) adapters->CheckItem(i, false);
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

}  // namespace
