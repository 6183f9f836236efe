// The program end to end: each File > New command opens a document that
// starts collecting by itself (the program's default), counts what the
// replayed capture delivered as vexa-dump counts it, stops, closes with
// File > Close (asking first when packets would be lost) and Exit ends the
// program with status 0. Every test is a program run of its own, so every
// document sees the whole replay.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <wx/combobox.h>
#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/grid.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/mdi.h>
#include <wx/renderer.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "addressdb/gui/dlg_address_filter.h"
#include "capture/capture_manager.h"
#include "capture/device_info.h"
#include "capture/gui/capture_doc_base.h"
#include "capture/gui/dlg_select_packet_sources.h"
#include "capture/gui/doc_prompt.h"
#include "capture/gui/packet_source_doc.h"
#include "capture/gui/packet_source_view.h"
#include "capture/packet_source.h"
#include "foundation/ui/gui/message_view.h"
#include "foundation/ui/gui/settings_manager_dlg.h"
#include "foundation/ui/gui/settings_page_wx.h"
#include "foundation/ui/ug_cell.h"
#include "packetlist/gui/base_packet_list_view.h"
#include "packetlist/gui/packet_grid.h"
#include "packetlist/gui/packet_list_frame.h"
#include "packetlist/gui/save_option_dlg.h"
#include "packetlist/gui/vexa_list_docs.h"
#include "platform/capture/replay_file.h"
#include "platform/clock.h"
#include "platform/registry_store.h"
#include "shell/gui/main_frame_menu.h"
#include "shell/gui/recent_files.h"
#include "stats/gui/dlg_stat_settings.h"
#include "stats/gui/packet_stat_doc.h"
#include "stats/gui/packet_stat_view.h"
#include "stats/reports/gui/report_doc.h"
#include "stats/reports/gui/sched_coll_doc.h"
#include "stats/reports/gui/time_stat_doc.h"
#include "stats/reports/time_stat_history.h"
#include "stats/stat_column_def.h"
#include "stats/stat_data_src.h"
#include "stats/stat_sink.h"
#include "stats/stat_type_entry.h"
#include "tests/file_bytes.h"
#include "tests/program/program_test_app.h"
#include "tests/program/typed_keys.h"
#include "tests/program/user_steps.h"
#include "tests/run_tool.h"
#include "tests/scoped_tmpfs.h"
#include "tests/stats/stat_test_support.h"

using namespace appcmd;

namespace {

size_t ReplayedFrames() {
    std::string error;
    const auto file = platform::ReplayFile::Load(ReplayedCapture(), &error);
    return file ? file->FrameCount() : 0;
}

wxFrame* FrameOf(wxDocument* doc) {
    wxView* view = doc ? doc->GetFirstView() : nullptr;
    return view ? dynamic_cast<wxFrame*>(view->GetFrame()) : nullptr;
}

template <typename Doc>
bool Collecting(Doc* doc) {
    return doc && doc->IsCollecting();
}

// What the load-over-time chart has counted so far, over its whole history.
double HistoryTotal(CTimeStatDoc* doc) {
    TimeStatHistory* history = doc ? doc->History() : nullptr;
    if (!history) return 0;
    std::lock_guard guard(history->Lock());
    double total = 0;
    for (int i = 0; i < history->Length(); ++i) total += history->Totals()[i];
    return total;
}

// File > Close in the document's window: true when the document went.
bool CloseFromFileMenu(wxDocument* doc, wxFrame* frame) {
    wxWeakRef<wxDocument> alive(doc);
    SendCommand(frame, kCmdFileClose);
    PumpEvents();
    return !alive;
}

// Exit from the File menu, with the program's event loop running as it runs
// in the program: the loop's end status.
// The rows vexa-dump --stats writes for a collector: every row with its
// packet and byte counts.
std::string StatsRows(CStatCollectorBase& collector) {
    std::vector<const StatColumnDef*> columns;
    const StatTypeEntry& type = collector.GetStatType();
    for (const StatColumnDef& def : StatColumnsOf(type.columnTable)) {
        const bool count =
            def.quantity == StatQuantity::kPackets || def.quantity == StatQuantity::kBytes;
        if (!def.IsText() && count && def.shift == 0 && def.FitsClasses(type.columnClasses)) {
            columns.push_back(&def);
        }
    }
    std::unique_ptr<CStatDataSrc> source(CreateStatDataSource(collector));
    if (!source) return {};
    std::string text = "Entry";
    for (size_t i = 0; i < columns.size(); ++i) {
        StatColumnSetting setting;
        setting.columnId = static_cast<int32_t>(columns[i]->id);
        source->SetColumn(static_cast<int>(i), setting);
        text += '\t';
        text.append(columns[i]->name, columns[i]->nameLength);
    }
    source->SetColumnCount(static_cast<int>(columns.size()));
    source->Refresh();
    text += '\n';
    for (long row = 0; row < source->GetNumRows(); ++row) {
        text += source->GetRowLabel(row);
        for (size_t col = 0; col < columns.size(); ++col) {
            CUGCell cell;
            std::string value;
            if (source->GetCell(static_cast<int>(col), row, &cell) == kUgSuccess) {
                cell.GetValueText(value);
            }
            text += '\t' + value;
        }
        text += '\n';
    }
    source->Detach();
    return text;
}

}  // namespace

// Pressing a button the dialog does not have fails the test and cancels the
// dialog, so that the test goes on.
TEST(Program, PressingAButtonADialogLacksFailsAndCancelsIt) {
    bool pressed = true;
    testing::TestPartResultArray failures;
    WhenModal<wxDialog>([&](wxDialog& open) {
        testing::ScopedFakeTestPartResultReporter intercept(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        pressed = PressButton(open, wxID_OK);
    });
    {
        wxDialog dialog(TestApp().GetMainFrame(), wxID_ANY, "No buttons");
        EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    }
    EXPECT_FALSE(pressed);
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures.GetTestPartResult(0).nonfatally_failed());
    EXPECT_EQ(ExitProgram(), 0);
}

TEST(Program, NewPacketListCountsTheReplayAndAsksBeforeItsPacketsAreLost) {
    const size_t frames = ReplayedFrames();
    ASSERT_GT(frames, 0u);
    EXPECT_FALSE(MenuEnabled(TestApp().GetMainFrame(), kCmdFileClose)) << "no document yet";
    auto* doc = dynamic_cast<CPacketListDoc*>(NewDocument(kCmdFileNewPacketList));
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(WaitFor([&] { return Collecting(doc); })) << "started by itself";
    auto* frame = dynamic_cast<CPacketListFrame*>(FrameOf(doc));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(doc->GetTitle(), "PacketList1");
    CPacketGrid* grid = frame->ListView()->Grid();
    ASSERT_TRUE(WaitFor([&] { return grid->GetNumberRows() >= static_cast<int>(frames); }))
        << grid->GetNumberRows() << " rows of " << frames;
    EXPECT_FALSE(MenuEnabled(frame, doccmd::kStartCollect));
    EXPECT_TRUE(MenuEnabled(frame, doccmd::kStopCollect));
    // Tabbed document windows cannot be arranged, and nothing prints.
    for (int command :
         {cmd::kWindowCascade, kCmdWindowTile, kCmdWindowArrange, kCmdFilePrintSetup}) {
        EXPECT_TRUE(MenuHas(frame, command));
        EXPECT_FALSE(MenuEnabled(frame, command)) << command;
    }
    SendCommand(frame, doccmd::kStopCollect);
    EXPECT_FALSE(doc->IsCollecting());
    EXPECT_EQ(grid->GetNumberRows(), static_cast<int>(frames));
    EXPECT_TRUE(doc->IsModified()) << "its packets are not saved";
    EXPECT_EQ(frame->GetTitle(), "PacketList1*") << "the tab shows it";

    // Close asks; Cancel keeps the document, No closes it without saving.
    std::vector<std::string> prompts;
    int answer = wxCANCEL;
    DocPromptOverride prompt([&](const std::string& text, long) {
        prompts.push_back(text);
        return answer;
    });
    wxWeakRef<wxDocument> alive(doc);
    EXPECT_TRUE(MenuEnabled(frame, kCmdFileClose));
    SendCommand(frame, kCmdFileClose);
    PumpEvents();
    ASSERT_TRUE(alive);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0], "Save changes to PacketList1?");
    answer = wxNO;
    SendCommand(frame, kCmdFileClose);
    PumpEvents();
    EXPECT_FALSE(alive) << "closed without saving";
    EXPECT_EQ(prompts.size(), 2u);
    EXPECT_EQ(ExitProgram(), 0);
}

