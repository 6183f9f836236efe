#include <gtest/gtest.h>
#include <sys/resource.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/taskbar.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "capture/gui/doc_prompt.h"
#include "capture/gui/packet_sink_view.h"
#include "capture/gui/packet_source_doc.h"
#include "capture/gui/packet_source_view.h"
#include "foundation/ui/settings_manager.h"
#include "foundation/values/registry_key.h"
#include "platform/registry_store.h"
#include "shell/gui/main_frame.h"
#include "shell/gui/recent_files.h"
#include "shell/main_frame_state.h"
#include "stats/gui/packet_stat_doc.h"
#include "stats/gui/packet_stat_view.h"
#include "stats/stat_sink.h"
#include "tests/run_tool.h"
#include "tests/shared_captures.h"
#include "tests/shell/gui/program_run.h"
#include "tests/shell/gui/vexa_test_app.h"

namespace {

TEST(VexaApp, StartsWithMainWindowToolbarsAndPacketSources) {
    VexaTestApp& app = TestApp();
    ASSERT_TRUE(app.IsStartupDone());
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_NE(frame, nullptr);
    PumpEvents();
    EXPECT_TRUE(frame->IsShown());
    EXPECT_EQ(wxTheApp->GetTopWindow(), frame);
    EXPECT_EQ(app.OsCode(), 11u);
    EXPECT_EQ(frame->GetMenuBar()->GetMenuCount(), 5u);
    ASSERT_NE(frame->GetStatusBar(), nullptr);
    EXPECT_EQ(frame->GetStatusBar()->GetFieldsCount(), 4);
    EXPECT_GE(frame->GetMinSize().x, CMainFrame::kMinWidth);
    EXPECT_GE(frame->GetMinSize().y, CMainFrame::kMinHeight);

    std::vector<int> shown;
    for (const CMainFrame::BarEntry& bar : frame->ControlBars()) {
        if (bar.shown) shown.push_back(bar.id);
    }
    EXPECT_EQ(shown, (std::vector<int>{mainbar::kStandardToolbar, mainbar::kPacketListToolbar,
                                       mainbar::kStatusBar, mainbar::kPacketSources}));

    // The replayed adapters are the packet sources of the window.
    EXPECT_EQ(app.GetCaptureManager().Status(), CaptureManagerStatus::kCapturing);
    EXPECT_EQ(app.GetCaptureManager().Sources().size(), 2u);
    auto* sources = dynamic_cast<CPacketSourceDoc*>(app.GetPacketSourceDocument());
    ASSERT_NE(sources, nullptr);
    EXPECT_EQ(sources->SourceCount(), 2u);
    EXPECT_NE(app.GetSinkView(), nullptr);
    EXPECT_TRUE(app.IsWorkerRunning());
    // Without a document window the title is the program's.
    wxTheApp->ProcessIdle();
    EXPECT_EQ(frame->GetTitle(), "Vexa");
    // Notes about capture are the Packet Sources window's notice, wrapped to
    // the pane and above its grid; no message box tells them at start.
    auto* sourceView = dynamic_cast<CPacketSourceView*>(sources->GetViews().GetFirst()->GetData());
    ASSERT_NE(sourceView, nullptr);
    const wxStaticText* notice = sourceView->GetNotice();
    ASSERT_TRUE(notice->IsShownOnScreen());
    EXPECT_NE(notice->GetLabel().Find("VEXA_REPLAY_PACE"), wxNOT_FOUND) << notice->GetLabel();
    const wxWindow* box = sourceView->GetNoticeBox();
    const wxWindow* grid = sourceView->GetGrid();
    EXPECT_LE(box->GetPosition().y + box->GetSize().y, grid->GetPosition().y);
    EXPECT_GT(grid->GetSize().y, 0);
    EXPECT_LE(notice->GetSize().x, box->GetClientSize().x) << "wrapped to the pane's width";
    // The damaged registry line and data file the test left were kept aside,
    // and the user told once of each; the registry file is sound again.
    ASSERT_EQ(app.messages.size(), 2u);
    const std::string registry = platform::RegistryStore::DefaultFile().string();
    EXPECT_NE(app.messages[0].find(registry + ".damaged"), std::string::npos) << app.messages[0];
    EXPECT_TRUE(std::filesystem::exists(registry + ".damaged"));
    EXPECT_EQ(platform::RegistryStore(registry).LoadError(), "");
    EXPECT_NE(app.messages[1].find("default.vexa.damaged"), std::string::npos) << app.messages[1];
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(TestHome()) / "data" / "vexa" /
                                        "default.vexa.damaged"));
    SaveScreenshot(frame, "main_window.png");
}

