// Dialogs as a user sees them on a small screen: the IPv6 address filter
// page with long names fits a 1280x800 screen with every address whole, its
// lists show rows enough and cut names whole on hover, and the dialog keeps
// its size for the next page; the settings dialog of every
// File > New command keeps one size and place from page to page; File > Open opens
// inside the screen, filtered to packet lists; the customize dialog shows
// its names whole; the question whether to replace a file of a long name
// fits the screen.

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/mdi.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "addressdb/addr_database.h"
#include "addressdb/gui/dlg_address_filter.h"
#include "capture/gui/doc_prompt.h"
#include "foundation/ui/gui/gtk_call.h"
#include "foundation/ui/gui/list_cut_text_tip.h"
#include "shell/gui/customize_pages.h"
#include "shell/gui/main_frame.h"
#include "shell/gui/vexa_customize_manager.h"
#include "tests/program/dialog_answers.h"
#include "tests/program/program_test_app.h"
#include "tests/program/user_steps.h"

namespace {

// Texts of column `col` of `list` that its width cuts.
std::vector<std::string> CutTexts(wxListCtrl& list, int col) {
    std::vector<std::string> cut;
    wxClientDC dc(&list);
    dc.SetFont(list.GetFont());
    for (long item = 0; item < list.GetItemCount(); ++item) {
        const wxString text = list.GetItemText(item, col);
        if (dc.GetTextExtent(text).x >= list.GetColumnWidth(col)) cut.push_back(text.utf8_string());
    }
    return cut;
}

void Click(wxWindow* button) {
    ASSERT_NE(button, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}

}  // namespace

TEST(DialogFit, TheIpv6FilterPageWithLongNamesFitsASmallScreenWithEveryAddressWhole) {
    // Long names, given to the longest addresses IPv6 writes.
    for (uint8_t host = 1; host <= 4; ++host) {
        const std::array<uint8_t, 16> address{0x20, 0x01, 0x0D, 0xB8, 0xAA, 0xAA, 0xBB, 0xBB,
                                              0xCC, 0xCC, 0xDD, 0xDD, 0xEE, 0xEE, 0xFF, host};
        CAddrInfo* info = TestApp().GetAddrDatabase().FindOrAddIp6Addr(address);
        ASSERT_NE(info, nullptr);
        info->SetUserName("Branch office gateway of the northern warehouse, rack " +
                          std::to_string(host));
    }
    wxSize needed;
    wxSize onTheFilterPage;
    wxSize backAtFirstPage;
    std::vector<std::string> cut;
    bool plusInSight = false;
    WhenModal<omSettingsDlg>([&](omSettingsDlg& dialog) {
        PumpEvents();
        CDlgAddressFilter* page = ShowAddressFilterPage(dialog, "ip6flt");
        if (!page) {
            PressButton(dialog, wxID_CANCEL);
            return;
        }
        // The first two addresses to the destination list (a double click
        // each), the next two to the source list.
        wxListCtrl* addresses = page->GetAddressList();
        DoubleClickAddresses(*addresses, {0, 1});
        for (long item = 0; item < addresses->GetItemCount(); ++item) {
            addresses->SetItemState(item, item >= 2 ? wxLIST_STATE_SELECTED : 0,
                                    wxLIST_STATE_SELECTED);
        }
        Click(page->GetWindow()->FindWindow(CDlgAddressFilter::kToSourceId));
        PumpEvents();
        needed = dialog.ClientToWindowSize(dialog.GetSizer()->GetMinSize());
        const struct {
            wxListCtrl* list;
            int rawColumn;
            const char* name;
        } lists[] = {{addresses, 2, "addresses"},
                     {page->GetDestList(), 1, "destination"},
                     {page->GetSourceList(), 1, "source"}};
        for (const auto& l : lists) {
            EXPECT_GT(l.list->GetItemCount(), 0) << l.name;
            for (const std::string& text : CutTexts(*l.list, l.rawColumn)) {
                cut.push_back(std::string(l.name) + ": " + text);
            }
        }
        // The lists use the dialog's room: rows enough to choose from.
        EXPECT_GE(addresses->GetCountPerPage(), 8);
        EXPECT_GE(page->GetDestList()->GetCountPerPage(), 5);
        EXPECT_GE(page->GetSourceList()->GetCountPerPage(), 5);
        // A name its column cuts shows whole where the pointer rests on it.
        wxListCtrl& dest = *page->GetDestList();
        const wxString whole = dest.GetItemText(0, 0);
        EXPECT_EQ(ListCutText(dest, 0, 0), whole) << "the long name is cut";
        wxRect cell;
        ASSERT_TRUE(dest.GetSubItemRect(0, 0, cell));
        wxUIActionSimulator hand;
        hand.MouseMove(dest.ClientToScreen(cell.GetPosition() + wxPoint(10, cell.height / 2)));
        wxString tip;
        EXPECT_TRUE(WaitFor([&] {
            for (wxWindow* child : dest.GetChildren()) {
                if (!child->GetToolTipText().empty()) tip = child->GetToolTipText();
            }
            return !tip.empty();
        }));
        EXPECT_EQ(tip, whole);
        // The "+" of the address edit, inside the part of the page in sight.
        wxWindow* plus = page->GetWindow()->FindWindow(1032);
        const wxRect shown = dialog.GetPageParent()->GetScreenRect();
        plusInSight = plus && shown.Contains(plus->GetScreenRect());
        SaveScreenshot(&dialog, "dialog_fit_ip6_filter_page.png");
        onTheFilterPage = dialog.GetSize();
        // A page that needs less: the dialog keeps its size, and its
        // buttons their place.
        dialog.GetManager().ActivatePage(0, 0);
        PumpEvents();
        backAtFirstPage = dialog.GetSize();
        PressButton(dialog, wxID_CANCEL);
    });
    SendCommand(TestApp().GetMainFrame(), appcmd::kCmdFileNewPacketList);
    PumpEvents();
    EXPECT_LE(needed.x, kSmallScreenWidth);
    EXPECT_TRUE(cut.empty()) << ::testing::PrintToString(cut);
    EXPECT_TRUE(plusInSight);
    EXPECT_EQ(backAtFirstPage, onTheFilterPage);
    EXPECT_EQ(ExitProgram(), 0);
}

// An address of the longest kind typed on an empty IPv6 Address Filter page
// and added with "+" shows whole.
TEST(DialogFit, AnIpv6AddressTypedOnTheFilterPageShowsWhole) {
    std::vector<std::string> cut;
    WhenModal<omSettingsDlg>([&](omSettingsDlg& dialog) {
        PumpEvents();
        if (CDlgAddressFilter* page = ShowAddressFilterPage(dialog, "ip6flt")) {
            page->GetAddressEdit()->SetValue("2001:DB8:AAAA:BBBB:CCCC:DDDD:EEEE:FFFF");
            EXPECT_GE(page->AddTypedAddress(), 0);
            PumpEvents();
            cut = CutTexts(*page->GetAddressList(), 2);
        }
        PressButton(dialog, wxID_CANCEL);
    });
    SendCommand(TestApp().GetMainFrame(), appcmd::kCmdFileNewPacketList);
    PumpEvents();
    EXPECT_TRUE(cut.empty()) << ::testing::PrintToString(cut);
    EXPECT_EQ(ExitProgram(), 0);
}

// Every page of every File > New command's settings dialog, stepped through
// as a user does: the dialog opens at the size its largest page needs,
// inside the screen, and keeps it, so that OK stays under the pointer; every
// page fits it without scrolling.
TEST(DialogFit, EveryNewDocumentsSettingsDialogKeepsItsSizeFromPageToPage) {
    const wxRect screen = wxDisplay(0u).GetClientArea();
    const std::pair<int, const char*> commands[] = {
        {appcmd::kCmdFileNewPacketList, "packet_list"},
        {appcmd::kCmdFileNewStatistics, "statistics"},
        {appcmd::kCmdFileNewLoadOverTime, "load_over_time"},
        {appcmd::kCmdFileNewReport, "report"},
        {appcmd::kCmdFileNewScheduledCollector, "collector"}};
    for (const auto& [command, name] : commands) {
        SCOPED_TRACE(name);
        std::vector<std::string> moved;
        std::vector<std::string> tooSmall;
        wxRect opened;
        WhenModal<omSettingsDlg>([&](omSettingsDlg& dialog) {
            PumpEvents();
            opened = dialog.GetScreenRect();
            wxWindow* ok = dialog.FindWindow(wxID_OK);
            const wxPoint okAt = ok->GetScreenPosition();
            omSettingsManager& manager = dialog.GetManager();
            const auto groups = manager.GetBar();
            for (size_t g = 0; g < groups.size(); ++g) {
                for (size_t i = 0; i < groups[g].pages.size(); ++i) {
                    manager.ActivatePage(static_cast<int>(g), static_cast<int>(i));
                    PumpEvents();
                    const std::string title = groups[g].pages[i]->GetTitle();
                    if (dialog.GetScreenRect() != opened || ok->GetScreenPosition() != okAt) {
                        moved.push_back(title);
                    }
                    auto* page = dynamic_cast<omSettingsWxPage*>(groups[g].pages[i]);
                    if (!page || !page->GetWindow()) continue;
                    const wxSize best = page->GetWindow()->GetBestSize();
                    const wxSize area = dialog.GetPageParent()->GetClientSize();
                    if (best.x > area.x || best.y > area.y) tooSmall.push_back(title);
                }
            }
            SaveScreenshot(&dialog, std::string("dialog_fit_new_") + name + ".png");
            PressButton(dialog, wxID_CANCEL);
        });
        SendCommand(TestApp().GetMainFrame(), command);
        PumpEvents();
        EXPECT_TRUE(screen.Contains(opened))
            << opened.x << "," << opened.y << " " << opened.width << "x" << opened.height;
        EXPECT_TRUE(moved.empty()) << ::testing::PrintToString(moved);
        EXPECT_TRUE(tooSmall.empty()) << ::testing::PrintToString(tooSmall);
    }
    EXPECT_EQ(ExitProgram(), 0);
}

// The place and size of a dialog GTK draws, as GTK has it.
wxRect GtkWindowRect(wxDialog& dialog) {
    using Get = void (*)(void* window, int* a, int* b);
    static const auto position = GtkCall<Get>("gtk_window_get_position");
    static const auto size = GtkCall<Get>("gtk_window_get_size");
    wxRect rect;
    if (!position || !size || !dialog.GetHandle()) return rect;
    position(dialog.GetHandle(), &rect.x, &rect.y);
    size(dialog.GetHandle(), &rect.width, &rect.height);
    return rect;
}

// A picture of the whole screen, dialogs GTK draws itself included.
void SaveWholeScreen(const std::string& shot) {
    const wxRect screen = wxDisplay(0u).GetGeometry();
    wxBitmap picture(screen.width, screen.height);
    {
        wxScreenDC from;
        wxMemoryDC into(picture);
        into.Blit(0, 0, screen.width, screen.height, &from, 0, 0);
    }
    picture.ConvertToImage().SaveFile(TestOutputDir() + "/" + shot, wxBITMAP_TYPE_PNG);
}

// Once shown, a file dialog's place, its filters and a picture of the
// screen; then Cancel.
class FileDialogLook : public wxModalDialogHook {
  public:
    explicit FileDialogLook(std::string shot) : shot_(std::move(shot)) { Register(); }
    wxRect rect;
    wxString wildcard;