// SIGTERM (a shutdown, a service manager) ends the program as Exit does,
// without asking anything: a packet list with unsaved packets closes as the
// answer No closes it, and the loop ends with status 0.
TEST(Program, ASignalEndsTheProgramAsExitDoesWithoutAsking) {
    auto* doc = dynamic_cast<CPacketListDoc*>(NewDocument(kCmdFileNewPacketList));
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(WaitFor([&] { return doc->IsModified(); })) << "packets came";
    std::vector<std::string> prompts;
    DocPromptOverride prompt([&](const std::string& text, long) {
        prompts.push_back(text);
        return wxCANCEL;
    });
    wxWeakRef<wxDocument> alive(doc);
    wxTheApp->CallAfter([] { raise(SIGTERM); });
    EXPECT_EQ(wxTheApp->OnRun(), 0);
    EXPECT_TRUE(prompts.empty()) << prompts.front();
    EXPECT_FALSE(alive);
    EXPECT_EQ(TestApp().GetMainFrame(), nullptr);
}

TEST(Program, YesToThePromptOfCloseSavesThePackets) {
    const size_t frames = ReplayedFrames();
    auto* doc = dynamic_cast<CPacketListDoc*>(NewDocument(kCmdFileNewPacketList));
    ASSERT_NE(doc, nullptr);
    auto* frame = dynamic_cast<CPacketListFrame*>(FrameOf(doc));
    ASSERT_NE(frame, nullptr);
    CPacketGrid* grid = frame->ListView()->Grid();
    ASSERT_TRUE(WaitFor([&] { return grid->GetNumberRows() >= static_cast<int>(frames); }));
    SendCommand(frame, doccmd::kStopCollect);

    // A list saved under a name before: Save asks only for the options.
    const std::filesystem::path saved = std::filesystem::path(TestHome()) / "out" / "list.kpz";
    doc->SetFilename(wxString::FromUTF8(saved.string()));
    doc->SetDocumentSaved(true);
    ASSERT_TRUE(doc->IsModified()) << "its packets are not in the file";
    DocPromptOverride prompt([](const std::string&, long) { return wxYES; });
    WhenModal<CSaveOptionDialog>([](CSaveOptionDialog& dialog) { PressButton(dialog, wxID_OK); });
    EXPECT_TRUE(CloseFromFileMenu(doc, frame));
    ASSERT_TRUE(std::filesystem::exists(saved));
    // The file holds every frame of the replay.
    const std::string classified =
        RunTool(std::string(VEXA_DUMP_TOOL) + " --classify '" + saved.string() + "'");
    EXPECT_EQ(std::count(classified.begin(), classified.end(), '\n'), static_cast<long>(frames))
        << classified;
    EXPECT_EQ(ExitProgram(), 0);
}

// A list opened from a damaged file offers Save As only, and a bookmark set
// in it is a change the prompt of Close asks about; nothing touches the file.
TEST(Program, AListOpenedFromADamagedFileIsNeverSavedOverIt) {
    const std::filesystem::path path = std::filesystem::path(TestHome()) / "damaged.kpz";
    std::filesystem::create_directories(path.parent_path());
    RunTool(std::string(VEXA_DUMP_TOOL) + " --save '" + path.string() + "' '" + ReplayedCapture() +
            "'");
    ASSERT_TRUE(std::filesystem::exists(path));
    std::filesystem::resize_file(path, std::filesystem::file_size(path) * 2 / 3);
    const auto bytes = [&path] {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string damaged = bytes();

    std::vector<std::string> prompts;
    int answer = wxOK;
    DocPromptOverride prompt([&](const std::string& text, long) {
        prompts.push_back(text);
        return answer;
    });
    // The way File > Open and the command line open a file.
    wxDocument* doc = TestApp().OpenDocumentFile(path.string());
    ASSERT_NE(doc, nullptr);
    PumpEvents();
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_NE(prompts[0].find("\"" + path.string() + "\": The file is cut short."),
              std::string::npos)
        << prompts[0];
    auto* frame = dynamic_cast<CPacketListFrame*>(FrameOf(doc));
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(MenuEnabled(frame, cmd::kFileSave));
    EXPECT_TRUE(MenuEnabled(frame, cmd::kFileSaveAs));

    EXPECT_FALSE(doc->IsModified());
    CPacketGrid* grid = frame->ListView()->Grid();
    ASSERT_GT(grid->GetNumberRows(), 0);
    grid->SetGridCursor(0, 0);
    SendCommand(frame, plcmd::kToggleBookmark);
    EXPECT_TRUE(doc->IsModified()) << "a bookmark is a change";

    answer = wxNO;
    EXPECT_TRUE(CloseFromFileMenu(doc, frame));
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_EQ(prompts[1], "Save changes to damaged.kpz?");
    EXPECT_EQ(bytes(), damaged);
    EXPECT_EQ(ExitProgram(), 0);
}

// A list that cannot be opened (File > Open, the command line, a recent-files
// entry) is told with the file and the system's reason, and no window is
// made for it; its recent-files entry goes.
TEST(Program, AListThatCannotBeOpenedIsToldWithItsReasonAndGetsNoWindow) {
    const std::filesystem::path missing = std::filesystem::path(TestHome()) / "gone.kpz";
    int prompts = 0;
    DocPromptOverride prompt([&](const std::string&, long) {
        ++prompts;
        return wxOK;
    });
    const size_t documents = wxDocManager::GetDocumentManager()->GetDocumentsVector().size();
    CRecentFileHistory* recent = TestApp().GetRecentFiles();
    ASSERT_NE(recent, nullptr);
    recent->AddFileToHistory(wxString::FromUTF8(missing.string()));
    TestApp().messages.clear();
    EXPECT_EQ(TestApp().OpenDocumentFile(missing.string()), nullptr);
    EXPECT_EQ(TestApp().OpenRecentFile(0), nullptr);
    PumpEvents();
    const std::string told =
        "Failed to read the file.\n\"" + missing.string() + "\": No such file or directory";
    EXPECT_EQ(TestApp().messages, (std::vector<std::string>{told, told}));
    EXPECT_EQ(prompts, 0);
    EXPECT_EQ(wxDocManager::GetDocumentManager()->GetDocumentsVector().size(), documents);
    const std::vector<std::string> files = recent->Files();
    EXPECT_EQ(std::find(files.begin(), files.end(), missing.string()), files.end());
    EXPECT_EQ(ExitProgram(), 0);
}

// Saves the document from its File menu, the options taken as they are.
void SaveFromFileMenu(wxFrame* frame) {
    WhenModal<CSaveOptionDialog>([](CSaveOptionDialog& dialog) { PressButton(dialog, wxID_OK); });
    SendCommand(frame, cmd::kFileSave);
    PumpEvents();
}

// Every change that makes Close ask puts the "*" on the tab, and a save
// takes it off: a bookmark set, all bookmarks removed.
TEST(Program, EveryChangeThatMakesCloseAskMarksTheTab) {
    const std::filesystem::path path = std::filesystem::path(TestHome()) / "out" / "marks.kpz";
    RunTool(std::string(VEXA_DUMP_TOOL) + " --save '" + path.string() + "' '" + ReplayedCapture() +
            "'");
    wxDocument* doc = TestApp().OpenDocumentFile(path.string());
    ASSERT_NE(doc, nullptr);
    PumpEvents();
    auto* frame = dynamic_cast<CPacketListFrame*>(FrameOf(doc));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetTitle(), "marks.kpz");
    CPacketGrid* grid = frame->ListView()->Grid();
    ASSERT_GT(grid->GetNumberRows(), 1);
    grid->SetGridCursor(1, 0);
    SendCommand(frame, plcmd::kToggleBookmark);
    EXPECT_EQ(frame->GetTitle(), "marks.kpz*");
    SaveFromFileMenu(frame);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(frame->GetTitle(), "marks.kpz");

    SendCommand(frame, plcmd::kRemoveAllBookmarks);
    EXPECT_TRUE(WaitFor([&] { return frame->GetTitle() == "marks.kpz*"; })) << frame->GetTitle();
    EXPECT_TRUE(doc->IsModified());
    std::vector<std::string> prompts;
    DocPromptOverride prompt([&](const std::string& text, long) {
        prompts.push_back(text);
        return wxNO;
    });
    EXPECT_TRUE(CloseFromFileMenu(doc, frame));
    EXPECT_EQ(prompts, std::vector<std::string>{"Save changes to marks.kpz?"});
    EXPECT_EQ(ExitProgram(), 0);
}