// New Statistics: the sink view offers the statistics sink type after the
// packet list's; its settings (here given without the dialog) name the module,
// and the document opens through the statistics template.
TEST(VexaApp, NewStatisticsOpensAStatisticsDocumentOverItsSink) {
    VexaTestApp& app = TestApp();
    omSettingsManager* manager = app.GetSettingsManager(0);
    ASSERT_NE(manager, nullptr) << "the application's settings dialog exists";
    CPacketSinkView* view = app.GetSinkView();
    ASSERT_NE(view, nullptr);
    // The sink types in the order of their New commands.
    ASSERT_EQ(view->SinkTypes().Count(), 5u);
    EXPECT_EQ(view->SinkTypes().At(1)->Name(), "Real-Time Statistics");
    EXPECT_EQ(view->SinkTypes().At(2)->Name(), "Load over Time Statistics");
    EXPECT_EQ(view->SinkTypes().At(3)->Name(), "Report Generator");
    EXPECT_EQ(view->SinkTypes().At(4)->Name(), "Scheduled Collector");

    CPacketSinkView::SetSettingsRunner(
        [](CPacketSink&, const std::filesystem::path*, omDir* settings) {
            if (!settings->Reset()) return false;
            omDir section = settings->GetOrCreateSubDir(kStatSettingsSection);
            return section.SetString(kStatModuleKey, "L2AddrStat") != nullptr;
        });
    wxDocument* doc = view->CreateSinkByIndex(1);
    CPacketSinkView::SetSettingsRunner(nullptr);
    auto* stats = dynamic_cast<CPacketStatDoc*>(doc);
    ASSERT_NE(stats, nullptr);
    wxWeakRef<wxDocument> alive(doc);
    EXPECT_EQ(stats->GetTitle(), "LAN Traffic per System");
    EXPECT_NE(stats->Collector(), nullptr);
    ASSERT_EQ(stats->StatViews().size(), 1u);
    PumpEvents();
    ASSERT_NE(stats->StatViews()[0]->GetFrame(), nullptr);
    stats->StatViews()[0]->GetFrame()->Close(true);
    PumpEvents();
    EXPECT_FALSE(alive) << "closing its window closes the document and its sink";
}

TEST(VexaApp, BarsToggleFromTheirCommands) {
    CMainFrame* frame = TestApp().GetMainFrame();
    ASSERT_NE(frame, nullptr);
    for (int id : {mainbar::kPacketListToolbar, mainbar::kPacketSources, mainbar::kStatusBar}) {
        ASSERT_TRUE(frame->IsControlBarShown(id)) << id;
        EXPECT_TRUE(frame->ToggleControlBar(id));
        EXPECT_FALSE(frame->IsControlBarShown(id)) << id;
        EXPECT_TRUE(frame->ToggleControlBar(id));
        EXPECT_TRUE(frame->IsControlBarShown(id)) << id;
    }
    EXPECT_FALSE(frame->ToggleControlBar(12345));
}

TEST(VexaApp, MinimisingWithHideMinHidesOnlyWhenTheTrayIconShows) {
    CMainFrame* frame = TestApp().GetMainFrame();
    ASSERT_NE(frame, nullptr);
    frame->SetHideMin(true);
    wxIconizeEvent minimised(frame->GetId(), true);
    minimised.SetEventObject(frame);
    frame->ProcessWindowEvent(minimised);
    if (wxTaskBarIcon::IsAvailable() && frame->IsTrayIconShown()) {
        EXPECT_FALSE(frame->IsShown());
        frame->SetTrayIcon(false);
        frame->Show(true);
    } else {
        // No notification area: the window stays where the user finds it.
        EXPECT_TRUE(frame->IsShown());
        EXPECT_FALSE(frame->IsTrayIconShown());
    }
    frame->SetHideMin(false);
    PumpEvents();
}

