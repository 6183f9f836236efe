/*
 * Tests the address database's export and import commands through FakeUi, which answers the file
 * choices and records each message the commands show. Each test sets the answers it wants the user
 * to give, runs ExportAddressDb or ImportAddressDb against two fresh databases, and checks the
 * return value, the recorded messages and the files on disk. The fixture registers the value
 * types, builds the shared registry and clears the app's records before the databases are
 * initialised. Each process gets its own temporary folder, which is removed afterwards. The last
 * test checks the merge flags that the import options dialog derives from its radio buttons.
 */
#include "addressdb/gui/addr_db_file_commands.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/radiobut.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "addressdb/addr_database.h"
#include "addressdb/addr_database_file.h"
#include "addressdb/address_types.h"
#include "addressdb/gui/dlg_file_import.h"
#include "decode/decode_module_manager.h"
#include "foundation/values/data_connection_files.h"
#include "foundation/values/library_types.h"
#include "foundation/values/type_registry.h"
#include "tests/addressdb/gui/address_test_app.h"

namespace fs = std::filesystem;

namespace {

using Ip4 = std::array<uint8_t, 4>;

// Answers for the user and records what the commands asked and told.
struct FakeUi : IF_AddrDbFileUi {
    // Counts the calls so a test can show that the export stopped before asking for a file.
    std::optional<fs::path> ChooseExportFile(wxWindow*) override {
        ++exportAsked;
        // An empty optional acts as a cancelled chooser: the command then returns false and shows
        // no message.
        return exportPath;
    }
    std::optional<ImportChoice> ChooseImportFile(wxWindow*) override { return import; }
    // The id and the information flag go into one pair, and the detail text goes into a parallel
    // list, so the two can be checked separately.
    void ShowMessage(wxWindow*, uint32_t id, const std::string& detail, bool information) override {
        messages.emplace_back(id, information);
        details.push_back(detail);
    }

    std::optional<fs::path> exportPath;
    std::optional<ImportChoice> import;
    int exportAsked = 0;
    std::vector<std::pair<uint32_t, bool>> messages;
    std::vector<std::string> details;
};

class AddrDbFileCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        omRegisterLibraryTypes(omTypeRegistry::Shared());
        omRegisterAddressTypes(omTypeRegistry::Shared());
        ASSERT_TRUE(omTypeRegistry::Shared().Build());
        // Clears the broadcasts recorded by earlier tests, so each test can compare the list
        // exactly.
        TestApp().ResetRecords();
        // The process id keeps concurrent runs of the test program out of each other's folders.
        folder_ = fs::temp_directory_path() / ("vexa_addrdb_cmds_" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        ASSERT_TRUE(source_.Init());
        ASSERT_TRUE(target_.Init());
    }
    void TearDown() override { fs::remove_all(folder_); }

    CAddrDatabase source_;
    CAddrDatabase target_;
    fs::path folder_;
};

TEST_F(AddrDbFileCommands, ExportWithNothingPersistentAsksForNoFile) {
    source_.FindOrAddIp4Addr(Ip4{10, 8, 0, 1});
    FakeUi ui;
    ui.exportPath = folder_ / "none.omadb";
    // The only entry is temporary, so there is nothing to export: the command fails before asking
    // for a file, shows one information message with id 3006, and writes nothing.
    EXPECT_FALSE(ExportAddressDb(TestApp().mainFrame, source_, ui));
    EXPECT_EQ(ui.exportAsked, 0);
    EXPECT_EQ(ui.messages, (std::vector<std::pair<uint32_t, bool>>{{3006, true}}));
    EXPECT_FALSE(fs::exists(*ui.exportPath));
}

// Export, then import into an empty database with the import dialog's
// default options: the same entries, persistent, and every view told.
TEST_F(AddrDbFileCommands, ExportThenImportGivesTheSameEntries) {
    CAddrInfo* gateway = source_.FindOrAddIp4Addr(Ip4{10, 8, 0, 1});
    gateway->SetUserName("Gateway");
    gateway->SetColor(0x0000FF);
    gateway->SetPersistent(true);
    CAddrInfo* printer = source_.FindOrAddIp4Addr(Ip4{10, 8, 0, 2});
    printer->SetColor(0x00FF00);
    printer->SetPersistent(true);
    source_.FindOrAddIp4Addr(Ip4{10, 8, 0, 3});  // temporary

    FakeUi ui;
    ui.exportPath = folder_ / "export.omadb";
    ASSERT_TRUE(ExportAddressDb(TestApp().mainFrame, source_, ui));
    EXPECT_TRUE(ui.messages.empty());

    CDlgFileImportOptions options(TestApp().mainFrame);
    // These are the flags of an untouched options dialog, 0x85 as the last test shows.
    ui.import = IF_AddrDbFileUi::ImportChoice{*ui.exportPath, options.MergeFlags()};
    ASSERT_TRUE(ImportAddressDb(TestApp().mainFrame, target_, ui));
    EXPECT_TRUE(ui.messages.empty());
    // A successful import sends exactly one broadcast, with hint 3, and shows no message.
    EXPECT_EQ(TestApp().broadcasts, std::vector<uint32_t>{3});

    EXPECT_EQ(target_.GetDir(AddrFamily::kIp4)->GetCount(), 2u);
    for (const CAddrInfo* before : {gateway, printer}) {
        // Maps each source entry back to its last octet so its copy can be looked up by name.
        const uint8_t last = before == gateway ? 1 : 2;
        const CAddrInfo* after = target_.Find(omDirIp4AddrName(Ip4{10, 8, 0, last}));
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(after->GetUserName().view(), before->GetUserName().view());
        EXPECT_EQ(after->GetSystemName().view(), before->GetSystemName().view());
        EXPECT_EQ(after->GetColor(), before->GetColor());
        EXPECT_TRUE(after->Flags() & kAddrPersistent);
    }
}

