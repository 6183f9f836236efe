// The running application's workspace: the main frame with the customize
// dialog, the fonts it starts with, the recent files of its File menu, help
// and the size classes. These tests run after the other windows' screenshots:
// under Xvfb the area a closed dialog covered keeps its pixels in screen
// captures.

#include <gtest/gtest.h>
#include <wx/aui/auibar.h>
#include <wx/aui/framemanager.h>
#include <wx/docview.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/statusbr.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "capture/gui/packet_sink_view.h"
#include "decode/dump_writer.h"
#include "foundation/ui/gui/grid_font_cache_wx.h"
#include "foundation/ui/gui/size_control_bar.h"
#include "foundation/ui/help_context.h"
#include "foundation/values/registry_key.h"
#include "foundation/values/size_class_table.h"
#include "platform/fonts/installed_fonts.h"
#include "platform/registry_store.h"
#include "resources/command_ids.h"
#include "shell/app_registry.h"
#include "shell/customize_profiles.h"
#include "shell/font_settings.h"
#include "shell/gui/customize_pages.h"
#include "shell/gui/main_frame.h"
#include "shell/gui/main_frame_menu.h"
#include "shell/gui/recent_files.h"
#include "shell/gui/vexa_customize_manager.h"
#include "shell/gui/vexa_help.h"
#include "stats/gui/packet_stat_doc.h"
#include "stats/gui/packet_stat_view.h"
#include "stats/gui/stat_grid.h"
#include "stats/stat_sink.h"
#include "tests/menu_command.h"
#include "tests/shell/gui/vexa_test_app.h"

namespace {

namespace fs = std::filesystem;
using namespace appcmd;

int WxId(int command) { return cmd::WxIdFromCommand(command); }

// Clicks a menu command of the main window.
void RunCommand(CMainFrame& frame, int command) {
    SendCommand(&frame, command);
    PumpEvents();
}

wxAuiToolBar* Toolbar(CMainFrame& frame, int id) {
    wxAuiPaneInfo& pane = frame.GetDockManager().GetPane(omSizeControlBar::PaneName(id));
    return pane.IsOk() ? dynamic_cast<wxAuiToolBar*>(pane.window) : nullptr;
}

// Shortcut keys in command order: profiles keep them by command.
std::vector<CShortcutKey> Sorted(std::vector<CShortcutKey> keys) {
    std::sort(keys.begin(), keys.end(),
              [](const CShortcutKey& a, const CShortcutKey& b) { return a.command < b.command; });
    return keys;
}

std::vector<std::string> MenuLabels(wxMenu& menu) {
    std::vector<std::string> labels;
    for (const wxMenuItem* item : menu.GetMenuItems()) {
        labels.push_back(item->IsSeparator() ? "-" : item->GetItemLabel().utf8_string());
    }
    return labels;
}

// What the app told the user from `from` on; those messages are taken away
// so that other tests count only their own.
std::vector<std::string> TakeMessages(size_t from) {
    std::vector<std::string>& all = TestApp().messages;
    std::vector<std::string> taken(all.begin() + static_cast<long>(from), all.end());
    all.resize(from);
    return taken;
}

TEST(AppCustomize, CommandOpensTheDialogWhoseChangesTakeEffectAreStoredAndReadBack) {
    CMainFrame* frame = TestApp().GetMainFrame();
    ASSERT_NE(frame, nullptr);
    const std::vector<CToolbarLayout> original = frame->GetToolbars();
    ASSERT_EQ(original.size(), 2u);
    ASSERT_EQ(original[0].buttons.front(), kCmdFileNewPacketList);
    wxAuiToolBar* standard = Toolbar(*frame, mainbar::kStandardToolbar);
    ASSERT_NE(standard, nullptr);
    EXPECT_NE(standard->FindTool(WxId(kCmdFileNewPacketList)), nullptr);

    RunCommand(*frame, kCmdCustomize);
    CVexaCustomizeManager* dialog = frame->GetCustomizeDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->IsShown());
    ASSERT_NE(dialog->GetActivePage(), nullptr);
    EXPECT_EQ(dialog->GetActivePage()->GetPageId(), CMainFrame::kCustomizeStartPage);
    RunCommand(*frame, kCmdCustomize);
    EXPECT_EQ(frame->GetCustomizeDialog(), dialog) << "one dialog, shown again";
    SaveScreenshot(dialog, "customize_dialog.png");
    // Its Help button: without the help book, a plain message.
    const size_t from = TestApp().messages.size();
    wxCommandEvent help(wxEVT_BUTTON, wxID_HELP);
    dialog->ProcessWindowEvent(help);
    EXPECT_EQ(TakeMessages(from).size(), 1u);

