/*
 * Drives omSettingsDlg over an omSettingsManager holding two TextPage pages. Each page is a single
 * text field kept under "text" in its settings directory. The fixture registers the library types
 * and both pages. Open makes both pages visible, sets the input tree and shows the dialog
 * modeless. It also points the dialog's file chooser at chosen_ and its message sink at messages_.
 * Buttons and keys are sent as events straight to the dialog's handler. The tests then check the
 * manager's current page, its working tree and the pages' windows.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/ui/gui/settings_manager_dlg.h"
#include "foundation/ui/gui/settings_page_bar_ctrl.h"
#include "foundation/ui/gui/settings_page_wx.h"
#include "foundation/ui/settings_file.h"
#include "foundation/ui/settings_manager.h"
#include "foundation/values/library_types.h"
#include "foundation/values/type_registry.h"
#include "tests/cancelled_file_choosers.h"
#include "tests/foundation/ui/gui/gui_test_app.h"

namespace fs = std::filesystem;

namespace {

// A page with one text field, kept under "text" in its settings.
class TextPage : public omSettingsWxPage {
  public:
    // The two pages share every arc but the last, idArc, so their identifiers differ. The template
    // id is 0 unless given.
    TextPage(std::string key, std::string group, uint32_t idArc, int templateId = 0)
        : omSettingsWxPage(templateId), key_(std::move(key)), group_(std::move(group)) {
        const uint32_t arcs[] = {1, 3, 6, 1, 4, 1, 32473, 9, idArc};
        Identifier().SetArcs(arcs);
    }

    std::string GetKey() const override { return key_; }
    std::string GetGroupName() const override { return group_; }
    std::string GetTitle() const override { return "Page " + key_; }
    bool SupportsSaveLoad() const override { return true; }
    // The field starts from the page's settings directory, falling back to "" when "text" is
    // absent. ApplyChanges writes it back.
    void OnInitPage() override { field_->SetValue(SettingsDir().GetString("text", "")); }
    bool ApplyChanges() override {
        SettingsDir().SetString("text", field_->GetValue().utf8_string());
        return true;
    }
    // Page files go through the directory passed in, not the page's own settings. The int argument
    // is ignored.
    void SaveToDir(omDir& dir, int) override {
        dir.SetString("text", field_->GetValue().utf8_string());
    }
    void LoadFromDir(const omDir& dir, int) override {
        field_->SetValue(dir.GetString("text", ""));
    }

    wxTextCtrl* Field() const { return field_; }

  protected:
    // field_ is created only here, so Field() is null until the page has its window.
    void CreateControls(wxPanel& panel) override {
        field_ = new wxTextCtrl(&panel, wxID_ANY);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(field_, 0, wxEXPAND | wxALL, 4);
        panel.SetSizer(sizer);
    }

  private:
    std::string key_;
    std::string group_;
    wxTextCtrl* field_ = nullptr;
};

// The event goes straight to the window's handler with no real button behind it, so the id alone
// picks the action.
void Click(wxWindow* window, int id) {
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
}

// A key as the dialog's key hook gets it.
void TypeKey(wxWindow* dialog, int key, bool control = false) {
    // The key code is set on the char-hook event directly, as the dialog's hook reads it.
    wxKeyEvent typed(wxEVT_CHAR_HOOK);
    typed.m_keyCode = key;
    typed.SetControlDown(control);
    dialog->GetEventHandler()->ProcessEvent(typed);
}

class SettingsDialog : public testing::Test {
  protected:
    void SetUp() override {
        omRegisterLibraryTypes(omTypeRegistry::Shared());
        ASSERT_TRUE(omTypeRegistry::Shared().Build());
        // The process id in the directory name keeps parallel test runs apart. TearDown removes
        // the directory with everything in it.
        dir_ = fs::temp_directory_path() / ("settings_gui_" + std::to_string(getpid()));
        fs::create_directories(dir_);
        ASSERT_TRUE(manager_.RegisterPage(one_));
        ASSERT_TRUE(manager_.RegisterPage(two_));
    }
    void TearDown() override { fs::remove_all(dir_); }

    omSettingsDlg* Open(const omDir& input) {
        EXPECT_TRUE(manager_.AddVisiblePage("one"));
        EXPECT_TRUE(manager_.AddVisiblePage("two"));
        manager_.SetInputTree(input);
        omSettingsDlg* dialog = omSettingsDlg::ShowModeless(manager_, nullptr);
        // The chooser ignores its arguments and returns whatever chosen_ holds at the time of the
        // click.
        dialog->SetFileChooser([this](bool, std::string_view) { return chosen_; });
        dialog->SetMessageSink([this](uint32_t id) { messages_.push_back(id); });
        // Open pumps events once, so the dialog has handled its showing before a test acts. The
        // early-key test avoids Open for exactly this reason.
        PumpEvents();
        return dialog;
    }

    fs::path dir_;
    std::optional<fs::path> chosen_;
    std::vector<uint32_t> messages_;
    TextPage one_{"one", "Common", 1};
    TextPage two_{"two", "Filters", 2, 23620};
    // Declared after the pages, manager_ is destroyed before them.
    omSettingsManager manager_;
};

TEST_F(SettingsDialog, SwitchPagesSaveAndLoadAPage) {
    omDir input;
    input.GetOrCreateSubDir("one").SetString("text", "hello");
    omSettingsDlg* dialog = Open(input);

    // Both groups in the bar, the first page shown with the input's text.
    omSettingsPageBarCtrl* bar = dialog->GetPageBar();
    wxTreeItemIdValue cookie;
    // The bar's top-level items are the groups, in registration order; each page is a child of its
    // group.
    const wxTreeItemId common = bar->GetFirstChild(bar->GetRootItem(), cookie);
    const wxTreeItemId filters = bar->GetNextChild(bar->GetRootItem(), cookie);
    ASSERT_TRUE(filters.IsOk());
    EXPECT_EQ(bar->GetItemText(common), "Common");
    EXPECT_EQ(bar->GetItemText(filters), "Filters");
    EXPECT_EQ(manager_.GetCurrentPage(), &one_);
    EXPECT_EQ(dialog->GetCaption()->GetLabel(), "Page one");
    EXPECT_EQ(one_.Field()->GetValue(), "hello");
    EXPECT_TRUE(one_.GetWindow()->IsShown());
    ASSERT_TRUE(two_.HasWindow()) << "made at once, so that the dialog takes its size";
    EXPECT_FALSE(two_.GetWindow()->IsShown());

    // Choosing the other page in the bar switches to it.
    wxTreeItemIdValue inner;
    bar->SelectItem(bar->GetFirstChild(filters, inner));
    PumpEvents();
    ASSERT_EQ(manager_.GetCurrentPage(), &two_);
    EXPECT_EQ(dialog->GetCaption()->GetLabel(), "Page two");
    EXPECT_TRUE(two_.GetWindow()->IsShown());
    EXPECT_FALSE(one_.GetWindow()->IsShown());

    // Help opens the page's topic by its template id.
    TestApp().help.contexts.clear();
    Click(dialog, wxID_HELP);
    // The help context is 0x20000 plus page two's template id: 0x20000 + 23620 = 154692.
    EXPECT_EQ(TestApp().help.contexts, std::vector<uint32_t>{0x20000 + 23620});

    // Save Page writes the page's file; Load Page brings it back.
    two_.Field()->SetValue("kept");
    // Setting chosen_ once makes both Save Page and Load Page use this path.
    chosen_ = dir_ / "two.kpset";
    Click(dialog, omSettingsDlg::kSavePageId);
    ASSERT_TRUE(fs::exists(*chosen_));
    two_.Field()->SetValue("changed");
    Click(dialog, omSettingsDlg::kLoadPageId);
    EXPECT_EQ(two_.Field()->GetValue(), "kept");
    // Successful saving and loading report no message.
    EXPECT_TRUE(messages_.empty());

    // The file is no file of page one: it says so and leaves the page alone.
    ASSERT_TRUE(manager_.ActivatePage(0, 0));
    Click(dialog, omSettingsDlg::kLoadPageId);
    EXPECT_EQ(messages_, std::vector<uint32_t>{kMsgSettingsWrongType});
    EXPECT_EQ(one_.Field()->GetValue(), "hello");

    // OK applies the pages into the working tree and closes the dialog.
    Click(dialog, wxID_OK);
    PumpEvents();
    // After OK the manager is no longer initialised, has no view and the pages' windows are gone.
    // Only the working tree keeps the applied text.
    EXPECT_FALSE(manager_.IsInitialised());
    EXPECT_EQ(manager_.GetView(), nullptr);
    EXPECT_FALSE(one_.HasWindow());
    EXPECT_STREQ(manager_.GetWorkingTree().GetSubDir("two").GetString("text", ""), "kept");
}

TEST_F(SettingsDialog, EscapeCancelsAndCtrlTabStaysInItsGroup) {
    omSettingsDlg* dialog = Open(omDir());
    // Ctrl+Tab moves only among the pages of the current group, and page one is the only page in
    // Common.
    TypeKey(dialog, WXK_TAB, true);
    EXPECT_EQ(manager_.GetCurrentPage(), &one_);  // alone in its group

    one_.Field()->SetValue("typed");
    TypeKey(dialog, WXK_ESCAPE);
    PumpEvents();
    EXPECT_FALSE(manager_.IsInitialised());
    // The "none" fallback shows that Escape wrote no "text" for page one, although the field held
    // "typed".
    EXPECT_STREQ(manager_.GetWorkingTree().GetSubDir("one").GetString("text", "none"), "none");
}

// Save Page and Load Page ask for their file in choosers titled after them;
// a cancelled chooser writes and loads nothing.
TEST_F(SettingsDialog, PageFileChoosersAreTitledAfterTheirButtons) {
    omSettingsDlg* dialog = Open(omDir());
    // With no chooser set, the dialog uses its own file choosers. CancelledFileChoosers records
    // their titles and cancels them.
    dialog->SetFileChooser(nullptr);
    CancelledFileChoosers shown;
    one_.Field()->SetValue("kept");
    Click(dialog, omSettingsDlg::kSavePageId);
    Click(dialog, omSettingsDlg::kLoadPageId);
    EXPECT_EQ(shown.titles, (std::vector<std::string>{"Save Page", "Load Page"}));
    EXPECT_EQ(one_.Field()->GetValue(), "kept");
    EXPECT_TRUE(messages_.empty());
    // Escape closes the dialog so that it does not outlive the test.
    TypeKey(dialog, WXK_ESCAPE);
    PumpEvents();
}

// Keys handled between the show and the first drawing were typed before the
// dialog was on screen: Return and Escape leave it open. Once it has been
// drawn, Return presses OK.
TEST_F(SettingsDialog, ReturnAndEscapeTypedBeforeTheDialogShowsLeaveItOpen) {
    // Open is avoided here: only page one is visible, and no events are pumped after showing. The
    // keys below therefore arrive before the dialog is first drawn.
    ASSERT_TRUE(manager_.AddVisiblePage("one"));
    manager_.SetInputTree(omDir());
    omSettingsDlg* dialog = omSettingsDlg::ShowModeless(manager_, nullptr);
    one_.Field()->SetValue("typed");
    for (int key : {WXK_RETURN, WXK_NUMPAD_ENTER, WXK_ESCAPE}) {
        TypeKey(dialog, key);
        EXPECT_TRUE(manager_.IsInitialised()) << "key " << key;
    }
    // Once events have run, the dialog has been drawn, so Return now presses OK and applies
    // "typed".
    PumpEvents();
    ASSERT_TRUE(manager_.IsInitialised());
    TypeKey(dialog, WXK_RETURN);
    PumpEvents();
    EXPECT_FALSE(manager_.IsInitialised());
    EXPECT_STREQ(manager_.GetWorkingTree().GetSubDir("one").GetString("text", ""), "typed");
}

TEST_F(SettingsDialog, ApplySettingsFileUsesAHiddenDialog) {
    omDir set;
    set.GetOrCreateSubDir("two").SetString("text", "from file");
    const fs::path path = dir_ / "set.kpset";
    // WriteSettingsFile returns 0 on success.
    ASSERT_EQ(WriteSettingsFile(path, set, SettingsSetIdentifier()), 0);

    // The hidden dialog is set up before the pages are made visible. ApplySettingsFile then
    // applies the file through it and leaves no view behind.
    omSettingsDlg::UseForApplyingFiles(manager_, nullptr);
    ASSERT_TRUE(manager_.AddVisiblePage("one"));
    ASSERT_TRUE(manager_.AddVisiblePage("two"));
    EXPECT_TRUE(manager_.ApplySettingsFile(path));
    EXPECT_EQ(manager_.GetView(), nullptr);
    EXPECT_STREQ(manager_.GetWorkingTree().GetSubDir("two").GetString("text", ""), "from file");
}

}  // namespace
