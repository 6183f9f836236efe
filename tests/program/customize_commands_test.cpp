// View > Customize as a user meets its Toolbars, Commands and Shortcut Keys
// pages: every menu of the program's windows is a category whose commands go
// on a toolbar and take a key that then acts in a packet list's window, and
// the keys a packet list's commands have are the page's; the text-labels box
// belongs to the toolbar selected above it and says so.

#include <gtest/gtest.h>
#include <wx/aui/auibar.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

#include "capture/gui/doc_prompt.h"
#include "resources/command_ids.h"
#include "shell/gui/customize_pages.h"
#include "shell/gui/main_frame.h"
#include "tests/program/program_test_app.h"
#include "tests/program/typed_keys.h"
#include "tests/program/user_steps.h"

namespace {

// The control of the active page that `wanted` picks, or null.
template <typename T, typename Pick>
T* PageControl(COXCustomizeManager& dialog, Pick wanted) {
    for (wxWindow* child : dialog.GetActivePage()->GetWindow()->GetChildren()) {
        if (auto* control = dynamic_cast<T*>(child); control && wanted(*control)) return control;
    }
    return nullptr;
}

// The page's list or choice that holds `entry`.
template <typename T>
T* ControlHolding(COXCustomizeManager& dialog, const wxString& entry) {
    return PageControl<T>(dialog, [&](T& c) { return c.FindString(entry) != wxNOT_FOUND; });
}

// Picks `entry` as a click on it does, with the event the click sends.
template <typename T>
bool Pick(T& control, const wxString& entry, wxEventType type) {
    const int index = control.FindString(entry);
    if (index == wxNOT_FOUND) return false;
    control.SetSelection(index);
    wxCommandEvent picked(type, control.GetId());
    picked.SetInt(index);
    picked.SetEventObject(&control);
    control.GetEventHandler()->ProcessEvent(picked);
    PumpEvents();
    return true;
}

// A click on the page's button labelled `label` (without its mnemonic).
bool ClickPageButton(COXCustomizeManager& dialog, const wxString& label) {
    wxButton* button =
        PageControl<wxButton>(dialog, [&](wxButton& b) { return b.GetLabelText() == label; });
    if (!button) return false;
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
    PumpEvents();
    return true;
}

std::vector<std::string> MenuTitles(const wxMenuBar& bar) {
    std::vector<std::string> titles;
    for (size_t m = 0; m < bar.GetMenuCount(); ++m) {
        titles.push_back(bar.GetMenuLabelText(m).utf8_string());
    }
    return titles;
}

std::vector<std::string> Entries(const wxItemContainer& control) {
    std::vector<std::string> entries;
    for (unsigned i = 0; i < control.GetCount(); ++i) {
        entries.push_back(control.GetString(i).utf8_string());
    }
    return entries;
}

wxAuiToolBar* MainToolbar(const wxString& name) {
    for (wxWindow* child : TestApp().GetMainFrame()->GetChildren()) {
        auto* bar = dynamic_cast<wxAuiToolBar*>(child);
        if (bar && bar->GetName() == name) return bar;
    }
    return nullptr;
}

// The label of the command's item in the window's menus.
wxString MenuLabel(wxFrame& frame, int command) {
    const wxMenuItem* item = frame.GetMenuBar()->FindItem(cmd::WxIdFromCommand(command));
    return item ? item->GetItemLabel() : wxString();
}

// Counts the settings dialogs the program opens and cancels each at once.
class SettingsDialogsOpened : public wxModalDialogHook {
  public:
    SettingsDialogsOpened() { Register(); }
    ~SettingsDialogsOpened() override { Unregister(); }
    int count = 0;

