#pragma once

// The application of the end-to-end tests and what the tests drive it with.

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "capture/gui/dlg_select_packet_sources.h"
#include "foundation/ui/gui/settings_manager_dlg.h"
#include "resources/command_ids.h"
#include "shell/gui/vexa_app.h"
#include "tests/gui_test_runner.h"
#include "tests/menu_command.h"

// The smaller screen users run the program on; the suites DialogFit and
// SmallScreenFirstStart run on one of this size, the suite
// LargeScreenFirstStart on the larger screen users have.
inline constexpr int kSmallScreenWidth = 1280;
inline constexpr const char* kSmallScreen = "1280x800x24";
inline constexpr const char* kLargeScreen = "1600x1000x24";
inline constexpr const char* kWideScreen = "1920x1080x24";

// The width and height of a screen named "WIDTHxHEIGHTxDEPTH".
inline wxSize ScreenSize(const char* screen) {
    int width = 0;
    int height = 0;
    std::sscanf(screen, "%dx%d", &width, &height);
    return {width, height};
}

// The screen of a suite's display; null for the display's usual screen.
inline const char* SuiteScreen(const std::string& suite) {
    if (suite == "DialogFit" || suite == "SmallScreenFirstStart") return kSmallScreen;
    if (suite == "LargeScreenFirstStart") return kLargeScreen;
    if (suite == "SmallScreenSelection" || suite == "RingDrops") return kSmallScreen;
    if (suite == "WideScreenSelection") return kWideScreen;
    return nullptr;
}

// The capture file the program replays as its one adapter.
inline std::string ReplayedCapture() {
    return std::string(VEXA_CAPTURES_DIR) + "/" + "ISAKMP_sa_setup.pcap";
}

// The second adapter of the tests of the suites ProgramTwoSources,
// SmallScreenFirstStart and LargeScreenFirstStart: plain DNS on port 53 and
// multicast DNS on port 5353, over IPv4 and IPv6.
inline std::string SecondReplayedCapture() {
    return std::string(VEXA_SOURCE_DIR) + "/tests/stats/data/dns_and_mdns.pcap";
}

// The tests of the suite PacedReplay replay that file at its recorded pace
// (a fifth of a second) under this name.
inline constexpr const char* kLongReplayName = "key-exchange-between-branch-office-gateways.pcap";

// The files the suite DockNames replays, each under its name: ordinary file
// names, two that differ only at their end, and one of 59 characters.
inline std::vector<std::pair<std::string, std::string>> DockNamesReplays() {
    return {
        {"office_lan_monday.pcap", ReplayedCapture()},
        {"office_lan_tuesday.pcap", SecondReplayedCapture()},
        {"icmpv6_mld_reports.pcap", ReplayedCapture()},
        {"key-exchange-between-branch-office-gateways-and-the-hq.pcap", ReplayedCapture()},
        {"key-exchange-between-branch-office-gateways-and-the-hq-2.pcap", SecondReplayedCapture()}};
}

// The veth pair the suite LiveLink captures on, in a network namespace of
// the test program's own: the program's adapter and its peer. False from
// LiveLinkReady when the namespace could not be made.
inline constexpr const char* kLiveLinkAdapter = "vxdock1";
inline constexpr const char* kLiveLinkPeer = "vxdock0";
bool& LiveLinkReady();

// Whether `shown` is `whole` shortened with an ellipsis ("..." or its one
// character) that keeps both its ends.
inline bool ShortenedFrom(const wxString& shown, const wxString& whole) {
    for (const wxString& ellipsis : {wxString("..."), wxString::FromUTF8("\u2026")}) {
        const int at = shown.Find(ellipsis);
        if (at == wxNOT_FOUND) continue;
        const wxString head = shown.Left(at);
        const wxString tail = shown.Mid(at + ellipsis.length());
        return !head.empty() && !tail.empty() && whole.StartsWith(head) && whole.EndsWith(tail);
    }
    return false;
}

// The program's application object; only what it would tell the user in a
// message box is recorded (and printed) instead, since nobody would answer.
class ProgramTestApp : public CVexaApp {
  public:
    std::vector<std::string> messages;

  protected:
    void ShowMessage(const std::string& text, bool error) override {
        std::fprintf(stderr, "message: %s\n", text.c_str());
        messages.push_back(text);
    }
};

inline ProgramTestApp& TestApp() { return *static_cast<ProgramTestApp*>(wxTheApp); }

std::string& TestHome();
// Why the suite FullDiskStart has no full disk to start on; empty when it has.
std::string& FullDiskWhyNot();

// Asks for the program to start again once this run has ended with every
// test passed: `test` ("Suite.Name") then runs as that start, in this run's
// user folders as the program left them. StartedAgain tells a test that it
// runs as such a start.
void StartAgainAfterExit(const std::string& test);
bool StartedAgain();

// Makes the page `key` of the settings dialog its current page, as a click
// on its bar entry does (the page is drawn once events are pumped); the
// page, or null when the dialog has no such page.
inline omSettingsPage* ActivateSettingsPage(omSettingsDlg& dialog, std::string_view key) {
    omSettingsManager& manager = dialog.GetManager();
    omSettingsPage* page = manager.FindPageByKey(key);
    const auto position = page ? manager.GetBarPosition(*page) : std::nullopt;
    if (!position) return nullptr;
    manager.ActivatePage(SettingsBarGroup(*position), SettingsBarItem(*position));
    return page;
}

// Shows the Packet Sources page of a capture document's settings dialog, as
// a click on its entry does; the page's list of adapters, or null.
inline wxListCtrl* ShowPacketSourcesPage(omSettingsDlg& dialog) {
    auto* page = static_cast<CDlgSelectPacketSources*>(
        ActivateSettingsPage(dialog, CDlgSelectPacketSources::kKey));
    return page ? page->GetList() : nullptr;
}

// The modal dialog of class T that is open, or null.
template <typename T>
T* OpenModalDialog() {
    for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<T*>(window);
        if (dialog && dialog->IsModal()) return dialog;
    }
    return nullptr;
}

// Once a modal dialog of class T is open, `act` handles it (as the user
// would: a button is pressed). Set up before the command that opens it: the
// dialog's own event loop runs the wait.
template <typename T>
void WhenModal(std::function<void(T&)> act) {
    wxTheApp->CallAfter([act] {
        T* dialog = nullptr;
        if (WaitFor([&] { return (dialog = OpenModalDialog<T>()) != nullptr; })) {
            act(*dialog);
        } else {
            ADD_FAILURE() << "no modal dialog opened";
        }
    });
}

// Presses a dialog's button as a click does. A dialog without the button
// fails the test (false) and is cancelled, so that the test goes on.
inline bool PressButton(wxDialog& dialog, int id) {
    wxWindow* button = dialog.FindWindow(id);
    if (!button) {
        ADD_FAILURE() << "the dialog has no button " << id;
        dialog.EndModal(wxID_CANCEL);
        return false;
    }
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
    return true;
}
