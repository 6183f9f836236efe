// A name typed into a save dialog without its extension: the file written is
// the name with the extension, and the program asks before it replaces that
// file, as it asks for a name typed whole. The file dialogs are titled after
// what they save, export or import.

#include <gtest/gtest.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "addressdb/addr_database.h"
#include "addressdb/addr_database_file.h"
#include "capture/gui/doc_prompt.h"
#include "decode/decode_module_manager.h"
#include "packetlist/gui/packet_list_frame.h"
#include "shell/gui/main_frame.h"
#include "tests/cancelled_file_choosers.h"
#include "tests/file_bytes.h"
#include "tests/program/dialog_answers.h"
#include "tests/program/program_test_app.h"
#include "tests/program/user_steps.h"
#include "tests/wait_until.h"

namespace fs = std::filesystem;

TEST(SaveNames, FileDialogsAreTitledAfterWhatTheySaveExportOrImport) {
    CAddrInfo* info = TestApp().GetDecodeModuleManager().AddrDatabase().FindOrAddIp4Addr(
        std::array<uint8_t, 4>{10, 9, 0, 2});
    ASSERT_NE(info, nullptr);
    info->SetPersistent(true);
    CPacketListFrame* list = OpenSavedList(ReplayedCapture(), "titles.kpz");
    ASSERT_NE(list, nullptr);
    CancelledFileChoosers shown;
    SendCommand(list, cmd::kFileSaveAs);
    PumpEvents();
    SendCommand(TestApp().GetMainFrame(), appcmd::kCmdExportAddressDb);
    PumpEvents();
    SendCommand(TestApp().GetMainFrame(), appcmd::kCmdImportAddressDb);
    PumpEvents();
    EXPECT_EQ(shown.titles, (std::vector<std::string>{"Save Packet List As", "Export Address DB",
                                                      "Import Address DB"}));
    DocPromptOverride prompt([](const std::string&, long) { return wxNO; });
    EXPECT_EQ(ExitProgram(), 0);
}

// File > Export Address DB with "exp" typed where exp.omadb exists: the
// question names exp.omadb; No keeps it and shows the chooser again, Replace
// writes the database into it. No file named "exp" is ever made.
TEST(SaveNames, ANameTypedWithoutItsExtensionAsksForTheFileWritten) {
    const fs::path folder = fs::path(TestHome()) / "out" / "names";
    fs::create_directories(folder);
    const fs::path existing = folder / "exp.omadb";
    std::ofstream(existing, std::ios::binary) << "kept by its owner";
    const std::string theirs = FileBytes(existing);

    CAddrDatabase& db = TestApp().GetDecodeModuleManager().AddrDatabase();
    CAddrInfo* info = db.FindOrAddIp4Addr(std::array<uint8_t, 4>{10, 9, 0, 1});
    ASSERT_NE(info, nullptr);
    info->SetUserName("Exported");
    info->SetPersistent(true);

    const std::string question =
        "A file named \"exp.omadb\" already exists. Do you want to "
        "replace it?";
    {
        SaveDialogUser user(folder / "exp", wxID_NO);
        SendCommand(TestApp().GetMainFrame(), appcmd::kCmdExportAddressDb);
        PumpEvents();
        EXPECT_EQ(user.questions, std::vector<std::string>{question});
        EXPECT_EQ(user.choosers, 2) << "No shows the chooser again";
        EXPECT_EQ(FileBytes(existing), theirs);
    }
    {
        SaveDialogUser user(folder / "exp", wxID_YES);
        SendCommand(TestApp().GetMainFrame(), appcmd::kCmdExportAddressDb);
        PumpEvents();
        EXPECT_EQ(user.questions, std::vector<std::string>{question});
        EXPECT_EQ(user.choosers, 1);
        EXPECT_NE(FileBytes(existing), theirs);
    }
    EXPECT_FALSE(fs::exists(folder / "exp"));
    CAddrDatabase again;
    ASSERT_TRUE(again.Init());
    EXPECT_EQ(ImportAddrDbFile(again, existing, AddrDbImportFlags(true, true)),
              AddrDbFileResult::kOk);
    const CAddrInfo* imported = again.FindOrAddIp4Addr(std::array<uint8_t, 4>{10, 9, 0, 1});
    ASSERT_NE(imported, nullptr);
    EXPECT_EQ(imported->GetUserName(), "Exported");

    DocPromptOverride prompt([](const std::string&, long) { return wxNO; });
    EXPECT_EQ(ExitProgram(), 0);
}