TEST(VexaApp, PlacementAndSwitchesSurviveSaveAndLoad) {
    CMainFrame* frame = TestApp().GetMainFrame();
    ASSERT_NE(frame, nullptr);
    platform::RegistryStore store(std::filesystem::path(TestHome()) / "placement.reg");
    CRegistryKey settings;
    ASSERT_TRUE(settings.Create(store.Root(), "Software\\Ombrel\\Vexa\\Settings"));
    omDir root;

    frame->SetSize(wxRect(40, 30, 700, 500));
    PumpEvents();
    frame->SetTopmost(true);
    frame->SaveState(root, settings, store, "Software\\Ombrel\\Vexa");
    const tagWINDOWPLACEMENT saved = frame->GetPlacement();
    EXPECT_EQ(saved.normalRight - saved.normalLeft, 700);
    EXPECT_EQ(saved.normalBottom - saved.normalTop, 500);

    frame->SetTopmost(false);
    frame->SetSize(wxRect(10, 10, 500, 400));
    PumpEvents();
    frame->LoadState(root, settings, store, "Software\\Ombrel\\Vexa");
    PumpEvents();
    EXPECT_EQ(frame->GetSize(), wxSize(700, 500));
    EXPECT_TRUE(frame->IsTopmost());
    frame->SetTopmost(false);
}

TEST(VexaApp, TipOfTheDayCountsOneToTenAndWraps) {
    struct Case {
        int tip;
        bool automatic, showTip;
        int next;
    };
    const Case cases[] = {
        {0, false, true, 1},  {3, false, true, 4},  {10, false, true, 1},
        {10, true, true, 10}, {4, false, false, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NextTipNumber(c.tip, c.automatic, c.showTip), c.next) << c.tip;
    }
}

// A later start naming a list that opens and two that do not hears which
// opened and why the others did not, and ends with status 1; the running
// program tells its user of both refusals in one box.
TEST(VexaApp, SecondStartHandsItsCommandLineToTheFirstAndEnds) {
    VexaTestApp& app = TestApp();
    const size_t before = app.HandledInstanceMessages();
    const std::filesystem::path folder = std::filesystem::path(TestHome()) / "later";
    std::filesystem::create_directories(folder);
    const std::string opens = (folder / "opens.kpz").string();
    RunTool(std::string(VEXA_DUMP_TOOL) + " --save '" + opens + "' '" +
            SharedCapture(kReplayFileA) + "'");
    DocPromptOverride answer([](const std::string&, long) { return wxOK; });
    const size_t told = app.messages.size();
    const std::string errors = (folder / "stderr.txt").string();
    EXPECT_EQ(WaitForProgram(StartProgram({"missing.kpz", "opens.kpz", "gone.kpz"}, folder.string(),
                                          {}, errors)),
              1);
    ASSERT_TRUE(WaitFor([&] { return app.HandledInstanceMessages() != before; }));
    EXPECT_EQ(app.HandledInstanceMessages(), before + 1);
    // Where it started, the later start says which program took it and what
    // came of each file.
    std::ifstream said(errors);
    const std::string text((std::istreambuf_iterator<char>(said)),
                           std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("vexa: the running vexa (process " + std::to_string(getpid()) +
                        ") did not open all of it:\nopened: \"" + opens + "\"\n"),
              0u)
        << text;
    for (const char* name : {"missing.kpz", "gone.kpz"}) {
        const std::string path = (folder / name).string();
        EXPECT_NE(text.find("\nnot opened: \"" + path + "\": "), std::string::npos) << text;
        EXPECT_NE(text.find("\"" + path + "\": No such file or directory"), std::string::npos)
            << text;
    }
    // One box tells of both.
    const auto boxes = [&] {
        return std::count_if(
            app.messages.begin() + static_cast<std::ptrdiff_t>(told), app.messages.end(),
            [](const std::string& m) { return m.find("missing.kpz") != std::string::npos; });
    };
    ASSERT_TRUE(WaitFor([&] { return boxes() > 0; }));
    PumpEvents();
    EXPECT_EQ(boxes(), 1) << ::testing::PrintToString(app.messages);
    EXPECT_NE(app.messages.back().find("gone.kpz"), std::string::npos) << app.messages.back();
    // The first instance is still the one and only, with its window in front.
    ASSERT_NE(app.GetMainFrame(), nullptr);
    EXPECT_TRUE(app.GetMainFrame()->IsShown());
    for (wxDocument* doc : wxDocManager::GetDocumentManager()->GetDocumentsVector()) {
        if (doc->GetFilename().utf8_string() == opens) doc->DeleteAllViews();
    }
    PumpEvents();
}