// A list file another program replaced while the list was open (a converter
// wrote another capture to it): Save asks before it replaces that file, and
// Cancel leaves the other program's file as it is. A file the list saved
// itself is saved over without asking.
TEST(Program, SaveAsksBeforeReplacingAFileAnotherProgramWrote) {
    const std::filesystem::path path = std::filesystem::path(TestHome()) / "out" / "shared.kpz";
    const auto convert = [&path](const std::string& capture) {
        RunTool(std::string(VEXA_DUMP_TOOL) + " --save '" + path.string() + "' '" + capture + "'");
    };
    convert(ReplayedCapture());
    wxDocument* doc = TestApp().OpenDocumentFile(path.string());
    ASSERT_NE(doc, nullptr);
    PumpEvents();
    auto* frame = dynamic_cast<CPacketListFrame*>(FrameOf(doc));
    ASSERT_NE(frame, nullptr);
    CPacketGrid* grid = frame->ListView()->Grid();
    ASSERT_GT(grid->GetNumberRows(), 0);
    grid->SetGridCursor(0, 0);
    SendCommand(frame, plcmd::kToggleBookmark);

    convert(std::string(VEXA_CAPTURES_DIR) + "/dhcp-rfc4388.pcap");
    const std::string theirs = FileBytes(path);
    std::vector<std::string> prompts;
    int answer = wxCANCEL;
    DocPromptOverride prompt([&](const std::string& text, long style) {
        prompts.push_back(text);
        EXPECT_EQ(style & (wxYES_NO | wxCANCEL), wxYES_NO | wxCANCEL);
        return answer;
    });
    SaveFromFileMenu(frame);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].rfind("The file shared.kpz was replaced or changed by another program", 0),
              0u)
        << prompts[0];
    EXPECT_EQ(FileBytes(path), theirs);
    EXPECT_TRUE(doc->IsModified()) << "nothing was saved";

    answer = wxYES;
    SaveFromFileMenu(frame);
    EXPECT_EQ(prompts.size(), 2u);
    EXPECT_NE(FileBytes(path), theirs);
    EXPECT_FALSE(doc->IsModified());
    const std::string classified =
        RunTool(std::string(VEXA_DUMP_TOOL) + " --classify '" + path.string() + "'");
    EXPECT_EQ(std::count(classified.begin(), classified.end(), '\n'),
              static_cast<long>(ReplayedFrames()));

    SendCommand(frame, plcmd::kToggleBookmark);
    SaveFromFileMenu(frame);
    EXPECT_EQ(prompts.size(), 2u) << "its own file is saved over without asking";
    EXPECT_FALSE(doc->IsModified());

    // Changed in place: the same file, another size.
    std::ofstream(path, std::ios::binary | std::ios::app) << "more";
    const std::string changed = FileBytes(path);
    SendCommand(frame, plcmd::kToggleBookmark);
    answer = wxCANCEL;
    SaveFromFileMenu(frame);
    EXPECT_EQ(prompts.size(), 3u);
    EXPECT_EQ(FileBytes(path), changed);
    answer = wxNO;
    EXPECT_TRUE(CloseFromFileMenu(doc, frame));
    EXPECT_EQ(ExitProgram(), 0);
}

// Opens a list file as File > Open does and bookmarks its first packet, a
// change to save; the document, or null.
wxDocument* OpenAndBookmark(const std::filesystem::path& path) {
    wxDocument* doc = TestApp().OpenDocumentFile(path.string());
    PumpEvents();
    auto* frame = dynamic_cast<CPacketListFrame*>(FrameOf(doc));
    if (!frame || frame->ListView()->Grid()->GetNumberRows() == 0) return nullptr;
    frame->ListView()->Grid()->SetGridCursor(0, 0);
    SendCommand(frame, plcmd::kToggleBookmark);
    return doc;
}

// The same list open in two windows: after one saved it, the other's save
// asks first and names that window, not another program.
TEST(Program, SaveAfterAnotherWindowOfTheFileSavedSaysSo) {
    const std::filesystem::path path = std::filesystem::path(TestHome()) / "out" / "twice.kpz";
    RunTool(std::string(VEXA_DUMP_TOOL) + " --save '" + path.string() + "' '" + ReplayedCapture() +
            "'");
    wxDocument* first = OpenAndBookmark(path);
    wxDocument* second = OpenAndBookmark(path);
    ASSERT_TRUE(first && second);
    ASSERT_NE(first, second);
    std::vector<std::string> prompts;
    int answer = wxCANCEL;
    DocPromptOverride prompt([&](const std::string& text, long) {
        prompts.push_back(text);
        return answer;
    });
    // File > Save saves the window a user brought to the front.
    const auto saveFrom = [](wxDocument* doc) {
        dynamic_cast<CPacketListFrame*>(FrameOf(doc))->Activate();
        PumpEvents();
        SaveFromFileMenu(FrameOf(doc));
    };
    saveFrom(first);
    EXPECT_TRUE(prompts.empty()) << prompts.front();
    EXPECT_FALSE(first->IsModified());
    const std::string saved = FileBytes(path);
    saveFrom(second);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(
        prompts[0].rfind("The file twice.kpz was saved from another window of this program (", 0),
        0u)
        << prompts[0];
    EXPECT_EQ(prompts[0].find("another program"), std::string::npos) << prompts[0];
    EXPECT_EQ(FileBytes(path), saved);
    answer = wxNO;
    EXPECT_TRUE(CloseFromFileMenu(second, FrameOf(second)));
    EXPECT_TRUE(CloseFromFileMenu(first, FrameOf(first)));
    EXPECT_EQ(ExitProgram(), 0);
}

// A list opened through a symbolic link: File > Save writes the file the link
// names and keeps the link.
TEST(Program, SaveThroughALinkWritesTheFileItNamesAndKeepsTheLink) {
    const std::filesystem::path out = std::filesystem::path(TestHome()) / "out";
    const std::filesystem::path target = out / "lists" / "target.kpz";
    std::filesystem::create_directories(target.parent_path());
    RunTool(std::string(VEXA_DUMP_TOOL) + " --save '" + target.string() + "' '" +
            ReplayedCapture() + "'");
    const std::filesystem::path link = out / "sym.kpz";
    std::filesystem::create_symlink("lists/target.kpz", link);
    wxDocument* doc = OpenAndBookmark(link);
    ASSERT_NE(doc, nullptr);
    wxFrame* frame = FrameOf(doc);
    const std::string before = FileBytes(target);
    std::vector<std::string> told;
    DocPromptOverride prompt([&](const std::string& text, long) {
        told.push_back(text);
        return wxNO;
    });
    SaveFromFileMenu(frame);
    EXPECT_TRUE(told.empty()) << told.front();
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_NE(FileBytes(target), before);
    EXPECT_EQ(FileBytes(link), FileBytes(target));
    for (const auto& entry : std::filesystem::directory_iterator(target.parent_path())) {
        EXPECT_EQ(entry.path(), target) << "only the list is there";
    }
    const std::string classified =
        RunTool(std::string(VEXA_DUMP_TOOL) + " --classify '" + link.string() + "'");
    EXPECT_EQ(std::count(classified.begin(), classified.end(), '\n'),
              static_cast<long>(ReplayedFrames()));
    EXPECT_TRUE(CloseFromFileMenu(doc, frame));
    EXPECT_EQ(ExitProgram(), 0);
}