TEST_F(AddrDbFileCommands, FailuresAreToldAndChangeNothing) {
    source_.FindOrAddIp4Addr(Ip4{10, 8, 0, 4})->SetPersistent(true);
    FakeUi ui;
    ui.exportPath = folder_ / "missing" / "x.omadb";
    // The parent folder does not exist, so the export fails with message 172 and the system's
    // error text.
    EXPECT_FALSE(ExportAddressDb(TestApp().mainFrame, source_, ui));
    ui.exportPath.reset();  // cancelled
    // A cancelled export fails silently: it adds nothing to the message list.
    EXPECT_FALSE(ExportAddressDb(TestApp().mainFrame, source_, ui));

    // A settings file is a stored tree of another kind.
    const fs::path settings = folder_ / "settings.omadb";
    omDir tree;
    tree.SetInt("x", 1);
    const uint32_t arcs[] = {1, 3, 6, 1, 4, 1, 32473, 2, 2, 1};
    const omObjectIdentifier settingsFormat(arcs);
    ASSERT_EQ(omWriteDirToPath(tree, settings, &settingsFormat), kDataOk);
    // 0x8D is the overwrite variant of the default flags, as the last test shows.
    ui.import = IF_AddrDbFileUi::ImportChoice{settings, 0x8D};
    EXPECT_FALSE(ImportAddressDb(TestApp().mainFrame, target_, ui));
    ui.import = IF_AddrDbFileUi::ImportChoice{folder_ / "missing.omadb", 0x8D};
    EXPECT_FALSE(ImportAddressDb(TestApp().mainFrame, target_, ui));
    // A text file, and an address database file cut short.
    std::ofstream(folder_ / "names.txt") << "10.8.0.4 Router\n";
    ui.import = IF_AddrDbFileUi::ImportChoice{folder_ / "names.txt", 0x8D};
    EXPECT_FALSE(ImportAddressDb(TestApp().mainFrame, target_, ui));
    const fs::path cut = folder_ / "cut.omadb";
    ASSERT_EQ(ExportAddrDbFile(source_, cut), AddrDbFileResult::kOk);
    // Removing the last 4 bytes of a valid export leaves a file that ends too soon.
    fs::resize_file(cut, fs::file_size(cut) - 4);
    ui.import = IF_AddrDbFileUi::ImportChoice{cut, 0x8D};
    EXPECT_FALSE(ImportAddressDb(TestApp().mainFrame, target_, ui));
    ui.import.reset();  // cancelled
    EXPECT_FALSE(ImportAddressDb(TestApp().mainFrame, target_, ui));

    // There are seven failing calls but five messages: the two cancels show none, and the text
    // file and the cut file share id 176.
    EXPECT_EQ(ui.messages,
              (std::vector<std::pair<uint32_t, bool>>{
                  {172, false}, {23002, false}, {174, false}, {176, false}, {176, false}}));
    // Each names the file and what went wrong with it.
    const auto quoted = [](const fs::path& path) { return "\"" + path.string() + "\""; };
    EXPECT_EQ(ui.details,
              (std::vector<std::string>{
                  quoted(folder_ / "missing" / "x.omadb") + ": No such file or directory",
                  quoted(settings) + " holds stored data of another kind, not an address database.",
                  quoted(folder_ / "missing.omadb") + ": No such file or directory",
                  quoted(folder_ / "names.txt") + " is not an address database file.",
                  quoted(cut) + " is damaged: it breaks before its end, and nothing was imported.",
              }));
    // None of the failed imports added entries or broadcast a change.
    EXPECT_EQ(target_.GetDir(AddrFamily::kIp4)->GetCount(), 0u);
    EXPECT_TRUE(TestApp().broadcasts.empty());
}

TEST_F(AddrDbFileCommands, ImportOptionsGiveTheMergeFlags) {
    CDlgFileImportOptions options(TestApp().mainFrame);
    EXPECT_EQ(options.RetainButton()->GetLabel(), "Retain existing data");
    EXPECT_EQ(options.OverwriteButton()->GetLabel(), "Overwrite existing data");
    EXPECT_EQ(options.PersistentButton()->GetLabel(), "Import persistent");
    EXPECT_EQ(options.TemporaryButton()->GetLabel(), "Import temporary");
    // Traced from the defaults of Retain and Persistent, 0x85: Overwrite adds 0x08 to make 0x8D,
    // Temporary removes 0x80 to make 0x0D, and Retain removes 0x08 again to make 0x05.
    EXPECT_EQ(options.MergeFlags(), 0x85u);
    options.OverwriteButton()->SetValue(true);
    // The buttons act in pairs: choosing one clears only its partner, never the buttons of the
    // other pair.
    EXPECT_FALSE(options.RetainButton()->GetValue());
    EXPECT_EQ(options.MergeFlags(), 0x8Du);
    options.TemporaryButton()->SetValue(true);
    EXPECT_TRUE(options.OverwriteButton()->GetValue());
    EXPECT_EQ(options.MergeFlags(), 0x0Du);
    options.RetainButton()->SetValue(true);
    EXPECT_EQ(options.MergeFlags(), 0x05u);
    EXPECT_EQ(options.FindWindow(CDlgFileImportOptions::kTemporaryId), options.TemporaryButton());
}

}  // namespace
