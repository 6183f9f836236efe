/*
 * Tests how user settings and address names are saved to and read back from the user's data file,
 * and how the main frame and settings dialog state are kept. Each test gets a fresh folder holding
 * a user folder, a program folder and a registry store, and a settings key under the application's
 * base path. A typical test saves a tree with one CAppDataFile and loads it with another, then
 * checks where the result came from, whether damage was found, and what was left in the user
 * folder. Damaged or unreadable data files are moved to a .damaged name before anything is written
 * there; if they cannot be moved, saving is refused. The types are registered and the shared
 * registry built once for the suite, before any tree is written or read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "addressdb/address_types.h"
#include "addressdb/filter_bit_registry.h"
#include "decode/decode_module_manager.h"
#include "decode/protocol_directory.h"
#include "foundation/ui/settings_manager.h"
#include "foundation/values/data_connection_files.h"
#include "foundation/values/library_types.h"
#include "foundation/values/registry_key.h"
#include "foundation/values/type_registry.h"
#include "platform/damaged_copy.h"
#include "platform/process_folder.h"
#include "platform/registry_store.h"
#include "shell/app_data_file.h"
#include "shell/app_registry.h"
#include "shell/main_frame_state.h"
#include "shell/settings_manager_state.h"

namespace {

namespace fs = std::filesystem;

// Sorted names of the folder's direct entries, so a test can compare the whole folder with an
// exact list whatever order the listing gives.
std::vector<std::string> FolderNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class AppDataSettingsTest : public testing::Test {
  protected:
    // Runs once before the suite's tests: all three type families are registered in the shared
    // registry and Build is called before any tree is saved or loaded.
    static void SetUpTestSuite() {
        omRegisterLibraryTypes(omTypeRegistry::Shared());
        omRegisterAddressTypes(omTypeRegistry::Shared());
        omRegisterProtocolTypes(omTypeRegistry::Shared());
        ASSERT_TRUE(omTypeRegistry::Shared().Build());
    }
    void SetUp() override {
        // Each test gets its own new folder under the system temp folder, so no data file or
        // registry content carries over from one test to the next.
        ASSERT_TRUE(own_.Create(fs::temp_directory_path(), "vexa-appdata-"));
        folder_ = own_.Path();
        user_ = folder_ / "user";
        program_ = folder_ / "program";
        fs::create_directories(user_);
        fs::create_directories(program_);
        // The registry store lives inside the test folder; the settings key is opened under the
        // base path's Settings key and closed in TearDown.
        store_ = std::make_unique<platform::RegistryStore>(folder_ / "registry");
        ASSERT_TRUE(settings_.Create(store_->Root(), AppRegistryBasePath() + "\\Settings"));
    }
    void TearDown() override {
        // Order matters here: the key is closed before the store it came from is released, and
        // both before the folder holding the store is removed.
        settings_.Close();
        store_.reset();
        own_.Remove();
    }

    // Builds a placement with an 800 by 600 normal rectangle at (10, 20); the length is 44, the
    // byte size a stored placement must have to be read back, as the 43-byte case below shows.
    static tagWINDOWPLACEMENT Placement(int32_t show) {
        tagWINDOWPLACEMENT p{};
        p.length = 44;
        p.showCmd = show;
        p.normalLeft = 10;
        p.normalTop = 20;
        p.normalRight = 810;
        p.normalBottom = 620;
        return p;
    }

    // A tree as a previous run saved it: one feature setting and a placement.
    omDir SavedTree(std::string_view feature) {
        // The placement is stored maximised, so a test can tell whether the placement of a loaded
        // file was taken or left out.
        omDir root;
        root.GetOrCreateSubDir("sps").SetString("mode", feature);
        SaveMainFrameState(root, settings_, Placement(kShowMaximized), false, false);
        return root;
    }

    platform::ProcessFolder own_;
    fs::path folder_;
    fs::path user_;
    fs::path program_;
    std::unique_ptr<platform::RegistryStore> store_;
    CRegistryKey settings_;
};

TEST_F(AppDataSettingsTest, SavedSettingsAndAddressNamesComeBackAtTheNextStart) {
    CFilterBitRegistry filters;
    CDecodeModuleManager manager(filters);
    manager.LoadDecoders({});
    // A manager with no decoders still has an address database; the MAC gets a user name and is
    // marked persistent so that the save writes it out.
    const std::array<uint8_t, 6> mac = {0x02, 0, 0, 0, 0, 1};
    CAddrInfo* info = manager.AddrDatabase().FindOrAddMacAddr(mac);
    ASSERT_NE(info, nullptr);
    info->SetUserName("router");
    info->SetPersistent(true);

    // The save leaves exactly one file, default.vexa, in the user folder and no temporary file.
    CAppDataFile file(user_, program_);
    omDir root = SavedTree("live");
    ASSERT_EQ(file.Save(root, &manager), 0);
    EXPECT_EQ(FolderNames(user_), std::vector<std::string>{"default.vexa"});

    // A separate manager with its own filter registry, so the name found after loading can only
    // have come from the file.
    CFilterBitRegistry otherFilters;
    CDecodeModuleManager other(otherFilters);
    other.LoadDecoders({});
    omDir loaded;
    const CAppDataLoadResult result = CAppDataFile(user_, program_).Load(loaded, &other);
    EXPECT_EQ(result.source, CAppDataLoadResult::Source::DefaultFile);
    EXPECT_FALSE(result.damaged);
    EXPECT_STREQ(loaded.GetSubDir("sps").GetString("mode", ""), "live");
    ASSERT_NE(other.LookupMacAddr(mac), nullptr);
    EXPECT_EQ(other.LookupMacAddr(mac)->GetUserName().view(), "router");
    EXPECT_TRUE(LoadMainFrameState(loaded, settings_).placement.has_value());
    manager.Clear();
    other.Clear();
}

TEST_F(AppDataSettingsTest, TemporaryFilesOfASaveCutShortGoAtTheNextStart) {
    omDir root = SavedTree("live");
    ASSERT_EQ(CAppDataFile(user_, program_).Save(root, nullptr), 0);
    // A leftover named like a save's temporary file (the data file's name followed by .~vexa and a
    // suffix) is removed by Load, while an unrelated file beside it is kept.
    std::ofstream(user_ / "default.vexa.~vexaAb12Cd") << "cut short";
    std::ofstream(user_ / "notes.txt") << "the user's";
    omDir loaded;
    CAppDataFile(user_, program_).Load(loaded, nullptr);
    EXPECT_EQ(FolderNames(user_), (std::vector<std::string>{"default.vexa", "notes.txt"}));
    EXPECT_STREQ(loaded.GetSubDir("sps").GetString("mode", ""), "live");
}

// A data file that cannot be opened is no first start: the user is told why,
// and the file is moved aside before anything is written in its place.
TEST_F(AppDataSettingsTest, AFileThatCannotBeOpenedIsToldWithTheSystemsReason) {
    // A link that points at itself: opening it fails with ELOOP, and Load reports that as damage
    // carrying the errno, not as a first start.
    fs::create_symlink("default.vexa", user_ / "default.vexa");
    omDir loaded;
    const CAppDataLoadResult result = CAppDataFile(user_, program_).Load(loaded, nullptr);
    EXPECT_TRUE(result.damaged);
    EXPECT_EQ(result.openError, ELOOP);
    const std::string message = CAppDataFile::DamagedFileMessage(result, user_ / "default.vexa");
    EXPECT_NE(message.find("cannot be read: Too many levels of symbolic links."), std::string::npos)
        << message;
    // The link itself is renamed to the .damaged name, so nothing is left under the data file's
    // name.
    EXPECT_TRUE(fs::is_symlink(user_ / "default.vexa.damaged"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(user_ / "default.vexa")));
}

// A run that stores nothing reads what is there and leaves the folder as it
// is: a temporary file stays, a damaged file stays in place.
TEST_F(AppDataSettingsTest, ReadLeavesTheFolderAsItIs) {
    omDir root = SavedTree("live");
    ASSERT_EQ(CAppDataFile(user_, program_).Save(root, nullptr), 0);
    std::ofstream(user_ / "default.vexa.~vexaAb12Cd") << "cut short";
    omDir loaded;
    EXPECT_EQ(CAppDataFile(user_, program_).Read(loaded, nullptr).source,
              CAppDataLoadResult::Source::DefaultFile);
    EXPECT_STREQ(loaded.GetSubDir("sps").GetString("mode", ""), "live");

    // Junk under the data file's name: Read reports damage and marks the result leftInPlace, but
    // renames nothing and removes neither the file nor the temporary file.
    std::ofstream(user_ / "default.vexa", std::ios::binary) << "junk";
    CAppDataFile file(user_, program_);
    const CAppDataLoadResult result = file.Read(loaded, nullptr);
    EXPECT_TRUE(result.damaged);
    EXPECT_TRUE(result.leftInPlace);
    EXPECT_EQ(FolderNames(user_),
              (std::vector<std::string>{"default.vexa", "default.vexa.~vexaAb12Cd"}));
    const std::string message = CAppDataFile::DamagedFileMessage(result, file.FilePath());
    EXPECT_NE(message.find("left as it is"), std::string::npos) << message;
    // A damaged file that was left in place makes a later Save on the same object fail, so it is
    // never replaced.
    EXPECT_NE(file.Save(loaded, nullptr), 0) << "never written over";
}

TEST_F(AppDataSettingsTest, InitFileOfTheProgramFolderSeedsSettingsButNotThePlacement) {
    // The init file is written with the data file's identifier and holds a maximised placement,
    // which must not reach the loaded state.
    ASSERT_EQ(
        omWriteDirToPath(SavedTree("seeded"), program_ / "init.vexa", &AppDataFileIdentifier()), 0);
    // An "init.vexa" in the current folder is not the program's.
    ASSERT_EQ(omWriteDirToPath(SavedTree("stray"), folder_ / "init.vexa", &AppDataFileIdentifier()),
              0);
    // The current folder is switched to the one holding the stray init.vexa, to show that Load
    // looks in the program folder only; it is restored right after Load.
    const fs::path oldCurrent = fs::current_path();
    fs::current_path(folder_);
    omDir root;
    const CAppDataLoadResult result = CAppDataFile(user_, program_).Load(root, nullptr);
    fs::current_path(oldCurrent);
    EXPECT_EQ(result.source, CAppDataLoadResult::Source::InitFile);
    EXPECT_FALSE(result.damaged);
    EXPECT_STREQ(root.GetSubDir("sps").GetString("mode", ""), "seeded");
    EXPECT_FALSE(LoadMainFrameState(root, settings_).placement.has_value());

    // Neither file: the tree stays as it was.
    fs::remove(program_ / "init.vexa");
    // With neither file, Load reports Source::None and leaves the tree untouched, so it stays
    // null.
    omDir empty;
    EXPECT_EQ(CAppDataFile(user_, program_).Load(empty, nullptr).source,
              CAppDataLoadResult::Source::None);
    EXPECT_TRUE(empty.IsNull());
}

TEST_F(AppDataSettingsTest, DamagedFileIsKeptAsideAndNotOverwrittenByTheFallBack) {
    // Bytes that do not form a stored tree, kept so that the damaged copy can be compared with
    // them byte for byte.
    const std::string damaged = "\x30\x80 not a stored tree";
    std::ofstream(user_ / "default.vexa", std::ios::binary) << damaged;
    ASSERT_EQ(
        omWriteDirToPath(SavedTree("seeded"), program_ / "init.vexa", &AppDataFileIdentifier()), 0);

    CAppDataFile file(user_, program_);
    omDir root;
    const CAppDataLoadResult result = file.Load(root, nullptr);
    EXPECT_TRUE(result.damaged);
    EXPECT_EQ(result.source, CAppDataLoadResult::Source::InitFile);
    // The damaged file is renamed, not deleted, while the init file fills the tree; the message
    // names the copy so the user can find it.
    EXPECT_EQ(result.damagedCopy, user_ / "default.vexa.damaged");
    std::ifstream kept(user_ / "default.vexa.damaged", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), damaged);
    const std::string message = CAppDataFile::DamagedFileMessage(result, file.FilePath());
    EXPECT_NE(message.find("default.vexa.damaged"), std::string::npos) << message;

    // With the damaged file moved aside, Save may now write the data file, and the next Load finds
    // it as the default file.
    ASSERT_EQ(file.Save(root, nullptr), 0);
    omDir reread;
    EXPECT_EQ(file.Load(reread, nullptr).source, CAppDataLoadResult::Source::DefaultFile);
}

TEST_F(AppDataSettingsTest, DamagedFileThatCannotBeMovedAsideIsNeverOverwritten) {
    std::ofstream(user_ / "default.vexa", std::ios::binary) << "junk";
    // Folders in the way of every damaged copy's name make the rename fail.
    for (int n = 0; n < platform::kMaxDamagedCopies; ++n) {
        // For n = 0 the name is default.vexa.damaged, then .1 up to kMaxDamagedCopies - 1; each
        // one is a folder that is not empty, so renaming onto it fails.
        fs::create_directories(
            user_ / ("default.vexa.damaged" + (n ? "." + std::to_string(n) : std::string())) /
            "busy");
    }
    CAppDataFile file(user_, program_);
    omDir root;
    const CAppDataLoadResult result = file.Load(root, nullptr);
    EXPECT_TRUE(result.damaged);
    // No copy could be made, so damagedCopy stays empty and the file is still under its own name.
    EXPECT_TRUE(result.damagedCopy.empty());
    EXPECT_NE(file.Save(root, nullptr), 0);
    // Nor by a save of another object that did not load it.
    EXPECT_NE(CAppDataFile(user_, program_).Save(root, nullptr), 0);
    std::ifstream kept(user_ / "default.vexa", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "junk");

    // Once a way is free, a save moves the damaged file aside first.
    fs::remove_all(user_ / "default.vexa.damaged.7");
    // Removing the folder at the .damaged.7 name frees one name, so this Save first renames the
    // junk file there and then succeeds.
    EXPECT_EQ(CAppDataFile(user_, program_).Save(root, nullptr), 0);
    EXPECT_TRUE(fs::is_regular_file(user_ / "default.vexa.damaged.7"));
}

TEST_F(AppDataSettingsTest, PlacementOfAWindowClosedMinimisedReopensNormal) {
    // The stored show state, whether the window is to be shown, the show command expected from the
    // plan, and the show state it puts in the placement.
    struct Case {
        int32_t stored;
        bool visible;
        int32_t show, applied;
    };
    // A minimised window comes back normal, a maximised one stays maximised; a hidden window gets
    // kShowHide in the placement while the show command keeps normal or maximised.
    const Case cases[] = {
        {kShowMinimized, false, kShowNormal, kShowHide},
        {kShowMaximized, false, kShowMaximized, kShowHide},
        {kShowMinimized, true, kShowNormal, kShowNormal},
        {kShowMaximized, true, kShowMaximized, kShowMaximized},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored << (c.visible ? " visible" : " hidden"));
        const CPlacementPlan plan = PlanPlacement(Placement(c.stored), c.visible);
        EXPECT_EQ(plan.showCommand, c.show);
        EXPECT_EQ(plan.placement.showCmd, c.applied);
        EXPECT_EQ(plan.placement.normalRight, 810);
    }
}

TEST_F(AppDataSettingsTest, FrameStateReadsOnlyWhatIsThereAndWholePlacements) {
    omDir root;
    // An empty tree gives no placement and neither flag.
    CMainFrameState state = LoadMainFrameState(root, settings_);
    EXPECT_FALSE(state.placement || state.topmost || state.hideMin);

    // The second save replaces the first, so the placement read back is the normal one and the
    // flags are the last ones saved.
    SaveMainFrameState(root, settings_, Placement(kShowMinimized), true, false);
    SaveMainFrameState(root, settings_, Placement(kShowNormal), true, false);  // replaces
    state = LoadMainFrameState(root, settings_);
    ASSERT_TRUE(state.placement);
    EXPECT_EQ(state.placement->showCmd, kShowNormal);
    EXPECT_EQ(state.topmost, true);
    EXPECT_EQ(state.hideMin, false);

    root.SetString("WIN_PLCM", std::string(43, 'x'));  // not 44 bytes: ignored
    EXPECT_FALSE(LoadMainFrameState(root, settings_).placement);

    // The bar layout is kept in the registry store, not in the tree: absent at first, and the
    // 2000-byte layout then comes back whole.
    EXPECT_FALSE(LoadBarState(*store_, AppRegistryBasePath()));
    const std::string layout(2000, 'L');  // longer than a settings text may be
    ASSERT_TRUE(SaveBarState(*store_, AppRegistryBasePath(), layout));
    EXPECT_EQ(LoadBarState(*store_, AppRegistryBasePath()), layout);
}

TEST_F(AppDataSettingsTest, SettingsDialogStateComesBackFromTheTree) {
    omDir root;
    omSettingsManager first;
    // With nothing stored in the tree, Restore returns the fallback value it was given.
    EXPECT_EQ(RestoreSettingsManagerState(root, first, 160), 160);
    first.SetLastPageKey("plcols");
    first.SetSavedRect({30, 40, 630, 540});
    // Stores the page key, the rectangle and the value 210; a fresh manager restoring from this
    // tree gets 210 back instead of its own fallback of 160.
    StoreSettingsManagerState(root, first, 210);

    omSettingsManager next;
    EXPECT_EQ(RestoreSettingsManagerState(root, next, 160), 210);
    EXPECT_EQ(next.GetLastPageKey(), "plcols");
    EXPECT_EQ(next.GetSavedRect(), (omRect{30, 40, 630, 540}));

    // An empty page key leaves no page value in the vexa-sm folder rather than an empty one.
    first.SetLastPageKey("");
    StoreSettingsManagerState(root, first, 210);
    EXPECT_EQ(root.GetSubDir("vexa-sm").LookupValue("page"), nullptr);
}

}  // namespace