// File > Save onto a full disk: the user is told the file and the system's
// reason, the old file stays whole and the list keeps its changes.
TEST(Program, SaveOntoAFullDiskTellsTheFileAndTheReason) {
    const std::filesystem::path folder = std::filesystem::path(TestHome()) / "out" / "full";
    ScopedTmpfs disk(folder, 256 * 1024);
    if (!disk.Mounted()) {
        EXPECT_EQ(ExitProgram(), 0);
        GTEST_SKIP() << disk.WhyNot();
    }
    const std::filesystem::path path = folder / "list.kpz";
    RunTool(std::string(VEXA_DUMP_TOOL) + " --save '" + path.string() + "' '" + ReplayedCapture() +
            "'");
    wxDocument* doc = OpenAndBookmark(path);
    ASSERT_NE(doc, nullptr);
    wxFrame* frame = FrameOf(doc);
    const std::string before = FileBytes(path);
    disk.Fill();
    std::vector<std::string> told;
    DocPromptOverride prompt([&](const std::string& text, long) {
        told.push_back(text);
        return wxNO;
    });
    SaveFromFileMenu(frame);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0],
              "Failed to save the file.\n\"" + path.string() + "\": No space left on device");
    EXPECT_EQ(FileBytes(path), before);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(CloseFromFileMenu(doc, frame));
    EXPECT_EQ(ExitProgram(), 0);
}

// A settings folder that cannot be written, and a data folder on a read-only
// disk: what the session changed cannot be stored, and Exit says so once,
// naming each file with the system's reason.
TEST(Program, SettingsThatCannotBeStoredAreToldAtExit) {
    const std::filesystem::path folder = std::filesystem::path(TestHome()) / "config" / "vexa";
    std::filesystem::remove_all(folder);
    // A file in the folder's place (the tests may run as root, whom a
    // read-only folder does not stop).
    std::ofstream(folder) << "in the way";
    const std::filesystem::path dataFolder = std::filesystem::path(TestHome()) / "data" / "vexa";
    ScopedTmpfs readOnly(dataFolder, 64 * 1024, true);
    TestApp().messages.clear();
    EXPECT_EQ(ExitProgram(), 0);
    std::vector<std::string> told;
    for (const std::string& message : TestApp().messages) {
        if (message.find("could not be stored") != std::string::npos) told.push_back(message);
    }
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find((folder / "registry").string() + "\": Not a directory"),
              std::string::npos)
        << told[0];
    if (!readOnly.Mounted()) GTEST_SKIP() << "the data file's part: " << readOnly.WhyNot();
    EXPECT_NE(
        told[0].find("\"" + (dataFolder / "default.vexa").string() + "\": Read-only file system"),
        std::string::npos)
        << told[0];
}

// A start on a full settings disk: the user is told at once, in a message
// box, which file cannot be written and why, not only at exit.
TEST(FullDiskStart, ASettingsFileThatCannotBeWrittenIsToldAtStart) {
    if (!FullDiskWhyNot().empty()) {
        EXPECT_EQ(ExitProgram(), 0);
        GTEST_SKIP() << FullDiskWhyNot();
    }
    const std::string told = "The settings cannot be stored:\n\"" +
                             platform::RegistryStore::DefaultFile().string() +
                             "\": No space left on device\n";
    const auto toldAtStart = [&] {
        for (const std::string& message : TestApp().messages) {
            if (message.rfind(told, 0) == 0) return true;
        }
        return false;
    };
    EXPECT_TRUE(WaitFor(toldAtStart));
    EXPECT_EQ(ExitProgram(), 0);
}

TEST(Program, WithAutomaticStartOffANewPacketListWaitsForStart) {
    TestApp().WriteSetting("AutoStart", 0);
    auto* doc = dynamic_cast<CPacketListDoc*>(NewDocument(kCmdFileNewPacketList));
    ASSERT_NE(doc, nullptr);
    auto* frame = dynamic_cast<CPacketListFrame*>(FrameOf(doc));
    ASSERT_NE(frame, nullptr);
    // An automatic start comes as a queued command: once the queue is worked
    // off, none came.
    PumpEvents();
    EXPECT_FALSE(doc->IsCollecting());
    EXPECT_FALSE(doc->IsModified());
    ASSERT_TRUE(MenuEnabled(frame, doccmd::kStartCollect));
    SendCommand(frame, doccmd::kStartCollect);
    EXPECT_TRUE(doc->IsCollecting());
    CPacketGrid* grid = frame->ListView()->Grid();
    EXPECT_TRUE(
        WaitFor([&] { return grid->GetNumberRows() >= static_cast<int>(ReplayedFrames()); }));
    DocPromptOverride prompt([](const std::string&, long) { return wxNO; });
    EXPECT_EQ(ExitProgram(), 0);
}

// True when the collector shows a row beside the heading.
bool CountedARow(CStatCollectorBase& collector) {
    const std::string rows = StatsRows(collector);
    return rows.find('\n') + 1 < rows.size();
}

// Statistics types of different families: systems, pairs, connections.
class ProgramStatistics : public ::testing::TestWithParam<const char*> {};

TEST_P(ProgramStatistics, NewStatisticsStartsCountsAsVexaDumpAndCloses) {
    const std::string module = GetParam();
    const StatTypeEntry* type = FindStatType(module.c_str());
    ASSERT_NE(type, nullptr);
    auto* doc = dynamic_cast<CPacketStatDoc*>(
        NewDocument(kCmdFileNewStatistics,
                    [type](omSettingsDlg& dialog) { ChooseStatisticsModule(dialog, *type); }));
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->ModuleKey(), module);
    ASSERT_TRUE(WaitFor([&] { return Collecting(doc); })) << "started by itself";
    wxFrame* frame = FrameOf(doc);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(doc->GetTitle(), type->GetDisplayName(true)) << "Easy Statistics is on";
    EXPECT_EQ(frame->GetTitle(), doc->GetTitle());
    EXPECT_TRUE(MenuHas(frame, doccmd::kCaptureSettings));
    EXPECT_TRUE(MenuHas(frame, doccmd::kEmptyBuffer));
    EXPECT_TRUE(MenuEnabled(frame, doccmd::kStopCollect));

    const std::string expected = RunTool(std::string(VEXA_DUMP_TOOL) + " --stats " + module + " '" +
                                         ReplayedCapture() + "'");
    ASSERT_NE(expected.find('\n'), std::string::npos);
    // The window counts the whole replay while it collects, and Stop keeps it.
    EXPECT_TRUE(WaitFor([&] { return StatsRows(*doc->Collector()) == expected; }))
        << StatsRows(*doc->Collector()) << "vexa-dump:\n"
        << expected;
    SendCommand(frame, doccmd::kStopCollect);
    EXPECT_FALSE(doc->IsCollecting());
    doc->Collector()->UpdateTotals();
    EXPECT_EQ(StatsRows(*doc->Collector()), expected);
    SaveScreenshot(frame, "program_statistics_" + module + ".png");

    std::vector<std::string> prompts;
    DocPromptOverride prompt([&](const std::string& text, long) {
        prompts.push_back(text);
        return wxCANCEL;
    });
    EXPECT_TRUE(CloseFromFileMenu(doc, frame));
    EXPECT_TRUE(prompts.empty()) << "statistics hold nothing to save";
    EXPECT_EQ(ExitProgram(), 0);
}

INSTANTIATE_TEST_SUITE_P(Types, ProgramStatistics,
                         ::testing::Values("L2AddrStat", "L3toL3Stat", "L3betwL3Stat"));

