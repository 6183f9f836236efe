// A file or folder named with bytes that are no UTF-8 (here "caf\351"), as
// another locale or program made it: every chooser hands the system the
// same bytes, messages and the recent-file list show the byte as an octal
// escape, and the recent entry opens the file it names. A name typed into a
// chooser is text: such a name is reached by choosing its folder or file.

#include <gtest/gtest.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "addressdb/addr_database.h"
#include "capture/gui/doc_prompt.h"
#include "decode/decode_module_manager.h"
#include "foundation/ui/gui/file_name_text.h"
#include "packetlist/gui/packet_list_frame.h"
#include "shell/gui/main_frame.h"
#include "stats/reports/gui/dlg_report_settings.h"
#include "stats/reports/gui/report_doc.h"
#include "stats/reports/gui/time_stat_doc.h"
#include "tests/program/dialog_answers.h"
#include "tests/program/program_test_app.h"
#include "tests/program/user_steps.h"

namespace fs = std::filesystem;

namespace {

// The name's bytes, and how the user is shown them.
const std::string kName = "caf\351";
const std::string kShown = "caf\\351";

// A folder of the test's own, made fresh.
fs::path FreshFolder(const std::string& name) {
    const fs::path folder = fs::path(TestHome()) / "out" / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

wxFrame* FrameOf(wxDocument* doc) {
    wxView* view = doc ? doc->GetFirstView() : nullptr;
    return view ? dynamic_cast<wxFrame*>(view->GetFrame()) : nullptr;
}

// The schedule page's folder field as the system's bytes.
std::string FolderField(omSettingsDlg& dialog) {
    auto* field = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(CDlgScheduleBase::kDirectoryId));
    if (!field) ADD_FAILURE() << "the page has no folder field";
    return field ? FileNameBytes(field->GetValue()) : std::string();
}

}  // namespace

// Each save chooser writes into the chosen folder "caf\351" by its bytes; a
// second save to the same file asks first, naming the folder with "\351".
TEST(FileNameBytes, EverySaveChooserWritesIntoTheChosenBytesAndNamesThemEscaped) {
    CAddrInfo* info = TestApp().GetDecodeModuleManager().AddrDatabase().FindOrAddIp4Addr(
        std::array<uint8_t, 4>{10, 9, 0, 3});
    ASSERT_NE(info, nullptr);
    info->SetPersistent(true);
    auto* chart = dynamic_cast<CTimeStatDoc*>(NewDocument(appcmd::kCmdFileNewLoadOverTime));
    ASSERT_NE(chart, nullptr);
    struct Case {
        const char* what;
        std::string name;
        std::function<void()> save;
    };
    const Case cases[] = {
        {"address database export", "addresses.omadb",
         [] { SendCommand(TestApp().GetMainFrame(), appcmd::kCmdExportAddressDb); }},
        {"chart save", "chart.png", [&] { SendCommand(FrameOf(chart), cmd::kFileSaveAs); }},
    };
    const fs::path folder = FreshFolder("save-bytes") / kName;
    fs::create_directories(folder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = folder / c.name;
        {
            SaveDialogUser user(file, wxID_YES);
            c.save();
            PumpEvents();
            EXPECT_EQ(user.choosers, 1);
            EXPECT_EQ(user.questions, std::vector<std::string>{});
        }
        ASSERT_TRUE(fs::is_regular_file(file));
        EXPECT_GT(fs::file_size(file), 0u);
        SaveDialogUser again(file, wxID_YES);
        c.save();
        PumpEvents();
        ASSERT_EQ(again.details.size(), 1u);
        EXPECT_NE(again.details[0].find(kShown + "\""), std::string::npos) << again.details[0];
    }
    // Nothing was written under another name.
    size_t files = 0;
    for ([[maybe_unused]] const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        ++files;
    }
    EXPECT_EQ(files, std::size(cases));

    DocPromptOverride prompt([](const std::string&, long) { return wxNO; });
    EXPECT_EQ(ExitProgram(), 0);
}