// A desktop entry passes every selected file to one start; each opens, and
// under its absolute name, so the recent-file entry works from elsewhere.
TEST(VexaApp, ALaterStartOpensEveryFileItNamesUnderItsAbsoluteName) {
    VexaTestApp& app = TestApp();
    const std::filesystem::path folder = std::filesystem::path(TestHome()) / "several";
    std::filesystem::create_directories(folder);
    const std::vector<std::string> names{"a.kpz", "b.kpz"};
    for (const std::string& name : names) {
        const std::string command = std::string(VEXA_DUMP_TOOL) + " --save '" +
                                    (folder / name).string() + "' '" + SharedCapture(kReplayFileA) +
                                    "' > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    const size_t before = app.HandledInstanceMessages();
    EXPECT_EQ(RunProgram(names, folder.string()), 0);
    ASSERT_TRUE(WaitFor([&] { return app.HandledInstanceMessages() != before; }));
    ASSERT_EQ(app.HandledInstanceMessages(), before + 1);
    PumpEvents();

    const std::vector<std::string> recent = app.GetRecentFiles()->Files();
    for (const std::string& name : names) {
        const std::string absolute = (folder / name).string();
        wxDocument* opened = nullptr;
        for (wxDocument* doc : wxDocManager::GetDocumentManager()->GetDocumentsVector()) {
            if (doc->GetFilename().utf8_string() == absolute) opened = doc;
        }
        ASSERT_NE(opened, nullptr) << absolute;
        EXPECT_NE(std::find(recent.begin(), recent.end(), absolute), recent.end()) << absolute;
        wxWeakRef<wxDocument> alive(opened);
        opened->DeleteAllViews();
        PumpEvents();
        EXPECT_FALSE(alive);
    }
}

// The data file cannot be written (here: the files may not grow): the user
// is told, and the old file stays as it was, with nothing left beside it.
TEST(VexaApp, AFailedWriteOfTheDataFileSaysSoAndKeepsTheOldFile) {
    VexaTestApp& app = TestApp();
    const std::filesystem::path folder = std::filesystem::path(TestHome()) / "data" / "vexa";
    const std::filesystem::path file = folder / "default.vexa";
    app.OnMainFrameClosing();
    const auto read = [&file] {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string before = read();
    ASSERT_GT(before.size(), 16u);
    const size_t told = app.messages.size();
    {
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit tiny = old;
        tiny.rlim_cur = 16;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
        app.OnMainFrameClosing();
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previous);
    }
    // The registry file cannot grow either: one message names both files,
    // each with its reason.
    ASSERT_EQ(app.messages.size(), told + 1);
    const std::string& message = app.messages[told];
    EXPECT_NE(message.find("could not be stored"), std::string::npos) << message;
    EXPECT_NE(message.find("registry\": " + std::string(std::strerror(EFBIG))), std::string::npos)
        << message;
    EXPECT_NE(message.find("\"" + file.string() + "\": " + std::strerror(EFBIG)), std::string::npos)
        << message;
    EXPECT_EQ(read(), before);
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        EXPECT_NE(name.rfind(".default.vexa", 0), 0u) << "a temporary file was left: " << name;
    }
}

TEST(VexaApp, RegisterAndUnregisterInstallAndRemoveTheDesktopEntry) {
    // A start of its own: other folders, and no adapters to replay, so a
    // capture start would have to ask for the privilege.
    const std::filesystem::path home = std::filesystem::path(TestHome()) / "register";
    for (const char* sub : {"run", "data", "config"})
        std::filesystem::create_directories(home / sub);
    std::filesystem::permissions(home / "run", std::filesystem::perms::owner_all);
    const std::vector<std::string> env{
        "XDG_RUNTIME_DIR=" + (home / "run").string(), "XDG_DATA_HOME=" + (home / "data").string(),
        "XDG_CONFIG_HOME=" + (home / "config").string(), "VEXA_REPLAY="};
    // Its user data folder is stored, so the start asks for none.
    {
        platform::RegistryStore store(home / "config" / "vexa" / "registry");
        CRegistryKey settings;
        ASSERT_TRUE(settings.Create(store.Root(), "Software\\Ombrel\\Vexa\\Settings"));
        ASSERT_TRUE(settings.WriteString("UsrPath", (home / "data" / "vexa").string()));
    }
    const std::filesystem::path entry = home / "data" / "applications" / "vexa.desktop";
    const std::filesystem::path mime = home / "data" / "mime" / "packages" / "vexa.xml";

    EXPECT_EQ(RunProgram({"/Register"}, home.string(), env), 0);
    EXPECT_TRUE(std::filesystem::exists(entry));
    EXPECT_TRUE(std::filesystem::exists(mime));
    EXPECT_EQ(RunProgram({"-unregister"}, home.string(), env), 0);
    EXPECT_FALSE(std::filesystem::exists(entry));
    EXPECT_FALSE(std::filesystem::exists(mime));
}

}  // namespace