TEST(Program, LoadOverTimeStartsByItselfAndKeepsThePeriodAtStop) {
    auto* doc = dynamic_cast<CTimeStatDoc*>(NewDocument(kCmdFileNewLoadOverTime));
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->HasSettings());
    ASSERT_TRUE(WaitFor([&] { return Collecting(doc); })) << "started by itself";
    wxFrame* frame = FrameOf(doc);
    ASSERT_NE(frame, nullptr);
    const StatTypeEntry* type = FindStatType(doc->Settings().module.c_str());
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(doc->GetTitle(), type->GetDisplayName(true));
    EXPECT_EQ(frame->GetTitle(), doc->GetTitle());
    EXPECT_TRUE(MenuEnabled(frame, doccmd::kStopCollect));
    EXPECT_FALSE(MenuEnabled(frame, doccmd::kCaptureSettings));
    ASSERT_TRUE(WaitFor([&] { return HistoryTotal(doc) > 0; })) << "the replay reached the chart";
    SendCommand(frame, doccmd::kStopCollect);
    EXPECT_FALSE(doc->IsCollecting());
    EXPECT_GT(HistoryTotal(doc), 0) << "Stop keeps what the chart counted";
    PumpEvents();
    SaveScreenshot(frame, "program_load_over_time.png");
    EXPECT_TRUE(CloseFromFileMenu(doc, frame));
    EXPECT_EQ(ExitProgram(), 0);
}

TEST(Program, ReportGeneratorSchedulesItsFirstRunByItself) {
    auto* doc = dynamic_cast<CReportDoc*>(NewDocument(kCmdFileNewReport));
    ASSERT_NE(doc, nullptr);
    wxFrame* frame = FrameOf(doc);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(doc->GetTitle(), "Report1");
    EXPECT_EQ(frame->GetTitle(), "Report1");
    ASSERT_TRUE(WaitFor([&] { return doc->Runs().size() == 1; })) << "its first run waits";
    EXPECT_TRUE(doc->IsSchedulingActive());
    EXPECT_TRUE(MenuEnabled(frame, doccmd::kCaptureSettings));
    EXPECT_FALSE(MenuEnabled(frame, doccmd::kStartCollect)) << "runs start collection";
    EXPECT_TRUE(CloseFromFileMenu(doc, frame));
    EXPECT_EQ(ExitProgram(), 0);
}

TEST(Program, ScheduledCollectorStartsByItselfAndCloses) {
    auto* doc = dynamic_cast<CSchedCollDoc*>(NewDocument(kCmdFileNewScheduledCollector));
    ASSERT_NE(doc, nullptr);
    wxFrame* frame = FrameOf(doc);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(doc->GetTitle(), "Packet Collector1");
    EXPECT_EQ(frame->GetTitle(), doc->GetTitle());
    ASSERT_TRUE(doc->IsManual()) << "the default collector is started by hand";
    ASSERT_TRUE(WaitFor([&] { return Collecting(doc); })) << "started by itself";
    EXPECT_TRUE(MenuEnabled(frame, doccmd::kStopCollect));
    SendCommand(frame, doccmd::kStopCollect);
    EXPECT_FALSE(doc->IsCollecting());
    EXPECT_TRUE(CloseFromFileMenu(doc, frame));
    EXPECT_EQ(ExitProgram(), 0);
}

// Exit with a document of every kind open, collecting or stopped: each ends in
// order, no event reaches a document that is gone, and the status is 0.
TEST(Program, ExitWithEveryKindOfDocumentOpenEndsCleanly) {
    std::vector<wxWeakRef<wxDocument>> docs;
    for (int command : {kCmdFileNewStatistics, kCmdFileNewLoadOverTime, kCmdFileNewPacketList,
                        kCmdFileNewReport, kCmdFileNewScheduledCollector}) {
        wxDocument* doc = NewDocument(command);
        ASSERT_NE(doc, nullptr) << command;
        docs.emplace_back(doc);
    }
    // Windows repaint while they go: the statistics grid and the chart last,
    // once the statistics have counted the replay and the chart collects.
    auto* stats = dynamic_cast<CPacketStatDoc*>(docs[0].get());
    auto* load = dynamic_cast<CTimeStatDoc*>(docs[1].get());
    ASSERT_TRUE(WaitFor([&] {
        return Collecting(stats) && stats->Collector() && CountedARow(*stats->Collector()) &&
               Collecting(load);
    }));
    DocPromptOverride prompt([](const std::string&, long) { return wxNO; });
    EXPECT_EQ(ExitProgram(), 0);
    for (const wxWeakRef<wxDocument>& doc : docs) EXPECT_FALSE(doc);
}

namespace {

// The columns of a report list that show only in part: a heading or a text
// wider than its column (the first column holds the check box too), or
// columns wider together than the list.
void CollectCutListColumns(const wxListCtrl& list, const std::string& key,
                           std::vector<std::string>& cut) {
    wxClientDC dc(const_cast<wxListCtrl*>(&list));
    dc.SetFont(list.GetFont());
    const int checkBox =
        list.HasCheckBoxes()
            ? wxRendererNative::Get().GetCheckBoxSize(const_cast<wxListCtrl*>(&list)).x
            : 0;
    int total = 0;
    for (int col = 0; col < list.GetColumnCount(); ++col) {
        const int width = list.GetColumnWidth(col) - (col == 0 ? checkBox : 0);
        total += list.GetColumnWidth(col);
        wxListItem heading;
        heading.SetMask(wxLIST_MASK_TEXT);
        list.GetColumn(col, heading);
        std::vector<wxString> texts = {heading.GetText()};
        for (long item = 0; item < std::min(list.GetItemCount(), 200); ++item) {
            texts.push_back(list.GetItemText(item, col));
        }
        // A column with nothing to show (no source has a condition) may
        // take no room.
        for (const wxString& text : texts) {
            if (!text.empty() && dc.GetTextExtent(text).x + 8 > width) {
                cut.push_back(key + ": " + text.utf8_string());
                break;
            }
        }
    }
    if (total > list.GetClientSize().x) cut.push_back(key + ": list columns");
}

// What a page cuts although it fits: a drop-down list narrower than its chosen
// text, a grid that cannot show all of its columns, a list column cut.
void CollectCutControls(const wxWindow& window, const std::string& key,
                        std::vector<std::string>& cut) {
    for (const wxWindow* child : window.GetChildren()) {
        if (!child->IsShown()) continue;
        if (const auto* box = dynamic_cast<const wxComboBox*>(child)) {
            if (box->GetSize().x < box->GetTextExtent(box->GetValue()).x) {
                cut.push_back(key + ": " + box->GetValue().utf8_string());
            }
        } else if (const auto* list = dynamic_cast<const wxListCtrl*>(child);
                   list && list->InReportView()) {
            CollectCutListColumns(*list, key, cut);
            continue;
        } else if (const auto* grid = dynamic_cast<const wxGrid*>(child)) {
            int width = grid->GetRowLabelSize();
            for (int col = 0; col < grid->GetNumberCols(); ++col) width += grid->GetColSize(col);
            if (width > grid->GetClientSize().x) cut.push_back(key + ": grid columns");
            continue;
        }
        CollectCutControls(*child, key, cut);
    }
}

}  // namespace