// Import reads the chosen file "caf\351.omadb" by its bytes, and a file it
// refuses is named with "\351"; the report's folder chosen with "..." is
// kept as its bytes and a new report starts from it.
TEST(FileNameBytes, ImportAndTheReportFolderReachTheSystemAsTheChosenBytes) {
    const fs::path folder = FreshFolder("open-bytes");
    CAddrDatabase& db = TestApp().GetDecodeModuleManager().AddrDatabase();
    CAddrInfo* info = db.FindOrAddIp4Addr(std::array<uint8_t, 4>{10, 9, 0, 4});
    ASSERT_NE(info, nullptr);
    info->SetPersistent(true);
    const fs::path exported = folder / "addresses.omadb";
    {
        SaveDialogUser user(exported, wxID_YES);
        SendCommand(TestApp().GetMainFrame(), appcmd::kCmdExportAddressDb);
        PumpEvents();
    }
    const fs::path named = folder / (kName + ".omadb");
    fs::copy_file(exported, named);
    {
        SaveDialogUser user(named, wxID_OK);
        SendCommand(TestApp().GetMainFrame(), appcmd::kCmdImportAddressDb);
        PumpEvents();
        EXPECT_EQ(user.choosers, 1);
        EXPECT_EQ(user.questions, std::vector<std::string>{}) << "imported without a word";
    }
    const fs::path text = folder / (kName + ".txt");
    std::ofstream(text) << "no address database\n";
    {
        SaveDialogUser user(text, wxID_OK);
        SendCommand(TestApp().GetMainFrame(), appcmd::kCmdImportAddressDb);
        PumpEvents();
        ASSERT_EQ(user.questions.size(), 1u);
        EXPECT_NE(user.questions[0].find(kShown + ".txt"), std::string::npos) << user.questions[0];
    }

    const fs::path reports = folder / kName;
    fs::create_directories(reports);
    std::string chosen;
    auto* report = dynamic_cast<CReportDoc*>(
        NewDocument(appcmd::kCmdFileNewReport, [&](omSettingsDlg& dialog) {
            ASSERT_NE(ShowSettingsPage(dialog, CDlgReportSettings::kKey), nullptr);
            SaveDialogUser user(reports, wxID_OK);
            PressButton(dialog, CDlgScheduleBase::kBrowseId);
            PumpEvents();
            EXPECT_EQ(user.choosers, 1);
            chosen = FolderField(dialog);
        }));
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(chosen, reports.string());
    EXPECT_EQ(report->ScheduleSettings().Schedule().directory, reports.string());
    std::string proposed;
    NewDocument(appcmd::kCmdFileNewReport, [&](omSettingsDlg& dialog) {
        ASSERT_NE(ShowSettingsPage(dialog, CDlgReportSettings::kKey), nullptr);
        proposed = FolderField(dialog);
    });
    EXPECT_EQ(proposed, reports.string());

    DocPromptOverride prompt([](const std::string&, long) { return wxNO; });
    EXPECT_EQ(ExitProgram(), 0);
}

// The File menu's recent entry of a list opened from "caf\351.kpz" shows
// the byte escaped; a click on it opens that very file again.
TEST(FileNameBytes, TheRecentFileEntryShowsTheNameEscapedAndOpensItsFile) {
    FreshFolder("recent");
    const std::string file = TestHome() + "/out/recent/" + kName + ".kpz";
    CPacketListFrame* list = OpenSavedList(ReplayedCapture(), "recent/" + kName + ".kpz");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetDocument()->GetTitle().utf8_string(), kShown + ".kpz");
    ASSERT_TRUE(list->Close());
    PumpEvents();

    CMainFrame* main = TestApp().GetMainFrame();
    ASSERT_TRUE(MenuEnabled(main, appcmd::kCmdFileMru1));
    const wxMenuItem* entry =
        main->GetMenuBar()->FindItem(cmd::WxIdFromCommand(appcmd::kCmdFileMru1));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetItemLabel().utf8_string(),
              "&1 " + TestHome() + "/out/recent/" + kShown + ".kpz");
    SaveScreenshot(main, "recent_file_escaped.png");

    const wxDocVector before = Documents().GetDocumentsVector();
    SendCommand(main, appcmd::kCmdFileMru1);
    PumpEvents();
    const wxDocVector after = Documents().GetDocumentsVector();
    ASSERT_EQ(after.size(), before.size() + 1);
    wxDocument* opened = after.back();
    EXPECT_EQ(FileNameBytes(opened->GetFilename()), file);
    EXPECT_EQ(opened->GetTitle().utf8_string(), kShown + ".kpz");

    DocPromptOverride prompt([](const std::string&, long) { return wxNO; });
    EXPECT_EQ(ExitProgram(), 0);
}