    // The commands page offers the frame's menu commands by menu.
    auto* commands = dynamic_cast<CCustomizeCommandsPage*>(dialog->GetActivePage());
    ASSERT_NE(commands, nullptr);
    const std::vector<CCustomizeCommand> offered = frame->GetCustomizeCommands();
    const auto open = std::find_if(offered.begin(), offered.end(), [](const CCustomizeCommand& c) {
        return c.id == cmd::kFileOpen;
    });
    ASSERT_NE(open, offered.end());
    EXPECT_EQ(open->category, "File");
    EXPECT_EQ(open->text, "Open...");
    commands->SelectToolbar(0);
    commands->RemoveButton(0);
    ASSERT_TRUE(dialog->ShowPage(CCustomizeShortkeysPage::kPageId));
    auto* keys = dynamic_cast<CCustomizeShortkeysPage*>(dialog->GetActivePage());
    ASSERT_NE(keys, nullptr);
    ASSERT_TRUE(keys->AssignKey(cmd::kFileOpen, "ctrl+shift+o"));
    dialog->OnOK();
    PumpEvents();
    wxTheApp->ProcessIdle();  // the closed dialog is deleted now
    PumpEvents();
    EXPECT_EQ(frame->GetCustomizeDialog(), nullptr);

    // In effect: the toolbar lost its button, the menu shows the new key.
    EXPECT_EQ(standard->FindTool(WxId(kCmdFileNewPacketList)), nullptr);
    EXPECT_NE(standard->FindTool(WxId(cmd::kFileOpen)), nullptr);
    wxMenuItem* openItem = frame->GetMenuBar()->FindItem(WxId(cmd::kFileOpen));
    ASSERT_NE(openItem, nullptr);
    EXPECT_TRUE(openItem->GetItemLabel().EndsWith("\tCtrl+Shift+O")) << openItem->GetItemLabel();

    // Stored when the frame's state is saved, and read back over the defaults.
    const wxRect where = frame->GetRect();
    platform::RegistryStore store(fs::path(TestHome()) / "customize.reg");
    CRegistryKey settings;
    ASSERT_TRUE(settings.Create(store.Root(), AppRegistryBasePath() + "\\Settings"));
    omDir root;
    frame->SaveState(root, settings, store, AppRegistryBasePath());
    const std::vector<CToolbarLayout> edited = frame->GetToolbars();
    const std::vector<CShortcutKey> editedKeys = Sorted(frame->GetShortcutKeys());
    CCustomizeProfiles profiles(store, AppRegistryBasePath());
    const auto storedKeys = profiles.LoadShortcutKeys();
    ASSERT_TRUE(storedKeys.has_value());
    EXPECT_EQ(Sorted(*storedKeys), editedKeys);

    frame->SetToolbars(original);
    frame->SetShortcutKeys(DefaultShortcutKeys());
    EXPECT_NE(standard->FindTool(WxId(kCmdFileNewPacketList)), nullptr);
    frame->LoadState(root, settings, store, AppRegistryBasePath());
    PumpEvents();
    EXPECT_EQ(frame->GetToolbars()[0].buttons, edited[0].buttons);
    EXPECT_EQ(standard->FindTool(WxId(kCmdFileNewPacketList)), nullptr);
    EXPECT_EQ(Sorted(frame->GetShortcutKeys()), editedKeys);

    // Keys stored before a packet list's commands had keys here: those
    // commands keep theirs, but for one a stored command took.
    ASSERT_TRUE(profiles.SaveShortcutKeys(
        {{kCmdFileNewPacketList, "Ctrl+N"}, {kCmdFileNewStatistics, "Ctrl+F"}}));
    frame->LoadState(root, settings, store, AppRegistryBasePath());
    const std::vector<CShortcutKey> loaded = frame->GetShortcutKeys();
    const auto keyOf = [&loaded](int command) {
        for (const CShortcutKey& key : loaded) {
            if (key.command == command) return key.accelerator;
        }
        return std::string();
    };
    EXPECT_EQ(keyOf(kCmdFileNewStatistics), "Ctrl+F");
    EXPECT_EQ(keyOf(plcmd::kFind), "") << "its key went to New Statistics";
    EXPECT_EQ(keyOf(cmd::kEditCopy), "Ctrl+C");
    EXPECT_EQ(keyOf(plcmd::kViewFilter), "F10");
    EXPECT_EQ(keyOf(cmd::kFileOpen), "") << "stored keys stay as they were";
    // Keys stored since hold the packet list's commands as the user left them.
    ASSERT_TRUE(profiles.SaveShortcutKeys({{cmd::kEditCopy, "Ctrl+Shift+C"}}));
    frame->LoadState(root, settings, store, AppRegistryBasePath());
    EXPECT_EQ(frame->GetShortcutKeys(),
              (std::vector<CShortcutKey>{{cmd::kEditCopy, "Ctrl+Shift+C"}}));

