/*
 * Drives the main frame's File menu commands for exporting and importing the address database.
 * ChosenFiles answers every file prompt with one path and records message ids instead of showing
 * them. The test names an IPv4 address in the application's database, exports, renames it,
 * imports, and expects the exported name back with no message shown.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/menu.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "addressdb/addr_database.h"
#include "addressdb/gui/addr_db_file_commands.h"
#include "decode/decode_module_manager.h"
#include "resources/command_ids.h"
#include "shell/gui/main_frame.h"
#include "shell/gui/main_frame_menu.h"
#include "tests/menu_command.h"
#include "tests/shell/gui/vexa_test_app.h"

namespace fs = std::filesystem;

namespace {

struct ChosenFiles : IF_AddrDbFileUi {
    std::optional<fs::path> ChooseExportFile(wxWindow*) override { return path; }
    std::optional<ImportChoice> ChooseImportFile(wxWindow*) override {
        return ImportChoice{path, 0x8D};
    }
    // Only the id is recorded, so the test can require that no message was shown at all.
    void ShowMessage(wxWindow*, uint32_t id, const std::string&, bool) override {
        messages.push_back(id);
    }

    fs::path path;
    std::vector<uint32_t> messages;
};

// The File menu's two commands reach the application's address database.
TEST(AddressDbCommands, FileMenuExportsAndImports) {
    CMainFrame* frame = TestApp().GetMainFrame();
    ASSERT_NE(frame, nullptr);
    wxMenu* file = frame->GetMenuBar()->GetMenu(0);
    ASSERT_NE(file->FindItem(cmd::WxIdFromCommand(appcmd::kCmdExportAddressDb)), nullptr);
    EXPECT_EQ(file->GetLabel(cmd::WxIdFromCommand(appcmd::kCmdExportAddressDb)),
              "&Export Address DB...");
    EXPECT_EQ(file->GetLabel(cmd::WxIdFromCommand(appcmd::kCmdImportAddressDb)),
              "&Import Address DB...");

    CAddrDatabase& db = TestApp().GetDecodeModuleManager().AddrDatabase();
    const std::array<uint8_t, 4> address{10, 9, 0, 1};
    CAddrInfo* info = db.FindOrAddIp4Addr(address);
    info->SetUserName("Exported");
    info->SetPersistent(true);

    ChosenFiles ui;
    // The process id in the file name keeps test runs that happen at the same time from sharing
    // one file.
    ui.path =
        fs::temp_directory_path() / ("vexa_shell_addrdb_" + std::to_string(::getpid()) + ".omadb");
    frame->SetAddrDbFileUi(&ui);
    SendCommand(frame, appcmd::kCmdExportAddressDb);
    EXPECT_TRUE(fs::exists(ui.path));

    info->SetUserName("Changed");
    SendCommand(frame, appcmd::kCmdImportAddressDb);
    // The interface is detached and the file removed before the checks, so a failing check leaves
    // neither behind.
    frame->SetAddrDbFileUi(nullptr);
    fs::remove(ui.path);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(info->GetUserName().view(), "Exported");
    // The database belongs to the application shared by the tests, so the entry is made
    // non-persistent again.
    info->SetPersistent(false);
}

}  // namespace