// On a fresh settings folder, the settings dialog of every File > New command
// shows each of its pages whole: no page asks for more room than the dialog
// gives it, and none cuts a chosen module's name or a column of its grids.
TEST(Program, EveryPageOfEveryNewDocumentsSettingsFits) {
    const std::pair<int, const char*> commands[] = {{kCmdFileNewStatistics, "statistics"},
                                                    {kCmdFileNewReport, "report"},
                                                    {kCmdFileNewPacketList, "packet_list"},
                                                    {kCmdFileNewLoadOverTime, "load_over_time"},
                                                    {kCmdFileNewScheduledCollector, "collector"}};
    for (const auto& [command, name] : commands) {
        SCOPED_TRACE(name);
        std::vector<std::string> tooSmall;
        int pages = 0;
        WhenModal<omSettingsDlg>([&](omSettingsDlg& dialog) {
            omSettingsManager& manager = dialog.GetManager();
            const auto groups = manager.GetBar();
            for (size_t g = 0; g < groups.size(); ++g) {
                for (size_t i = 0; i < groups[g].pages.size(); ++i, ++pages) {
                    manager.ActivatePage(static_cast<int>(g), static_cast<int>(i));
                    PumpEvents();
                    const std::string key = groups[g].pages[i]->GetKey();
                    auto* page = dynamic_cast<omSettingsWxPage*>(groups[g].pages[i]);
                    const wxWindow* window = page ? page->GetWindow() : nullptr;
                    if (!window) continue;
                    const wxSize best = window->GetBestSize();
                    const wxSize area = dialog.GetPageParent()->GetClientSize();
                    if (best.x > area.x || best.y > area.y) {
                        tooSmall.push_back(key + " needs " + std::to_string(best.x) + "x" +
                                           std::to_string(best.y) + ", has " +
                                           std::to_string(area.x) + "x" + std::to_string(area.y));
                    }
                    CollectCutControls(*window, key, tooSmall);
                }
            }
            PressButton(dialog, wxID_CANCEL);
        });
        SendCommand(TestApp().GetMainFrame(), command);
        PumpEvents();
        EXPECT_GT(pages, 1);
        EXPECT_TRUE(tooSmall.empty()) << ::testing::PrintToString(tooSmall);
    }
    EXPECT_TRUE(Documents().GetDocumentsVector().empty()) << "every dialog was cancelled";
    EXPECT_EQ(ExitProgram(), 0);
}

namespace {

// The texts of a schedule window's lines, the newest first.
std::vector<std::string> StatusLines(wxDocument* doc) {
    std::vector<std::string> lines;
    auto* view = dynamic_cast<CMessageView*>(doc->GetFirstView());
    if (!view) return lines;
    omMessageList& messages = const_cast<omMessageList&>(view->GetMessages());
    for (long row = 0; row < messages.GetNumRows(); ++row) {
        CUGCell cell;
        std::string text;
        if (messages.GetCell(0, row, &cell) == kUgSuccess) cell.GetTextCopy(text);
        lines.push_back(text);
    }
    return lines;
}

}  // namespace

// The replayed adapter that has played its file to the end stays on the
// Packet Sources page, marked as ended, and a document started on it says so.
TEST(Program, AnEndedReplayStaysListedAndADocumentStartedOnItSaysSo) {
    auto* list = dynamic_cast<CPacketListDoc*>(NewDocument(kCmdFileNewPacketList));
    ASSERT_NE(list, nullptr);
    const CCaptureManager& capture = TestApp().GetCaptureManager();
    ASSERT_EQ(capture.Sources().size(), 1u);
    const CPacketSource& source = *capture.Sources()[0];
    ASSERT_TRUE(WaitFor([&] { return source.HasEnded(); })) << "the replay played to its end";
    EXPECT_TRUE(TestApp().messages.empty());

    wxString listed, condition;
    wxDocument* stats = NewDocument(kCmdFileNewStatistics, [&](omSettingsDlg& dialog) {
        wxListCtrl* adapters = ShowPacketSourcesPage(dialog);
        if (!adapters || adapters->GetItemCount() != 1) return;
        listed = adapters->GetItemText(0, 1);
        condition = adapters->GetItemText(0, 2);
    });
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(listed.utf8_string(), source.GetDeviceInfo()->adapterName);
    EXPECT_EQ(condition, "ended");
    // The docked Packet Sources window says so too, and every text fits its
    // column (a name too long for the window's width is shortened).
    auto* sources = dynamic_cast<CPacketSourceDoc*>(TestApp().GetPacketSourceDocument());
    ASSERT_NE(sources, nullptr);
    auto* sourceView = dynamic_cast<CPacketSourceView*>(sources->GetViews().GetFirst()->GetData());
    ASSERT_NE(sourceView, nullptr);
    wxGrid& sourceGrid = *sourceView->GetGrid();
    EXPECT_TRUE(WaitFor([&] { return sourceGrid.GetRowLabelValue(1) == "ended"; }))
        << sourceGrid.GetRowLabelValue(1);
    EXPECT_EQ(sourceGrid.GetCellValue(0, 0).utf8_string(), source.GetDeviceInfo()->adapterName);
    wxClientDC dc(sourceGrid.GetGridWindow());
    dc.SetFont(sourceGrid.GetDefaultCellFont());
    for (int col = 0; col < sourceGrid.GetNumberCols(); ++col) {
        for (int row = 0; row < sourceGrid.GetNumberRows(); ++row) {
            const wxString text = sourceGrid.GetCellValue(row, col);
            EXPECT_LE(dc.GetTextExtent(text).x + 6, sourceGrid.GetColSize(col)) << text;
        }
    }
    const std::string said = "Packet source 1 (" + source.GetDeviceInfo()->adapterName +
                             ") has ended: it delivers no more packets.";
    EXPECT_TRUE(WaitFor([&] {
        return std::find(TestApp().messages.begin(), TestApp().messages.end(), said) !=
               TestApp().messages.end();
    })) << ::testing::PrintToString(TestApp().messages);

    // The source's end is told in a box once: documents made on it later say
    // so on the main window's status line, and in their own status lines.
    const auto statusLine = [] {
        return TestApp().GetMainFrame()->GetStatusBar()->GetStatusText(0).utf8_string();
    };
    TestApp().GetMainFrame()->SetStatusText("");
    ASSERT_NE(NewDocument(kCmdFileNewPacketList), nullptr);
    EXPECT_TRUE(WaitFor([&] { return statusLine() == said; })) << statusLine();
    // A Scheduled Collector, which starts collecting by itself, as well.
    TestApp().GetMainFrame()->SetStatusText("");
    auto* collector = dynamic_cast<CSchedCollDoc*>(NewDocument(kCmdFileNewScheduledCollector));
    ASSERT_NE(collector, nullptr);
    EXPECT_TRUE(WaitFor([&] {
        const std::vector<std::string> lines = StatusLines(collector);
        return std::find(lines.begin(), lines.end(), said) != lines.end();
    })) << ::testing::PrintToString(StatusLines(collector));
    PumpEvents();
    EXPECT_EQ(std::count(TestApp().messages.begin(), TestApp().messages.end(), said), 1)
        << ::testing::PrintToString(TestApp().messages);
    EXPECT_TRUE(collector->IsCollecting());
    DocPromptOverride prompt([](const std::string&, long) { return wxNO; });
    EXPECT_EQ(ExitProgram(), 0);
}

namespace {

// Opens a packet list, which plays every replayed adapter, and waits until
// every one has played its file to the end.
bool PlayEveryReplayToItsEnd() {
    if (!NewDocument(kCmdFileNewPacketList)) return false;
    const CCaptureManager& capture = TestApp().GetCaptureManager();
    return WaitFor([&] {
        return std::all_of(capture.Sources().begin(), capture.Sources().end(),
                           [](const auto& source) { return source->HasEnded(); });
    });
}

std::string EndedNote(const CPacketSource& source) {
    return "Packet source " + std::to_string(source.GetDeviceInfo()->sourceIndex + 1) + " (" +
           source.GetDeviceInfo()->adapterName + ") has ended: it delivers no more packets.";
}

}  // namespace