    frame->SetToolbars(original);
    frame->SetShortcutKeys(DefaultShortcutKeys());
    frame->SetSize(where);
    PumpEvents();
}

// The test's registry holds fonts of its own (gui_test_main): start-up gave
// them to the dump panes, the packet-list grids and the statistics grids.
TEST(AppCustomize, FontsComeFromTheSettingsKeyAtStartUpAndTheFontsPageReachesOpenWindows) {
    VexaTestApp& app = TestApp();
    const CGridFontCache* list = app.GetPacketListFont();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetFaceName(), "Liberation Sans");
    EXPECT_EQ(list->GetPointSize(), 9);
    EXPECT_EQ(CStatGrid::StatisticsFont().GetFaceName(), "Liberation Serif");
    EXPECT_EQ(CStatGrid::StatisticsFont().GetPointSize(), 8);
    const DumpWriterSettings dump = app.GetDumpWriterSettings();
    EXPECT_EQ(dump.textFont, "Liberation Sans");
    // The hex pane's default face is not on this system: its monospace is.
    EXPECT_EQ(dump.hexFont, platform::GenericFontFamily(platform::FontKind::kMonospace));
    EXPECT_EQ(dump.fontSize, 12);

    // A statistics window is open when the fonts page applies a new size.
    CPacketSinkView* view = app.GetSinkView();
    ASSERT_NE(view, nullptr);
    CPacketSinkView::SetSettingsRunner(
        [](CPacketSink&, const std::filesystem::path*, omDir* settings) {
            if (!settings->Reset()) return false;
            omDir section = settings->GetOrCreateSubDir(kStatSettingsSection);
            return section.SetString(kStatModuleKey, "L2AddrStat") != nullptr;
        });
    auto* stats = dynamic_cast<CPacketStatDoc*>(view->CreateSinkByIndex(1));
    CPacketSinkView::SetSettingsRunner(nullptr);
    ASSERT_NE(stats, nullptr);
    PumpEvents();
    ASSERT_EQ(stats->StatViews().size(), 1u);
    CStatGrid* grid = stats->StatViews()[0]->Grid();
    ASSERT_NE(grid, nullptr);

    CMainFrame* frame = app.GetMainFrame();
    ASSERT_NE(frame, nullptr);
    CFontSettings fonts = CFontSettings::Load(frame->GetSettingsKey());
    const CFontSettings before = fonts;
    fonts.statsSize = 11;
    fonts.listSize = 10;
    ASSERT_TRUE(ApplyFontSettings(frame->GetSettingsKey(), fonts, frame->GetFontTarget()));
    EXPECT_EQ(grid->GetDefaultCellFont().GetPointSize(), 11);
    EXPECT_EQ(app.GetPacketListFont()->GetPointSize(), 10);
    EXPECT_EQ(CFontSettings::Load(app.SettingsKey()).statsSize, 11);

    ASSERT_TRUE(ApplyFontSettings(frame->GetSettingsKey(), before, frame->GetFontTarget()));
    EXPECT_EQ(grid->GetDefaultCellFont().GetPointSize(), 8);
    wxWeakRef<wxDocument> alive(stats);
    stats->StatViews()[0]->GetFrame()->Close(true);
    PumpEvents();
    EXPECT_FALSE(alive);
}

TEST(AppCustomize, RecentFilesShowInTheFileMenuAndOneThatDoesNotOpenLeavesTheList) {
    VexaTestApp& app = TestApp();
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_NE(frame, nullptr);
    CRecentFileHistory* recent = app.GetRecentFiles();
    ASSERT_NE(recent, nullptr);
    EXPECT_EQ(recent->GetMaxFiles(), 4);
    const std::vector<std::string> saved = recent->Files();
    wxMenu* file = frame->GetFileMenu();
    ASSERT_NE(file, nullptr);
    auto tail = [&] {
        std::vector<std::string> labels = MenuLabels(*file);
        const auto printSetup = std::find(labels.begin(), labels.end(), "P&rint Setup...");
        return std::vector<std::string>(printSetup + 1, labels.end());
    };

    recent->SetFiles({});
    EXPECT_EQ(tail(), (std::vector<std::string>{"-", "Recent File", "-", "E&xit"}));
    PumpEvents();  // the menu's update pass
    EXPECT_FALSE(file->IsEnabled(WxId(kCmdFileMru1)));

    // What a document opened or saved with a name adds goes to the front, in
    // the main window's File menu and in those of document windows.
    wxMenuBar* documentBar = app.CreateDocumentMenuBar();
    ASSERT_NE(documentBar, nullptr);
    recent->SetFiles({"/nowhere/b.kpz", "/nowhere/c&d.kpz"});
    wxDocManager::GetDocumentManager()->AddFileToHistory("/nowhere/a.kpz");
    const std::vector<std::string> three{
        "-", "&1 /nowhere/a.kpz", "&2 /nowhere/b.kpz", "&3 /nowhere/c&&d.kpz", "-", "E&xit"};
    EXPECT_EQ(tail(), three);
    std::vector<std::string> documentFile = MenuLabels(*documentBar->GetMenu(0));
    EXPECT_TRUE(std::equal(three.rbegin(), three.rend(), documentFile.rbegin()));
    wxMenuItem* open = documentBar->FindItem(WxId(cmd::kFileOpen));
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(open->GetItemLabel().EndsWith("\tCtrl+O")) << open->GetItemLabel();
    // A document window's bar goes with its window; the list lets go of it.
    delete documentBar;

    // The second entry's file is not there: the program says so, and the
    // entry leaves the list.
    app.messages.clear();
    RunCommand(*frame, kCmdFileMru1 + 1);
    EXPECT_EQ(app.messages.size(), 1u);
    EXPECT_EQ(recent->Files(), (std::vector<std::string>{"/nowhere/a.kpz", "/nowhere/c&d.kpz"}));
    EXPECT_EQ(tail(), (std::vector<std::string>{"-", "&1 /nowhere/a.kpz", "&2 /nowhere/c&&d.kpz",
                                                "-", "E&xit"}));

    recent->SetFiles(saved);
}