  protected:
    int Enter(wxDialog* dialog) override {
        auto* chooser = dynamic_cast<wxFileDialog*>(dialog);
        if (!chooser) return wxID_NONE;
        wxTheApp->CallAfter([this, chooser] {
            WaitFor([&] { return !GtkWindowRect(*chooser).IsEmpty(); });
            PumpEvents();
            rect = GtkWindowRect(*chooser);
            wildcard = chooser->GetWildcard();
            SaveWholeScreen(shot_);
            RespondAsGtk(*chooser, gtkresponse::kCancel);
        });
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}

  private:
    std::string shot_;
};

// File > Open opens inside the screen's work area, offering packet-list
// files first.
TEST(DialogFit, FileOpenOpensInsideTheScreen) {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    const wxRect area = wxDisplay(0u).GetClientArea();
    const struct {
        wxFrame* frame;
        int command;
        const char* shot;
    } cases[] = {{TestApp().GetMainFrame(), cmd::kFileOpen, "dialog_fit_file_open.png"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shot);
        FileDialogLook look(c.shot);
        SendCommand(c.frame, c.command);
        PumpEvents();
        EXPECT_FALSE(look.rect.IsEmpty());
        EXPECT_TRUE(area.Contains(look.rect)) << look.rect.x << "," << look.rect.y << " "
                                              << look.rect.width << "x" << look.rect.height;
        EXPECT_TRUE(look.wildcard.StartsWith("Ombrel Vexa Files (*.kpz)|*.kpz|")) << look.wildcard;
    }
    DocPromptOverride prompt([](const std::string&, long) { return wxNO; });
    EXPECT_EQ(ExitProgram(), 0);
}

// The customize dialog's commands page shows the longest category and
// every command of each category whole, the shortcut keys page every
// command with its category and key, and the page title its whole height
// in a colour that stands out from its bar.
TEST(DialogFit, CustomizeShowsItsNamesWhole) {
    CMainFrame* main = TestApp().GetMainFrame();
    SendCommand(main, appcmd::kCmdCustomize);
    PumpEvents();
    CVexaCustomizeManager* dialog = nullptr;
    for (wxWindow* window : wxTopLevelWindows) {
        if (auto* found = dynamic_cast<CVexaCustomizeManager*>(window)) dialog = found;
    }
    ASSERT_NE(dialog, nullptr);

    ASSERT_TRUE(dialog->ShowPage(CCustomizeCommandsPage::kPageId));
    PumpEvents();
    auto* title = dynamic_cast<wxStaticText*>(dialog->FindWindow(COXCustomizeManager::kTitleId));
    ASSERT_NE(title, nullptr);
    EXPECT_GE(title->GetSize().y, title->GetBestSize().y);
    const double text = title->GetForegroundColour().GetLuminance();
    const double bar = title->GetBackgroundColour().GetLuminance();
    EXPECT_GE((std::max(text, bar) + 0.05) / (std::min(text, bar) + 0.05), 3.0)
        << "the title's contrast with its bar";
    // A choice's best width fits its longest name.
    std::vector<std::string> cutChoices;
    for (wxWindow* control : dialog->GetActivePage()->GetWindow()->GetChildren()) {
        auto* choice = dynamic_cast<wxChoice*>(control);
        if (!choice) continue;
        choice->InvalidateBestSize();
        if (choice->GetBestSize().x > choice->GetSize().x) {
            cutChoices.push_back(choice->GetStringSelection().utf8_string());
        }
    }
    EXPECT_TRUE(cutChoices.empty()) << ::testing::PrintToString(cutChoices);
    // Every category in turn: each list's best width fits its longest entry.
    auto* page = dynamic_cast<CCustomizeCommandsPage*>(dialog->GetActivePage());
    ASSERT_NE(page, nullptr);
    std::vector<wxListBox*> lists;
    for (wxWindow* control : page->GetWindow()->GetChildren()) {
        if (auto* list = dynamic_cast<wxListBox*>(control)) lists.push_back(list);
    }
    ASSERT_EQ(lists.size(), 2u) << "the commands of a category and the buttons of a toolbar";
    std::vector<std::string> cutCommands;
    for (int category = 0;; ++category) {
        page->SelectCategory(category);
        if (lists[0]->IsEmpty()) break;  // past the last category
        for (wxListBox* list : lists) {
            list->InvalidateBestSize();
            if (list->GetBestSize().x > list->GetSize().x) {
                cutCommands.push_back(list->GetString(0).utf8_string());
            }
        }
    }
    EXPECT_TRUE(cutCommands.empty()) << ::testing::PrintToString(cutCommands);
    page->SelectCategory(0);
    SaveScreenshot(dialog, "dialog_fit_customize_commands.png");

    // The shortcut keys page: every command, category and key whole, every
    // column in sight, the dialog inside the screen.
    ClickBarEntry(*dialog, "Shortcut Keys");
    PumpEvents();
    wxListCtrl* keys = nullptr;
    for (wxWindow* control : dialog->GetActivePage()->GetWindow()->GetChildren()) {
        if (auto* list = dynamic_cast<wxListCtrl*>(control)) keys = list;
    }
    ASSERT_NE(keys, nullptr);
    int columns = 0;
    for (int col = 0; col < keys->GetColumnCount(); ++col) {
        EXPECT_TRUE(CutTexts(*keys, col).empty())
            << "column " << col << ": " << ::testing::PrintToString(CutTexts(*keys, col));
        columns += keys->GetColumnWidth(col);
    }
    EXPECT_LE(columns, keys->GetClientSize().x) << "a column out of sight";
    EXPECT_TRUE(wxDisplay(0u).GetClientArea().Contains(dialog->GetScreenRect()));

    dialog->OnOK();
    DocPromptOverride prompt([](const std::string&, long) { return wxNO; });
    EXPECT_EQ(ExitProgram(), 0);
}

// The question whether to replace a file whose name is 240 characters long:
// drawn inside the 1280-pixel screen with the name broken into lines, its
// buttons in sight. No shows the chooser again, which is cancelled.
class LongNameReplaceLook : public wxModalDialogHook {
  public:
    explicit LongNameReplaceLook(wxString path) : path_(std::move(path)) { Register(); }
    wxRect rect;
    wxString message;
    int choosers = 0;