  protected:
    int Enter(wxDialog* dialog) override {
        if (!dynamic_cast<omSettingsDlg*>(dialog)) return wxID_NONE;
        ++count;
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

// Message boxes answered with `reply`; their texts are recorded.
class MessageBoxAnswers : public wxModalDialogHook {
  public:
    explicit MessageBoxAnswers(int reply) : reply_(reply) { Register(); }
    ~MessageBoxAnswers() override { Unregister(); }
    std::vector<std::string> questions;

  protected:
    int Enter(wxDialog* dialog) override {
        auto* box = dynamic_cast<wxMessageDialog*>(dialog);
        if (!box) return wxID_NONE;
        questions.push_back(box->GetMessage().utf8_string());
        return reply_;
    }
    void Exit(wxDialog*) override {}

  private:
    int reply_;
};

// Whatever the program writes to its log while it lives.
class RecordedLog : public wxLog {
  public:
    RecordedLog() : previous_(wxLog::SetActiveTarget(this)) {}
    ~RecordedLog() override { wxLog::SetActiveTarget(previous_); }
    std::vector<std::string> lines;

  protected:
    void DoLogTextAtLevel(wxLogLevel, const wxString& text) override {
        lines.push_back(text.utf8_string());
    }

  private:
    wxLog* previous_;
};

}  // namespace

// On the Shortcut Keys page: a key typed before a command is chosen says to
// choose one first; a key another command has is named with that
// command under the box and moves only when the user says Yes; a text that
// is no shortcut says why beside a greyed Assign; typing a key letter by
// letter writes nothing to the log.
TEST(CustomizeShortcutKeys, ATakenKeyIsNamedAndMovesOnlyWhenTheUserSaysSo) {
    CVexaCustomizeManager* dialog = OpenCustomize();
    ASSERT_NE(dialog, nullptr);
    ClickBarEntry(*dialog, "Shortcut Keys");
    auto* page = dynamic_cast<CCustomizeShortkeysPage*>(dialog->GetActivePage());
    ASSERT_NE(page, nullptr);
    wxListCtrl* keys = PageControl<wxListCtrl>(*dialog, [](wxListCtrl&) { return true; });
    ASSERT_NE(keys, nullptr);
    wxTextCtrl& key = *page->GetKeyEdit();
    wxStaticText& note = *page->GetKeyNote();
    wxButton* assign =
        PageControl<wxButton>(*dialog, [](wxButton& b) { return b.GetLabelText() == "Assign"; });
    ASSERT_NE(assign, nullptr);
    const long holder = keys->FindItem(-1, "New Packet List");
    ASSERT_NE(holder, -1);
    ASSERT_EQ(keys->GetItemText(holder, 2), "Ctrl+N");
    long row = -1;
    for (long r = 0; r < keys->GetItemCount() && row < 0; ++r) {
        if (keys->GetItemText(r, 2).empty()) row = r;
    }
    ASSERT_NE(row, -1) << "a command without a key";
    const wxString command = keys->GetItemText(row, 0);

    // The row the list rings is the chosen one, when it rings one.
    keys->SetFocus();
    PumpEvents();
    const long ringed = keys->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
    if (ringed >= 0) {
        EXPECT_EQ(keys->GetItemState(ringed, wxLIST_STATE_SELECTED), wxLIST_STATE_SELECTED);
    }
    // A free key typed while no command is chosen (a Ctrl+click took the
    // choice back): Assign stays greyed and the note says why.
    for (long r = 0; r < keys->GetItemCount(); ++r) keys->SetItemState(r, 0, wxLIST_STATE_SELECTED);
    PumpEvents();
    key.SetValue("Ctrl+Shift+E");
    dialog->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_FALSE(assign->IsEnabled());
    EXPECT_EQ(note.GetLabel(), "Choose a command in the list first, then type its key.");
    SaveScreenshot(dialog, "customize_shortcut_no_command.png");

    keys->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    PumpEvents();
    EXPECT_EQ(note.GetLabel(), "");

    {
        RecordedLog log;
        const std::string typed = "Ctrl+Shift+E";
        for (size_t n = 1; n <= typed.size(); ++n) {
            key.SetValue(typed.substr(0, n));
            dialog->UpdateWindowUI(wxUPDATE_UI_RECURSE);
        }
        EXPECT_TRUE(assign->IsEnabled());
        EXPECT_TRUE(log.lines.empty()) << ::testing::PrintToString(log.lines);
    }

    // A letter alone is no shortcut, and the page says why.
    key.SetValue("x");
    dialog->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_FALSE(assign->IsEnabled());
    EXPECT_TRUE(note.IsShown());
    EXPECT_EQ(note.GetLabel(), "A key without Ctrl or Alt must be a function key (F1-F24).");
    EXPECT_GT(note.GetSize().x, 0);

    // Ctrl+N is New Packet List's: the note names it, and No keeps it there.
    key.SetValue("ctrl+n");
    dialog->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_EQ(note.GetLabel(), "Ctrl+N is assigned to New Packet List.");
    SaveScreenshot(dialog, "customize_shortcut_key_taken.png");
    {
        MessageBoxAnswers no(wxID_NO);
        ASSERT_TRUE(ClickPageButton(*dialog, "Assign"));
        ASSERT_EQ(no.questions.size(), 1u);
        EXPECT_EQ(no.questions[0], "Ctrl+N is assigned to New Packet List.\nAssign it to " +
                                       command.utf8_string() + " instead?");
    }
    EXPECT_EQ(keys->GetItemText(holder, 2), "Ctrl+N");
    EXPECT_EQ(keys->GetItemText(row, 2), "");
    {
        MessageBoxAnswers yes(wxID_YES);
        ASSERT_TRUE(ClickPageButton(*dialog, "Assign"));
        EXPECT_EQ(yes.questions.size(), 1u);
    }
    EXPECT_EQ(keys->GetItemText(holder, 2), "");
    EXPECT_EQ(keys->GetItemText(row, 2), "Ctrl+N");
    EXPECT_EQ(note.GetLabel(), "") << "the key is now the selected command's";

    // A key of the command's own, or a free one, is assigned without a question.
    {
        MessageBoxAnswers none(wxID_NO);
        key.SetValue("Ctrl+Shift+E");
        ASSERT_TRUE(ClickPageButton(*dialog, "Assign"));
        EXPECT_TRUE(none.questions.empty());
    }
    EXPECT_EQ(keys->GetItemText(row, 2), "Ctrl+Shift+E");

    ASSERT_TRUE(PressButton(*dialog, wxID_OK));
    DocPromptOverride prompt([](const std::string&, long) { return wxNO; });
    EXPECT_EQ(ExitProgram(), 0);
}

TEST(CustomizeCommands, EveryMenuIsACategoryWhoseCommandsGoOnAToolbarAndTakeAKey) {
    CPacketListFrame* list = NewPacketList();
    ASSERT_NE(list, nullptr);
    const std::vector<std::string> menus = MenuTitles(*list->GetMenuBar());
    ASSERT_GE(menus.size(), 7u) << ::testing::PrintToString(menus);
    const bool blackAndWhite = list->BlackAndWhite();

    CVexaCustomizeManager* dialog = OpenCustomize();
    ASSERT_NE(dialog, nullptr);
    ClickBarEntry(*dialog, "Commands");
    wxChoice* categories = ControlHolding<wxChoice>(*dialog, "File");
    ASSERT_NE(categories, nullptr);
    EXPECT_EQ(Entries(*categories), menus) << "the categories are the menus of a packet list";

    // Each document menu offers its own commands.
    const struct {
        const char* category;
        const char* command;
    } offered[] = {{"Edit", "Copy"},
                   {"Capture", "Empty Buffer"},
                   {"Packet List", "B/W Output"},
                   {"Window", "New Window"}};
    for (const auto& o : offered) {
        SCOPED_TRACE(o.category);
        ASSERT_TRUE(Pick(*categories, o.category, wxEVT_CHOICE));
        EXPECT_NE(ControlHolding<wxListBox>(*dialog, o.command), nullptr);
    }

    // B/W Output onto the Standard toolbar, behind its last button.
    ASSERT_TRUE(Pick(*categories, "Packet List", wxEVT_CHOICE));
    wxChoice* toolbars = ControlHolding<wxChoice>(*dialog, "Standard");
    ASSERT_NE(toolbars, nullptr);
    ASSERT_TRUE(Pick(*toolbars, "Standard", wxEVT_CHOICE));
    wxListBox* commands = ControlHolding<wxListBox>(*dialog, "B/W Output");
    ASSERT_NE(commands, nullptr);
    ASSERT_TRUE(Pick(*commands, "B/W Output", wxEVT_LISTBOX));
    ASSERT_TRUE(ClickPageButton(*dialog, "Add >"));
    ASSERT_TRUE(PressButton(*dialog, COXCustomizeManager::kApplyId));
    wxAuiToolBar* standard = MainToolbar("Standard");
    ASSERT_NE(standard, nullptr);
    EXPECT_NE(standard->FindTool(cmd::WxIdFromCommand(plcmd::kBlackAndWhite)), nullptr);

    // A key of the user's for B/W Output.
    ClickBarEntry(*dialog, "Shortcut Keys");
    wxListCtrl* keys = PageControl<wxListCtrl>(*dialog, [](wxListCtrl&) { return true; });
    ASSERT_NE(keys, nullptr);
    const long row = keys->FindItem(-1, "B/W Output");
    ASSERT_NE(row, -1) << "B/W Output is offered a key";
    EXPECT_EQ(keys->GetItemText(row, 1), "Packet List");
    const long copy = keys->FindItem(-1, "Copy");
    ASSERT_NE(copy, -1);
    EXPECT_EQ(keys->GetItemText(copy, 2), "Ctrl+C") << "the key Copy has in a packet list";
    keys->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    PumpEvents();
    wxTextCtrl* key = PageControl<wxTextCtrl>(*dialog, [](wxTextCtrl&) { return true; });
    ASSERT_NE(key, nullptr);
    wxButton* assign =
        PageControl<wxButton>(*dialog, [](wxButton& b) { return b.GetLabelText() == "Assign"; });
    ASSERT_NE(assign, nullptr);
    key->SetValue("no key");
    dialog->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_FALSE(assign->IsEnabled()) << "a text that is no key";
    // Typed, then Return: the key is assigned and the dialog stays.
    key->SetValue("Ctrl+Shift+B");
    dialog->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_TRUE(assign->IsEnabled());
    wxCommandEvent enter(wxEVT_TEXT_ENTER, key->GetId());
    enter.SetEventObject(key);
    key->GetEventHandler()->ProcessEvent(enter);
    PumpEvents();
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_EQ(keys->GetItemText(row, 2), "Ctrl+Shift+B");
    ASSERT_TRUE(PressButton(*dialog, wxID_OK));
    PumpEvents();

    // The list's menu shows the key, and its other keys stay.
    EXPECT_TRUE(MenuLabel(*list, plcmd::kBlackAndWhite).EndsWith("\tCtrl+Shift+B"))
        << MenuLabel(*list, plcmd::kBlackAndWhite);
    EXPECT_TRUE(MenuLabel(*list, cmd::kEditCopy).EndsWith("\tCtrl+C"))
        << MenuLabel(*list, cmd::kEditCopy);

    // The toolbar button and the key act on the list.
    wxCommandEvent tool(wxEVT_TOOL, cmd::WxIdFromCommand(plcmd::kBlackAndWhite));
    tool.SetEventObject(standard);
    standard->GetEventHandler()->ProcessEvent(tool);
    PumpEvents();
    EXPECT_NE(list->BlackAndWhite(), blackAndWhite) << "the toolbar button";
    list->ListView()->Grid()->SetFocus();
    PumpEvents();
    ASSERT_TRUE(TypeAhead(*TestApp().GetMainFrame(), {{"Control_L", "Shift_L", "b"}}));
    EXPECT_TRUE(WaitFor([&] { return list->BlackAndWhite() == blackAndWhite; })) << "the key";

    // A key the list's menu shows acts as well: F10 opens its view filter.
    SettingsDialogsOpened filters;
    ASSERT_TRUE(TypeAhead(*TestApp().GetMainFrame(), {{"F10"}}));
    EXPECT_TRUE(WaitFor([&] { return filters.count > 0; })) << "F10";

    DocPromptOverride prompt([](const std::string&, long) { return wxNO; });
    EXPECT_EQ(ExitProgram(), 0);
}

TEST(CustomizeToolbars, TheTextLabelsBoxIsTheSelectedToolbarsAndActsOnItAlone) {
    CVexaCustomizeManager* dialog = OpenCustomize();
    ASSERT_NE(dialog, nullptr);
    ClickBarEntry(*dialog, "Toolbars");
    auto* page = dynamic_cast<CCustomizeToolbarsPage*>(dialog->GetActivePage());
    ASSERT_NE(page, nullptr);
    wxCheckListBox& bars = *page->GetList();
    wxCheckBox& labels = *page->GetTextBox();
    const auto shows = [](const wxString& name) {
        wxAuiToolBar* bar = MainToolbar(name);
        return bar && bar->HasFlag(wxAUI_TB_TEXT);
    };

    EXPECT_EQ(bars.GetStringSelection(), "Standard");
    EXPECT_TRUE(labels.GetLabelText().Contains("Standard")) << labels.GetLabelText();
    EXPECT_FALSE(labels.GetValue());

    // Text labels for the Packet List toolbar only.
    ASSERT_TRUE(Pick(bars, "Packet List", wxEVT_LISTBOX));
    EXPECT_TRUE(labels.GetLabelText().Contains("Packet List")) << labels.GetLabelText();
    EXPECT_GE(labels.GetSize().x, labels.GetBestSize().x) << "the box's label whole";
    labels.SetValue(true);
    wxCommandEvent ticked(wxEVT_CHECKBOX, labels.GetId());
    ticked.SetInt(1);
    ticked.SetEventObject(&labels);
    labels.GetEventHandler()->ProcessEvent(ticked);
    ASSERT_TRUE(PressButton(*dialog, COXCustomizeManager::kApplyId));
    PumpEvents();
    EXPECT_TRUE(shows("Packet List"));
    EXPECT_FALSE(shows("Standard"));
    SaveScreenshot(dialog, "customize_toolbars_labels.png");

    // The box follows the selection, both ways.
    ASSERT_TRUE(Pick(bars, "Standard", wxEVT_LISTBOX));
    EXPECT_FALSE(labels.GetValue());
    EXPECT_TRUE(labels.GetLabelText().Contains("Standard")) << labels.GetLabelText();
    ASSERT_TRUE(Pick(bars, "Packet List", wxEVT_LISTBOX));
    EXPECT_TRUE(labels.GetValue());

    ASSERT_TRUE(PressButton(*dialog, wxID_OK));
    DocPromptOverride prompt([](const std::string&, long) { return wxNO; });
    EXPECT_EQ(ExitProgram(), 0);
}