TEST(AppCustomize, HelpWithoutTheHelpBookSaysSoAndTheStartUpTipOnlyNotesIt) {
    VexaTestApp& app = TestApp();
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_NE(frame, nullptr);
    omHelpService* help = app.GetHelpService();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(fs::path(help->HelpFilePath()).filename(), kHelpFileName);
    ASSERT_FALSE(fs::exists(help->HelpFilePath()));

    // Messages of the start-up still on their way arrive first.
    PumpEvents();
    const size_t from = app.messages.size();
    RunCommand(*frame, kCmdHelpIndex);
    RunCommand(*frame, kCmdQuickstartHelp);
    help->ShowContext(0);
    const std::string missing = MissingHelpMessage(help->HelpFilePath());
    EXPECT_EQ(TakeMessages(from), (std::vector<std::string>(3, missing)));

    // The tip at the end of start-up counted on without a message box.
    EXPECT_EQ(ReadRegInt(app.SettingsKey(), regval::kTip, 0), 1);
    EXPECT_NE(frame->GetStatusBar()->GetStatusText(0).Find("tip of the day"), wxNOT_FOUND);
    EXPECT_EQ(TipTopic(7), "Tips/Tip07.htm");
}

TEST(AppCustomize, StartUpRegistersTheSizeClassesOfShortBlocks) {
    const omSizeClassTable& table = omSizeClassTable::Shared();
    struct Case {
        uint32_t total;
        uint32_t element;  // 0: from the heap
    };
    for (const Case& c : {Case{4, 12}, Case{12, 12}, Case{13, 20}, Case{37, 48}, Case{49, 68},
                          Case{132, 132}, Case{133, 0}, Case{255, 0}}) {
        const omFixedPool* pool = table.PoolFor(c.total);
        EXPECT_EQ(pool ? pool->ElementSize() : 0u, c.element) << c.total;
    }
}

// Stored shortcut keys become accelerators as the Shortcut Keys page would
// take them: a text that is no key, or a letter that would take typing from
// every window, is left out without a word in the log.
TEST(AppCustomize, StoredKeysThatAreNoShortcutsAreLeftOutQuietly) {
    std::vector<std::string> logged;
    class RecordedLog : public wxLog {
      public:
        explicit RecordedLog(std::vector<std::string>& lines) : lines_(lines) {}

      protected:
        void DoLogTextAtLevel(wxLogLevel, const wxString& text) override {
            lines_.push_back(text.utf8_string());
        }

      private:
        std::vector<std::string>& lines_;
    } log(logged);
    wxLog* previous = wxLog::SetActiveTarget(&log);
    const wxAcceleratorTable table = MakeAccelerators({{kCmdFileNewPacketList, "ctrl+n"},
                                                       {kCmdFileNewStatistics, "x"},
                                                       {kCmdFileNewReport, "Ct"}});
    wxLog::SetActiveTarget(previous);
    EXPECT_TRUE(logged.empty()) << ::testing::PrintToString(logged);

    const auto commandOf = [&table](int key, bool control) {
        wxKeyEvent typed(wxEVT_KEY_DOWN);
        typed.m_keyCode = key;
        typed.SetControlDown(control);
        return table.GetCommand(typed);
    };
    EXPECT_EQ(commandOf('N', true), cmd::WxIdFromCommand(kCmdFileNewPacketList));
    EXPECT_EQ(commandOf('X', false), wxNOT_FOUND);
}

}  // namespace