  protected:
    int Enter(wxDialog* dialog) override {
        if (depth_++ > 0) return wxID_NONE;
        if (auto* question = dynamic_cast<wxMessageDialog*>(dialog)) {
            message = question->GetMessage();
            wxTheApp->CallAfter([this, question] {
                WaitFor([&] { return GtkWindowRect(*question).width > 1; });
                PumpEvents();
                rect = GtkWindowRect(*question);
                SaveWholeScreen("dialog_fit_replace_long_name.png");
                RespondAsGtk(*question, kGtkResponseNo);
            });
            return wxID_NONE;
        }
        auto* chooser = dynamic_cast<wxFileDialog*>(dialog);
        if (!chooser) return wxID_NONE;
        if (++choosers > 1) {
            --depth_;
            return wxID_CANCEL;
        }
        wxTheApp->CallAfter([this, chooser] {
            WaitFor([&] { return chooser->IsShown(); });
            chooser->SetPath(path_);
            PumpEvents();
            RespondAsGtk(*chooser, gtkresponse::kAccept);
        });
        return wxID_NONE;
    }
    void Exit(wxDialog*) override { --depth_; }

  private:
    static constexpr int kGtkResponseNo = -9;
    int depth_ = 0;
    wxString path_;
};

TEST(DialogFit, TheReplaceQuestionOfALongNameFitsTheScreen) {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    CPacketListFrame* list = OpenSavedList(ReplayedCapture(), "replace.kpz");
    ASSERT_NE(list, nullptr);
    const std::string name = std::string(236, 'n') + ".kpz";
    const std::string path = TestHome() + "/out/" + name;
    RunTool(std::string(VEXA_DUMP_TOOL) + " --save '" + path + "' '" + ReplayedCapture() + "'");
    {
        LongNameReplaceLook look(wxString::FromUTF8(path));
        SendCommand(list, cmd::kFileSaveAs);
        PumpEvents();
        EXPECT_EQ(look.choosers, 2) << "No shows the chooser again";
        const wxRect screen = wxDisplay(0u).GetGeometry();
        EXPECT_EQ(screen.width, kSmallScreenWidth);
        EXPECT_GT(look.rect.width, 1);
        EXPECT_LE(look.rect.width, screen.width);
        EXPECT_TRUE(screen.Contains(look.rect)) << look.rect.x << "," << look.rect.y << " "
                                                << look.rect.width << "x" << look.rect.height;
        // The whole name is there, broken into lines.
        wxString joined = look.message;
        joined.Replace("\n", "");
        EXPECT_NE(joined.Find(wxString::FromUTF8(name)), wxNOT_FOUND);
        EXPECT_NE(look.message.Find("\n"), wxNOT_FOUND);
    }
    DocPromptOverride prompt([](const std::string&, long) { return wxNO; });
    EXPECT_EQ(ExitProgram(), 0);
}