// A collection started by hand on a source that had ended got no packet:
// Stop writes its list and says that it holds none.
TEST(Program, AScheduledCollectorStoppedWithoutPacketsSaysItsListHoldsNone) {
    ASSERT_TRUE(PlayEveryReplayToItsEnd());
    auto* doc = dynamic_cast<CSchedCollDoc*>(NewDocument(kCmdFileNewScheduledCollector));
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(WaitFor([&] { return Collecting(doc); })) << "started by itself";
    const std::vector<omSchedCollObject*> runs = doc->RunningRuns();
    ASSERT_EQ(runs.size(), 1u);
    const std::string path = runs.front()->FilePath();
    SendCommand(FrameOf(doc), doccmd::kStopCollect);
    const std::string said = "\"" + path + "\" " + CSchedCollDoc::kNoPacketsText;
    EXPECT_TRUE(WaitFor([&] {
        return std::count(TestApp().messages.begin(), TestApp().messages.end(), said) == 1;
    })) << ::testing::PrintToString(TestApp().messages);
    const std::vector<std::string> lines = StatusLines(doc);
    EXPECT_NE(std::find(lines.begin(), lines.end(), said), lines.end())
        << ::testing::PrintToString(lines);
    EXPECT_TRUE(std::filesystem::exists(path));
    SaveScreenshot(FrameOf(doc), "program_collector_empty_stop.png");
    DocPromptOverride prompt([](const std::string&, long) { return wxNO; });
    EXPECT_EQ(ExitProgram(), 0);
}

// Two replayed adapters, both played to their end before a report generator's
// periods: each ended source has a line of its own, which every later period
// updates (its time, how many periods found it so) instead of adding one,
// and a run that nobody started by hand opens no message box. At 1280x800 the
// status column leaves the time in sight: a long line ends in an ellipsis
// and shows whole in its tooltip.
TEST(ProgramTwoSources, ReportStatusListsEachEndedSourceOnItsOwnLineWithoutABox) {
    const CCaptureManager& capture = TestApp().GetCaptureManager();
    ASSERT_EQ(capture.Sources().size(), 2u) << "the suite runs over two replays";
    TestApp().GetMainFrame()->SetSize(wxSize(1280, 800));
    platform::ManualClock clock(platform::CounterNow(), platform::RealtimeNow());
    platform::ScopedClockSource useClock(clock);
    ASSERT_TRUE(PlayEveryReplayToItsEnd());
    TestApp().messages.clear();

    auto* doc = dynamic_cast<CReportDoc*>(NewDocument(kCmdFileNewReport));
    ASSERT_NE(doc, nullptr);
    const std::vector<std::string> ended = {EndedNote(*capture.Sources()[0]),
                                            EndedNote(*capture.Sources()[1])};
    const auto advanceTo = [&clock](int64_t when) {
        const int64_t now = platform::UnixTimeSeconds();
        if (when > now) clock.Advance((when - now) * 1'000'000'000LL);
    };
    const auto countOf = [&](const std::string& text) {
        const std::vector<std::string> lines = StatusLines(doc);
        return std::count(lines.begin(), lines.end(), text);
    };
    // The latest planned start: a period begins as the one before it ends.
    const auto nextStart = [doc] {
        int64_t latest = 0;
        for (const omReportObject* run : doc->Runs()) latest = std::max(latest, run->StartTime());
        return latest;
    };
    int64_t lastStart = 0;
    for (int period = 1; period <= 3; ++period) {
        SCOPED_TRACE(period);
        ASSERT_TRUE(WaitFor([&] { return nextStart() > lastStart; })) << "a run waits";
        lastStart = nextStart();
        advanceTo(lastStart);
        const std::string times =
            period == 1 ? std::string() : " (" + std::to_string(period) + " times)";
        ASSERT_TRUE(WaitFor([&] {
            return countOf(ended[0] + times) == 1 && countOf(ended[1] + times) == 1;
        })) << ::testing::PrintToString(StatusLines(doc));
        for (const std::string& line : StatusLines(doc)) {
            EXPECT_TRUE(line.find("has ended") == std::string::npos ||
                        line.ends_with(times.empty() ? std::string(".") : times))
                << "one line a source: " << line;
        }
        PumpEvents();
        EXPECT_EQ(TestApp().messages, std::vector<std::string>{});
    }
    PumpEvents();
    SaveScreenshot(TestApp().GetMainFrame(), "program_report_status.png");
    auto* view = dynamic_cast<CMessageView*>(doc->GetFirstView());
    ASSERT_NE(view, nullptr);
    CGridCtrl& grid = *view->GetGrid();
    ASSERT_EQ(grid.GetNumberCols(), 2);
    EXPECT_LE(grid.GetColSize(0) + grid.GetColSize(1), grid.GetGridWindow()->GetClientSize().x)
        << "the Time column in sight";
    const std::vector<std::string> shown = StatusLines(doc);
    ASSERT_EQ(shown.size(), static_cast<size_t>(grid.GetNumberRows()));
    bool cut = false;
    for (long row = 0; row < grid.GetNumberRows(); ++row) {
        const wxString text = wxString::FromUTF8(shown[static_cast<size_t>(row)]);
        EXPECT_EQ(grid.CutText(1, row), "") << "the time whole";
        const wxString tip = grid.CutText(0, row);
        EXPECT_TRUE(tip.empty() || tip == text) << tip;
        cut = cut || !tip.empty();
    }
    EXPECT_TRUE(cut) << "a line longer than its column";
    for (const std::string& line : StatusLines(doc)) {
        EXPECT_EQ(line.find('\n'), std::string::npos) << "one message a line: " << line;
    }
    // The schedule's state is told at the top, above every line of what happened.
    const std::vector<std::string> lines = StatusLines(doc);
    const auto isState = [](const std::string& line) {
        return line.starts_with(CReportDoc::kScheduledText) ||
               line.starts_with(CReportDoc::kRunningTillText);
    };
    EXPECT_TRUE(std::is_partitioned(lines.begin(), lines.end(), isState))
        << ::testing::PrintToString(lines);
    EXPECT_TRUE(isState(lines.front())) << ::testing::PrintToString(lines);
    DocPromptOverride prompt([](const std::string&, long) { return wxNO; });
    EXPECT_EQ(ExitProgram(), 0);
}

// Plain and multicast DNS count in rows of their own in Traffic per Protocol
// (Detailed), each shown with its own description.
TEST(ProgramTwoSources, TrafficPerProtocolShowsPlainAndMulticastDnsInRowsOfTheirOwn) {
    ASSERT_EQ(TestApp().GetCaptureManager().Sources().size(), 2u)
        << "the suite runs over two replays";
    const StatTypeEntry* type = FindStatType("HighDetlProtStat");
    ASSERT_NE(type, nullptr);
    auto* doc = dynamic_cast<CPacketStatDoc*>(
        NewDocument(kCmdFileNewStatistics,
                    [type](omSettingsDlg& dialog) { ChooseStatisticsModule(dialog, *type); }));
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->ModuleKey(), "HighDetlProtStat");
    ASSERT_TRUE(WaitFor([&] { return Collecting(doc); })) << "started by itself";
    // dns_and_mdns.pcap: two frames to and from port 53, three on port 5353.
    EXPECT_TRUE(WaitFor([&] {
        const std::string rows = StatsRows(*doc->Collector());
        return rows.find("\nDNS\t2\t") != std::string::npos &&
               rows.find("\nmDNS\t3\t") != std::string::npos;
    })) << StatsRows(*doc->Collector());
    SendCommand(FrameOf(doc), doccmd::kStopCollect);
    std::map<std::string, std::string> descriptions;
    for (const auto* e : stat_test::EntriesOf<StatNonDuplexEntry>(*doc->Collector())) {
        const omDecodeDataElem* protocol = e->Protocol(1);
        const std::string name = protocol && protocol->name ? protocol->name : "";
        if (name.find("DNS") == std::string::npos) continue;
        descriptions[name] = protocol->description ? protocol->description : "";
    }
    EXPECT_EQ(descriptions, (std::map<std::string, std::string>{
                                {"DNS", "DNS - Domain Name System"},
                                {"mDNS", "mDNS - Multicast Domain Name System"}}));
    TestApp().GetMainFrame()->SetSize(wxSize(1600, 1000));
    PumpEvents();
    SaveScreenshot(TestApp().GetMainFrame(), "program_traffic_per_protocol_dns.png");
    DocPromptOverride prompt([](const std::string&, long) { return wxNO; });
    EXPECT_EQ(ExitProgram(), 0);
}

