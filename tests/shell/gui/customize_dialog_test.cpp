/*
 * Drives the customize dialog (CVexaCustomizeManager) against FakeFrame, whose registry lives in a
 * fresh temporary folder, and RecordingFonts, which records every font call and view hint as text.
 * Each fixture test creates the folder and frame, and opens the dialog through the static Open,
 * which keeps the dialog pointer in dialog_. PumpEvents runs pending window events after each
 * step. Teardown destroys the dialog and pumps events before it frees the frame and deletes the
 * folder. A last test feeds ApplyFontSettings into real grid font caches through CAppFontTarget.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/radiobox.h>
#include <wx/treectrl.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ui/gui/grid_font_cache_wx.h"
#include "foundation/values/registry_key.h"
#include "platform/fonts/installed_fonts.h"
#include "platform/registry_store.h"
#include "resources/view_hints.h"
#include "shell/app_registry.h"
#include "shell/customize_frame.h"
#include "shell/font_settings.h"
#include "shell/gui/app_fonts_settings.h"
#include "shell/gui/customize_fonts_page.h"
#include "shell/gui/customize_pages.h"
#include "shell/gui/vexa_customize_manager.h"
#include "tests/gui_test_runner.h"

namespace {

namespace fs = std::filesystem;

// Records each font call as a "face/size[/system]" string so tests can compare plain text; each
// setter reports whether the value changed, as the settings code expects.
class RecordingFonts : public IF_FontSettingsTarget {
  public:
    // Always appends, and returns false only when the new entry equals the one before it; two
    // identical calls in a row return true, then false.
    bool SetDumpFonts(const std::string& dump, const std::string& hex, int points) override {
        dumpFonts.push_back(dump + "/" + hex + "/" + std::to_string(points));
        return dumpFonts.size() < 2 || dumpFonts.back() != dumpFonts[dumpFonts.size() - 2];
    }
    bool SetPacketListFont(const std::string& face, int points, bool system) override {
        return Change(list, face + "/" + std::to_string(points) + (system ? "/system" : ""));
    }
    bool SetStatisticsFont(const std::string& face, int points, bool system) override {
        return Change(stats, face + "/" + std::to_string(points) + (system ? "/system" : ""));
    }
    void BroadcastHint(int hint) override { hints.push_back(hint); }

    // Stores next and reports whether it differs; list and stats start empty, so the first
    // non-empty value always counts as a change.
    static bool Change(std::string& font, const std::string& next) {
        const bool changed = font != next;
        font = next;
        return changed;
    }

    std::vector<std::string> dumpFonts;
    std::string list;
    std::string stats;
    std::vector<int> hints;
};

// A main frame as the customize dialog sees it, over a registry of its own.
class FakeFrame : public IF_CustomizeFrame {
  public:
    // store is declared before profiles and settings, so it is built first and both can use it;
    // settings is created at AppRegistryBasePath() plus "\\Settings" under the store's root.
    explicit FakeFrame(const fs::path& folder)
        : store(folder / "registry"), profiles(store, AppRegistryBasePath()) {
        settings.Create(store.Root(), AppRegistryBasePath() + "\\Settings");
    }
    // Three commands, two under "File" and one under "Capture"; their ids reappear in keys and
    // bars, so the pages can match them.
    std::vector<CCustomizeCommand> GetCustomizeCommands() const override {
        return {{57600, "File", "New", "New packet list"},
                {57601, "File", "Open...", "Open a file"},
                {32812, "Capture", "Auto Start", "Start on open"}};
    }
    std::vector<CShortcutKey> GetShortcutKeys() const override { return keys; }
    void SetShortcutKeys(const std::vector<CShortcutKey>& k) override { keys = k; }
    CTabbedMdiState GetTabbedMdi() const override { return tabs; }
    void SetTabbedMdi(const CTabbedMdiState& t) override { tabs = t; }
    std::vector<CToolbarLayout> GetToolbars() const override { return bars; }
    void SetToolbars(const std::vector<CToolbarLayout>& b) override { bars = b; }
    CCustomizeProfiles& GetCustomizeProfiles() override { return profiles; }
    CRegistryKey& GetSettingsKey() override { return settings; }
    IF_FontSettingsTarget& GetFontTarget() override { return fonts; }

    platform::RegistryStore store;
    CCustomizeProfiles profiles;
    CRegistryKey settings;
    RecordingFonts fonts;
    // New starts with Ctrl+N, which the shortcut test later moves to Open.
    std::vector<CShortcutKey> keys = {{57600, "Ctrl+N"}};
    CTabbedMdiState tabs;
    // Bar 1 holds New, a 0 entry the tests treat as a separator, and Open; bar 2 holds only the
    // Capture command.
    std::vector<CToolbarLayout> bars = {{1, "Standard", true, false, {57600, 0, 57601}},
                                        {2, "Capture", true, false, {32812}}};
};

class CustomizeDialogTest : public testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the trailing XXXXXX in place, so it needs the writable buffer
        // dir.data() gives; if it fails, the ASSERT ends SetUp before a frame exists.
        std::string dir = (fs::temp_directory_path() / "vexa-customize-XXXXXX").string();
        ASSERT_NE(mkdtemp(dir.data()), nullptr);
        folder_ = dir;
        frame_ = std::make_unique<FakeFrame>(folder_);
    }
    void TearDown() override {
        // wx defers the deletion of a destroyed top-level window; pumping events lets that finish
        // before the frame the dialog was opened on is freed.
        if (dialog_) dialog_->Destroy();
        PumpEvents();
        frame_.reset();
        fs::remove_all(folder_);
    }

    // Open receives dialog_ by reference, sets it to the shown dialog and resets it when the
    // dialog closes; the events are pumped before the dialog is returned.
    CVexaCustomizeManager& Open(int pageId) {
        CVexaCustomizeManager::Open(nullptr, *frame_, pageId, dialog_);
        PumpEvents();
        return *dialog_;
    }
    template <typename Page>
    Page& PageOf() {
        return *dynamic_cast<Page*>(dialog_->FindPage(Page::kPageId));
    }

    fs::path folder_;
    std::unique_ptr<FakeFrame> frame_;
    CVexaCustomizeManager* dialog_ = nullptr;
};

TEST_F(CustomizeDialogTest, ShowsItsFivePagesAndTheAskedOneAndKeepsItsMinimumSize) {
    CVexaCustomizeManager& dialog = Open(CCustomizeFontsPage::kPageId);
    // All five pages sit in one group in this order, and the asked-for Fonts page is the active
    // one.
    ASSERT_EQ(dialog.GetGroups().size(), 1u);
    std::vector<std::string> titles;
    for (COXCustomizePage* page : dialog.GetGroups()[0].pages) titles.push_back(page->GetTitle());
    EXPECT_EQ(titles, (std::vector<std::string>{"Tabbed MDI", "Toolbars", "Commands",
                                                "Shortcut Keys", "Fonts"}));
    EXPECT_EQ(dialog.GetActivePage()->GetPageId(), 20);
    EXPECT_EQ(dialog.GetTitleText(), "Fonts");
    EXPECT_EQ(dialog.GetHelpTopicFile(), "customize.txt");

    // A request for 300 by 200 must still leave at least 520 by 450.
    dialog.SetSize(300, 200);
    PumpEvents();
    EXPECT_GE(dialog.GetSize().GetWidth(), 520);
    EXPECT_GE(dialog.GetSize().GetHeight(), 450);

    // Showing it again brings the same dialog to another page.
    CVexaCustomizeManager* again =
        CVexaCustomizeManager::Open(nullptr, *frame_, CCustomizeShortkeysPage::kPageId, dialog_);
    EXPECT_EQ(again, &dialog);
    EXPECT_EQ(dialog.GetTitleText(), "Shortcut Keys");

    // Closing destroys it and the frame forgets it.
    dialog.OnCancel();
    PumpEvents();
    EXPECT_EQ(dialog_, nullptr);
}

TEST_F(CustomizeDialogTest, FontSizesOutOfRangeKeepTheDialogOpenOnTheFontsPage) {
    Open(CCustomizeFontsPage::kPageId);
    auto& fonts = PageOf<CCustomizeFontsPage>();
    std::vector<std::string> messages;
    fonts.SetMessageSink([&](const std::string& m) { messages.push_back(m); });
    auto* dumpSize = dynamic_cast<wxComboBox*>(fonts.GetWindow()->FindWindow(1081));
    ASSERT_NE(dumpSize, nullptr);
    // With no "DFSize" stored, the dump size shows the default of 10.
    EXPECT_EQ(dumpSize->GetValue(), "10");  // "DFSize" absent

    struct Case {
        const char* size;
        bool accepted;
    };
    // Accepted sizes are 5 to 50 inclusive; 4, 51 and the non-number "ten" are each refused with
    // exactly one message. The last accepted value, 50, is what gets stored.
    for (const Case& c : {Case{"4", false}, Case{"51", false}, Case{"ten", false}, Case{"5", true},
                          Case{"50", true}}) {
        SCOPED_TRACE(c.size);
        messages.clear();
        dumpSize->SetValue(c.size);
        EXPECT_EQ(fonts.ApplyChanges(), c.accepted);
        EXPECT_EQ(messages.size(), c.accepted ? 0u : 1u);
    }
    EXPECT_EQ(ReadRegInt(frame_->settings, "DFSize", 0), 50);

    // OK with a bad size: the page refuses, the dialog stays with it.
    dialog_->ShowPage(CCustomizeTabbedMdiPage::kPageId);
    dumpSize->SetValue("51");
    dialog_->OnOK();
    PumpEvents();
    ASSERT_NE(dialog_, nullptr);
    EXPECT_EQ(dialog_->GetActivePage()->GetPageId(), 20);
    // With a valid size, OK closes the dialog and stores 12.
    dumpSize->SetValue("12");
    dialog_->OnOK();
    PumpEvents();
    EXPECT_EQ(dialog_, nullptr);
    EXPECT_EQ(ReadRegInt(frame_->settings, "DFSize", 0), 12);
}

TEST_F(CustomizeDialogTest, SystemFontBoxDisablesTheListFontAndOnlyGridFontsSendHints) {
    Open(CCustomizeFontsPage::kPageId);
    auto& fonts = PageOf<CCustomizeFontsPage>();
    wxWindow* panel = fonts.GetWindow();
    auto* system = dynamic_cast<wxCheckBox*>(panel->FindWindow(1076));
    ASSERT_NE(system, nullptr);
    // The first apply fills the caches; clearing hints afterwards means only later changes are
    // counted.
    ASSERT_TRUE(fonts.ApplyChanges());  // the first apply sets the caches
    frame_->fonts.hints.clear();

    // Another face than the one in use, whichever fixed fonts this machine has.
    auto* hex = dynamic_cast<wxComboBox*>(panel->FindWindow(1079));
    ASSERT_GT(hex->GetCount(), 1u);
    // Picks index 1 when 0 is selected, otherwise 0, so the face always differs from the current
    // one.
    const int other = hex->GetSelection() == 0 ? 1 : 0;
    hex->SetSelection(other);
    ASSERT_TRUE(fonts.ApplyChanges());
    EXPECT_EQ(frame_->fonts.hints, std::vector<int>{viewhint::kDecodeFontChanged});
    EXPECT_EQ(ReadRegString(frame_->settings, "HFont", ""), hex->GetString(other).utf8_string());

    system->SetValue(true);
    // wxCheckBox::SetValue sends no event, so a click event is sent by hand to run the page's
    // handler.
    wxCommandEvent click(wxEVT_CHECKBOX, system->GetId());
    click.SetEventObject(system);
    system->ProcessWindowEvent(click);
    EXPECT_FALSE(panel->FindWindow(1077)->IsEnabled());
    EXPECT_FALSE(panel->FindWindow(1080)->IsEnabled());
    EXPECT_TRUE(panel->FindWindow(1087)->IsEnabled());
    // The second apply adds only the packet-list hint, stores "LSysFont" as true and passes
    // system=true, so the recorded list text contains "/system".
    ASSERT_TRUE(fonts.ApplyChanges());
    EXPECT_EQ(frame_->fonts.hints,
              (std::vector<int>{viewhint::kDecodeFontChanged, viewhint::kPacketListFontChanged}));
    EXPECT_TRUE(ReadRegBool(frame_->settings, "LSysFont", false));
    EXPECT_NE(frame_->fonts.list.find("/system"), std::string::npos);

    // Vertical fonts are never offered.
    for (unsigned i = 0; i < hex->GetCount(); ++i) EXPECT_FALSE(hex->GetString(i).StartsWith("@"));
}

TEST_F(CustomizeDialogTest, PagesHandTheirEditsToTheFrameOnOkAndNothingOnCancel) {
    Open(CCustomizeShortkeysPage::kPageId);
    auto& keys = PageOf<CCustomizeShortkeysPage>();
    // Not keys, or keys a user types and moves with in every window.
    for (const char* refused : {"Nonsense+Key", "x", "Shift+X", "5", "Space", "Delete", "Left"})
        EXPECT_FALSE(keys.AssignKey(57601, refused)) << refused;
    for (const char* taken : {"F5", "Shift+F6", "Alt+X", "Ctrl+Delete"})
        EXPECT_EQ(NormaliseAccelerator(taken).empty(), false) << taken;
    // Lower case is normalised to "Ctrl+N"; the edited keys then hold only the pairing with Open,
    // so New has lost the key.
    ASSERT_TRUE(keys.AssignKey(57601, "ctrl+n"));  // taken from "New"
    EXPECT_EQ(keys.GetEditedKeys(), (std::vector<CShortcutKey>{{57601, "Ctrl+N"}}));

    dialog_->ShowPage(CCustomizeCommandsPage::kPageId);
    auto& commands = PageOf<CCustomizeCommandsPage>();
    // On the Capture bar {32812}, adding New gives {32812, 57600}; a second add is refused, and
    // moving index 1 back by one gives {57600, 32812}.
    commands.SelectToolbar(1);
    commands.SelectCategory(0);                    // File: New, Open...
    EXPECT_TRUE(commands.AddSelectedCommand(0));   // New
    EXPECT_FALSE(commands.AddSelectedCommand(0));  // not twice
    commands.MoveButton(1, -1);
    EXPECT_EQ(commands.GetEditedBars()[1].buttons, (std::vector<int>{57600, 32812}));

    dialog_->ShowPage(CCustomizeTabbedMdiPage::kPageId);
    auto& tabs = PageOf<CCustomizeTabbedMdiPage>();
    tabs.GetPlacement()->SetSelection(0);

    // Cancel: the frame keeps everything.
    const std::vector<CShortcutKey> keysBefore = frame_->keys;
    // Cancel hands nothing over, so the frame's keys and Capture bar are as before.
    dialog_->OnCancel();
    PumpEvents();
    EXPECT_EQ(frame_->keys, keysBefore);
    EXPECT_EQ(frame_->bars[1].buttons, std::vector<int>{32812});

    // OK: every page that was shown applies.
    Open(CCustomizeCommandsPage::kPageId);
    PageOf<CCustomizeCommandsPage>().SelectToolbar(0);
    PageOf<CCustomizeCommandsPage>().RemoveButton(1);  // the separator
    dialog_->ShowPage(CCustomizeTabbedMdiPage::kPageId);
    // Bottom (index 1) shows again because the cancelled selection was never applied.
    EXPECT_EQ(PageOf<CCustomizeTabbedMdiPage>().GetPlacement()->GetSelection(), 1) << "Bottom";
    PageOf<CCustomizeTabbedMdiPage>().GetPlacement()->SetSelection(0);
    dialog_->OnOK();
    PumpEvents();
    EXPECT_EQ(frame_->bars[0].buttons, (std::vector<int>{57600, 57601}));
    // Top; what the page does not show stays as it was.
    EXPECT_EQ(frame_->tabs.style, CTabbedMdiState().style & ~kTabStyleBottom);
    EXPECT_TRUE(frame_->tabs.enabled);

    // The frame's close saves the profiles; the next start reads them back.
    ASSERT_TRUE(SaveCustomizeState(*frame_));
    frame_->keys.clear();
    frame_->tabs = CTabbedMdiState();
    LoadCustomizeState(*frame_);
    EXPECT_EQ(frame_->keys, (std::vector<CShortcutKey>{{57600, "Ctrl+N"}}));
    EXPECT_FALSE(frame_->tabs.style & kTabStyleBottom);
    EXPECT_EQ(LoadToolbarState(*frame_)[0].buttons, (std::vector<int>{57600, 57601}));
}

}  // namespace

namespace {

// Calls ApplyFontSettings with real grid caches and a hint callback: the first apply changes both
// the list and stats fonts and sends two hints, and an identical second apply sends none.
TEST(AppFontSettings, FontsReachTheGridCachesAndHintsOnlyFollowChanges) {
    CGridFontCache list;
    CGridFontCache stats;
    std::vector<int> hints;
    CAppFontTarget target(list, stats, [&](int hint) { hints.push_back(hint); });
    CFontSettings fonts;
    fonts.listFace = "Liberation Sans";
    fonts.listSize = 9;
    fonts.statsSystemFont = true;
    fonts.hexFace.clear();
    // Passing the unopened key means nothing is stored, so only the caches and target show the
    // result.
    CRegistryKey none;  // a key that is not open: writes are lost, reads give defaults
    ASSERT_TRUE(ApplyFontSettings(none, fonts, target));
    EXPECT_EQ(hints, (std::vector<int>{12, 13}));
    EXPECT_EQ(list.GetPointSize(), 9);
    EXPECT_FALSE(list.UsesSystemFont());
    EXPECT_TRUE(stats.UsesSystemFont());
    // An empty hex face leaves the target's current face in place.
    EXPECT_EQ(target.GetHexFace(), "Courier New");  // an empty face keeps the current one

    hints.clear();
    ASSERT_TRUE(ApplyFontSettings(none, fonts, target));
    EXPECT_TRUE(hints.empty());

    // Nothing stored: the default face, which this system lacks, is drawn
    // with its sans at a readable size.
    LoadPacketListFont(none, list);
    EXPECT_EQ(list.GetFaceName(), platform::GenericFontFamily(platform::FontKind::kSans));
    EXPECT_EQ(list.GetPointSize(), platform::kMinSubstitutePoints);
}

}  // namespace