// A replay at its recorded pace ends while the documents still collect: the
// docked Packet Sources window marks it as ended all the same, in its row
// heading. Its long name is shortened to keep the loss counters inside the
// window's width, and whole in its tooltip. A replayed file has no address
// to keep a name with: a double click on the name, F2 and Insert say so and
// edit nothing.
TEST(PacedReplay, TheDockMarksTheEndedSourceAndKeepsItsCountersInSight) {
    auto* sources = dynamic_cast<CPacketSourceDoc*>(TestApp().GetPacketSourceDocument());
    ASSERT_NE(sources, nullptr);
    auto* view = dynamic_cast<CPacketSourceView*>(sources->GetViews().GetFirst()->GetData());
    ASSERT_NE(view, nullptr);
    wxGrid& grid = *view->GetGrid();
    const std::string name = std::filesystem::path(kLongReplayName).string();
    auto* list = dynamic_cast<CPacketListDoc*>(NewDocument(kCmdFileNewPacketList));
    ASSERT_NE(list, nullptr);
    const CPacketSource& source = *TestApp().GetCaptureManager().Sources()[0];
    ASSERT_EQ(source.GetDeviceInfo()->adapterName, name);
    ASSERT_TRUE(WaitFor([&] { return source.HasEnded(); })) << "the replay played to its end";
    EXPECT_TRUE(list->IsCollecting());
    EXPECT_TRUE(WaitFor([&] { return grid.GetRowLabelValue(1) == "ended"; }))
        << grid.GetRowLabelValue(1);
    EXPECT_EQ(view->NameTip(0).utf8_string(), name + " (ended)");

    wxClientDC dc(grid.GetGridWindow());
    dc.SetFont(grid.GetDefaultCellFont());
    const auto checkLayout = [&] {
        const wxString shown = grid.GetCellValue(0, 0);
        SCOPED_TRACE(shown.utf8_string());
        const wxString whole = wxString::FromUTF8(name);
        EXPECT_LE(dc.GetTextExtent(shown).x + 6, grid.GetColSize(0));
        if (shown != whole) {
            EXPECT_TRUE(ShortenedFrom(shown, whole)) << "both ends kept around an ellipsis";
        }
        // The loss counters show within the window's width.
        const int room = grid.GetClientSize().x - grid.GetRowLabelSize();
        EXPECT_LE(grid.GetColSize(0) + grid.GetColSize(1), room);
    };
    {
        SCOPED_TRACE("the window's default width");
        EXPECT_GT(dc.GetTextExtent(wxString::FromUTF8(name)).x, grid.GetColSize(0))
            << "the name is too long for the default width";
        checkLayout();
    }
    {
        SCOPED_TRACE("a wider window");
        const int narrower = grid.GetColSize(0);
        grid.SetSize(grid.GetSize().x * 3 / 2, grid.GetSize().y);
        EXPECT_TRUE(WaitFor([&] { return grid.GetColSize(0) > narrower; }));
        checkLayout();
    }

    std::vector<std::string> told;
    DocPromptOverride prompt([&told](const std::string& text, long) {
        told.push_back(text);
        return wxNO;
    });
    grid.SetGridCursor(0, 0);
    wxGridEvent click(grid.GetId(), wxEVT_GRID_CELL_LEFT_DCLICK, &grid, 0, 0);
    grid.ProcessWindowEvent(click);
    PumpEvents();
    EXPECT_FALSE(grid.IsCellEditControlShown());
    const std::string why = "The name of packet source 1 (" + name +
                            ") cannot be changed here: a name is kept with an adapter's MAC "
                            "address, and this source has none.";
    EXPECT_EQ(told, std::vector<std::string>{why});
    // F2 and Insert typed on the name say so as well, while the packet
    // list's window (whose menu has F2) is open too.
    for (const char* key : {"F2", "Insert"}) {
        SCOPED_TRACE(key);
        told.clear();
        grid.SetFocus();
        grid.SetGridCursor(0, 0);
        PumpEvents();
        ASSERT_TRUE(TypeAhead(*TestApp().GetMainFrame(), {{key}}));
        EXPECT_TRUE(WaitFor([&] { return !told.empty(); }));
        EXPECT_EQ(told, std::vector<std::string>{why});
        EXPECT_FALSE(grid.IsCellEditControlShown());
    }
    told.clear();
    EXPECT_EQ(ExitProgram(), 0);
}

// A settings dialog that grows for a wider page stays inside the screen's
// work area: it moves back from the edge, and a page larger than the area
// scrolls in it.
TEST(Program, ASettingsDialogStaysInsideTheScreenWhenAPageWidensIt) {
    std::vector<std::string> outside;
    WhenModal<omSettingsDlg>([&](omSettingsDlg& dialog) {
        const wxRect area = wxDisplay(0u).GetClientArea();
        omSettingsManager& manager = dialog.GetManager();
        const auto groups = manager.GetBar();
        for (size_t g = 0; g < groups.size(); ++g) {
            for (size_t i = 0; i < groups[g].pages.size(); ++i) {
                // The user has moved the dialog to the screen's right edge.
                dialog.Move(area.GetRight() + 1 - dialog.GetSize().x, area.y);
                manager.ActivatePage(static_cast<int>(g), static_cast<int>(i));
                PumpEvents();
                if (!area.Contains(dialog.GetRect())) {
                    outside.push_back(groups[g].pages[i]->GetKey());
                }
            }
        }
        PressButton(dialog, wxID_CANCEL);
    });
    SendCommand(TestApp().GetMainFrame(), kCmdFileNewStatistics);
    PumpEvents();
    EXPECT_TRUE(outside.empty()) << ::testing::PrintToString(outside);

    // A work area smaller than a page: the page scrolls.
    WhenModal<omSettingsDlg>([&](omSettingsDlg& dialog) {
        const wxSize small(400, 300);
        dialog.SetMinSize(small);
        dialog.SetSize(small);
        PumpEvents();
        const wxWindow* area = dialog.GetPageParent();
        EXPECT_TRUE(area->HasScrollbar(wxHORIZONTAL) || area->HasScrollbar(wxVERTICAL));
        PressButton(dialog, wxID_CANCEL);
    });
    SendCommand(TestApp().GetMainFrame(), kCmdFileNewStatistics);
    PumpEvents();
    EXPECT_EQ(ExitProgram(), 0);
}

// The filter lists of an address filter page show each address beside its
// name, whole, as the address list above them does.
TEST(Program, AddressFilterListsShowTheAddressBesideTheName) {
    std::vector<std::string> rows;
    WhenModal<omSettingsDlg>([&](omSettingsDlg& dialog) {
        CDlgAddressFilter* page = ShowAddressFilterPage(dialog, "macflt");
        if (!page) {
            PressButton(dialog, wxID_CANCEL);
            return;
        }
        wxListCtrl* addresses = page->GetAddressList();
        // A double click on each of the first two addresses puts it on the
        // destination list.
        DoubleClickAddresses(*addresses, {0, 1});
        PumpEvents();
        wxListCtrl* list = page->GetDestList();
        wxClientDC dc(list);
        dc.SetFont(list->GetFont());
        for (long item = 0; item < list->GetItemCount(); ++item) {
            rows.push_back(
                (list->GetItemText(item, 0) + "|" + list->GetItemText(item, 1)).utf8_string());
            for (int col = 0; col < 2; ++col) {
                EXPECT_LT(dc.GetTextExtent(list->GetItemText(item, col)).x,
                          list->GetColumnWidth(col))
                    << rows.back();
            }
            EXPECT_EQ(list->GetItemText(item, 1), addresses->GetItemText(item, 2))
                << "the raw address of the address list";
        }
        PressButton(dialog, wxID_CANCEL);
    });
    SendCommand(TestApp().GetMainFrame(), kCmdFileNewPacketList);
    PumpEvents();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_NE(rows[0], rows[1]);
    EXPECT_EQ(ExitProgram(), 0);
}
