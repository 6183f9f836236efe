/*
 * Checks the store that keeps a registry tree of keys and typed values in one text file. In the
 * file, keys are found by names compared without regard to case, and each handle carries the
 * access rights it was opened with. Every test gets a fresh temporary folder, and the store's file
 * lies in a subfolder of it that does not exist yet, so the store's first write must make that
 * subfolder. The tests follow the store as it loads a file, skipping damaged lines and keeping the
 * first error, and as it writes back atomically with mode 0600 and through a link. They also cover
 * damaged, unreadable or unwritable files: a copy is set aside, the reason for an unsaved change
 * is kept, and changes can be held in memory only.
 */
#include "platform/registry_store.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using platform::RegistryStore;
using platform::RegKey;
using platform::RegResult;
using platform::RegValue;
using platform::RegValueType;

class RegistryStoreTest : public testing::Test {
  protected:
    void SetUp() override {
        std::string dir = (fs::temp_directory_path() / "vexa-registry-XXXXXX").string();
        ASSERT_NE(mkdtemp(dir.data()), nullptr);
        folder_ = dir;
        // Only the temporary folder exists at this point; each test either lets the store make the
        // "vexa" subfolder or makes it itself.
        file_ = folder_ / "vexa" / "registry";
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Reads the whole file as raw bytes, so a rewrite or a damaged copy can be compared byte for
    // byte.
    static std::string ReadAll(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path folder_;
    fs::path file_;
};

TEST_F(RegistryStoreTest, KeysAreCreatedOnceFoundWithoutCaseAndListedInNameOrder) {
    RegistryStore store(file_);
    RegKey key;
    uint32_t disposition = 0;
    // One backslash-separated path makes each missing level, and the disposition reports that a
    // new key was made.
    ASSERT_EQ(store.CreateKey(store.Root(), "Software\\Acme\\vexa", platform::kRegAllAccess, key,
                              &disposition),
              RegResult::Ok);
    EXPECT_EQ(disposition, platform::kRegCreatedNewKey);
    RegKey again;
    // The same path with different case opens the existing key instead of making a second one.
    ASSERT_EQ(store.CreateKey(store.Root(), "SOFTWARE\\acme\\VEXA", platform::kRegAllAccess, again,
                              &disposition),
              RegResult::Ok);
    EXPECT_EQ(disposition, platform::kRegOpenedExistingKey);

    for (const char* name : {"beta", "Alpha", "gamma"}) {
        RegKey child;
        ASSERT_EQ(store.CreateKey(key, name, platform::kRegAllAccess, child), RegResult::Ok);
    }
    std::string name;
    std::vector<std::string> names;
    // EnumKey is indexed from 0 until it stops returning Ok. The names come back in name order,
    // not in the order made, since "beta" was made first.
    for (uint32_t i = 0; store.EnumKey(key, i, name) == RegResult::Ok; ++i) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta", "gamma"}));
}

TEST_F(RegistryStoreTest, RejectsBadNamesAndChangesThroughReadOnlyOrDeletedKeys) {
    RegistryStore store(file_);
    RegKey key;
    EXPECT_EQ(store.CreateKey(store.Root(), "\\Lead", platform::kRegAllAccess, key),
              RegResult::BadName);
    // A single name of 256 characters is refused as a bad name.
    EXPECT_EQ(store.CreateKey(store.Root(), std::string(256, 'k'), platform::kRegAllAccess, key),
              RegResult::BadName);
    // After a refused create, the output handle stays empty.
    EXPECT_FALSE(key);

    RegKey readOnly;
    ASSERT_EQ(store.CreateKey(store.Root(), "Ro", platform::kRegRead, readOnly), RegResult::Ok);
    // A handle opened with kRegRead refuses both value writes and new subkeys.
    EXPECT_EQ(store.SetDword(readOnly, "x", 1), RegResult::AccessDenied);
    EXPECT_EQ(store.CreateKey(readOnly, "Child", platform::kRegAllAccess, key),
              RegResult::AccessDenied);

    RegKey parent, child;
    // This one call makes both P and P\C.
    ASSERT_EQ(store.CreateKey(store.Root(), "P\\C", platform::kRegAllAccess, child), RegResult::Ok);
    ASSERT_EQ(store.OpenKey(store.Root(), "p", platform::kRegAllAccess, parent), RegResult::Ok);
    // DeleteKey refuses a key that still has subkeys; DeleteTree removes the whole subtree.
    EXPECT_EQ(store.DeleteKey(store.Root(), "P"), RegResult::HasSubkeys);
    EXPECT_EQ(store.DeleteTree(store.Root(), "P"), RegResult::Ok);
    // A handle still open on a key that was deleted reports KeyDeleted instead of bringing the key
    // back.
    EXPECT_EQ(store.SetDword(child, "x", 1), RegResult::KeyDeleted);
    EXPECT_EQ(store.OpenKey(store.Root(), "P", platform::kRegRead, parent), RegResult::NotFound);
}

TEST_F(RegistryStoreTest, ValuesKeepTheirTypeAndSurviveAReload) {
    // Holds a tab, quotes, a backslash, a newline, a control byte and non-ASCII bytes, all of
    // which the text format must escape and read back unchanged.
    const std::string awkward = "tab\there \"quoted\" back\\slash\nline\x01 caf\xC3\xA9";
    {
        RegistryStore store(file_);
        RegKey key;
        ASSERT_EQ(store.CreateKey(store.Root(), "Software\\Acme\\vexa\\Settings",
                                  platform::kRegAllAccess, key),
                  RegResult::Ok);
        EXPECT_EQ(store.SetDword(key, "ResVer", 9), RegResult::Ok);
        // The top of the 32-bit range must round-trip.
        EXPECT_EQ(store.SetDword(key, "Max", 0xFFFFFFFF), RegResult::Ok);
        EXPECT_EQ(store.SetString(key, "Odd \"name\"", awkward), RegResult::Ok);
        EXPECT_EQ(store.SetString(key, "Path", "%HOME%/x", RegValueType::ExpandString),
                  RegResult::Ok);
        EXPECT_EQ(store.SetString(key, "Gone", "soon"), RegResult::Ok);
        // A value is deleted by a name that differs in case.
        EXPECT_EQ(store.DeleteValue(key, "GONE"), RegResult::Ok);
        RegKey empty;
        // A key with no values or subkeys must still be saved and reloaded.
        ASSERT_EQ(store.CreateKey(store.Root(), "Empty", platform::kRegAllAccess, empty),
                  RegResult::Ok);
    }
    // Written atomically: no temporary file is left next to it.
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(file_.parent_path())) {
        (void)entry;
        ++files;
    }
    // Only the registry file remains in its folder, so no temporary file from the atomic write was
    // left behind.
    EXPECT_EQ(files, 1u);
    EXPECT_EQ(fs::status(file_).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    RegistryStore store(file_);
    // An empty LoadError means every line of the file written above parsed.
    EXPECT_TRUE(store.LoadError().empty()) << store.LoadError();
    RegKey key;
    ASSERT_EQ(
        store.OpenKey(store.Root(), "Software\\Acme\\vexa\\Settings", platform::kRegRead, key),
        RegResult::Ok);
    RegValue value;
    // Value names are looked up without regard to case, the same as key names.
    ASSERT_EQ(store.QueryValue(key, "resver", value), RegResult::Ok);
    EXPECT_EQ(value.type, RegValueType::Dword);
    EXPECT_EQ(value.dword, 9u);
    ASSERT_EQ(store.QueryValue(key, "Max", value), RegResult::Ok);
    EXPECT_EQ(value.dword, 0xFFFFFFFFu);
    ASSERT_EQ(store.QueryValue(key, "Odd \"name\"", value), RegResult::Ok);
    EXPECT_EQ(value.type, RegValueType::String);
    EXPECT_EQ(value.text, awkward);
    ASSERT_EQ(store.QueryValue(key, "Path", value), RegResult::Ok);
    EXPECT_EQ(value.type, RegValueType::ExpandString);
    EXPECT_EQ(store.QueryValue(key, "Gone", value), RegResult::NotFound);
    RegKey empty;
    EXPECT_EQ(store.OpenKey(store.Root(), "Empty", platform::kRegRead, empty), RegResult::Ok);

    // Writing another type replaces the value.
    RegKey writable;
    ASSERT_EQ(store.OpenKey(store.Root(), "Software\\Acme\\vexa\\Settings", platform::kRegAllAccess,
                            writable),
              RegResult::Ok);
    // A string written under a dword's name replaces the value and its type.
    EXPECT_EQ(store.SetString(writable, "ResVer", "nine"), RegResult::Ok);
    ASSERT_EQ(store.QueryValue(writable, "ResVer", value), RegResult::Ok);
    EXPECT_EQ(value.type, RegValueType::String);
}

TEST_F(RegistryStoreTest, DamagedLinesAreSkippedAndTheFileIsKeptBeforeItIsRewritten) {
    fs::create_directories(file_.parent_path());
    const std::string damaged =
        "vexa-registry 1\n"
        "key \"A\"\n"
        "dword \"good\" 5\n"
        "dword \"big\" 4294967296\n"
        "sz \"open \n"
        "blob \"x\" \"y\"\n"
        "sz \"text\" \"fine\"\n";
    std::ofstream(file_, std::ios::binary) << damaged;

    RegistryStore store(file_);
    EXPECT_EQ(store.LoadError(), "line 4: bad number");
    RegKey key;
    ASSERT_EQ(store.OpenKey(store.Root(), "A", platform::kRegAllAccess, key), RegResult::Ok);
    RegValue value;
    EXPECT_EQ(store.QueryValue(key, "good", value), RegResult::Ok);
    // Lines after the damaged ones still load into the same key.
    EXPECT_EQ(store.QueryValue(key, "text", value), RegResult::Ok);
    EXPECT_EQ(store.QueryValue(key, "big", value), RegResult::NotFound);

    // The first write to a store loaded from a damaged file copies the file aside, unchanged,
    // before it rewrites it.
    EXPECT_EQ(store.SetDword(key, "new", 1), RegResult::Ok);
    fs::path copy = file_;
    copy += ".damaged";
    EXPECT_EQ(store.DamagedCopyPath(), copy);
    EXPECT_EQ(ReadAll(copy), damaged);
    // The rewritten file holds only what was read, so a new store loads it without error.
    EXPECT_EQ(RegistryStore(file_).LoadError(), "");

    // A second damage is kept beside the first.
    std::ofstream(file_, std::ios::binary) << damaged << "x\n";
    RegistryStore again(file_);
    ASSERT_NE(again.LoadError(), "");
    // An explicit SetDamageAside finds ".damaged" taken and uses ".damaged.1", leaving the first
    // copy as it was.
    EXPECT_EQ(again.SetDamageAside(), RegResult::Ok);
    fs::path second = file_;
    second += ".damaged.1";
    EXPECT_EQ(again.DamagedCopyPath(), second);
    EXPECT_EQ(ReadAll(second), damaged + "x\n");
    EXPECT_EQ(ReadAll(copy), damaged);
}

// A folder that cannot take the file: the change stays in memory, and the
// store says why its file lacks it until a later write gets through.
TEST_F(RegistryStoreTest, AWriteThatFailsKeepsTheSystemsReasonUntilOneSucceeds) {
    // The store is made before its folder exists, and the create below still succeeds, so its
    // write makes the folder.
    RegistryStore store(file_);
    RegKey key;
    ASSERT_EQ(store.CreateKey(store.Root(), "Software", platform::kRegAllAccess, key),
              RegResult::Ok);
    EXPECT_EQ(store.UnsavedReason(), "");
    // A file in place of the folder (root may write to any read-only folder).
    fs::remove_all(file_.parent_path());
    std::ofstream(file_.parent_path()) << "in the way";
    // With a file in place of the folder, the save fails and the system's ENOTDIR text is kept as
    // the reason, while the value stays in memory.
    EXPECT_EQ(store.SetDword(key, "Width", 640), RegResult::WriteFailed);
    EXPECT_EQ(store.UnsavedReason(), "Not a directory");
    RegValue value;
    ASSERT_EQ(store.QueryValue(key, "Width", value), RegResult::Ok);
    EXPECT_EQ(value.dword, 640u);

    fs::remove(file_.parent_path());
    // Once the obstacle is gone, the next write saves everything, including the earlier Width, and
    // clears the reason.
    EXPECT_EQ(store.SetDword(key, "Height", 480), RegResult::Ok);
    EXPECT_EQ(store.UnsavedReason(), "");
    EXPECT_NE(ReadAll(file_).find("Width"), std::string::npos);
}

// A file that is there but cannot be read is no first start: the store says
// why, starts empty and never writes over what it could not read.
TEST_F(RegistryStoreTest, AFileThatCannotBeReadIsToldAndLeftAsItIs) {
    const fs::path folder = file_.parent_path();
    const struct {
        const char* what;
        void (*make)(const fs::path& file);
        const char* reason;
    } kCases[] = {
        {"a loop of links",
         [](const fs::path& file) {
             fs::create_directories(file.parent_path());
             fs::create_symlink("loop", file);
             // registry points to loop and loop points back to registry, so opening the file fails
             // with ELOOP.
             fs::create_symlink("registry", file.parent_path() / "loop");
         },
         "Too many levels of symbolic links"},
        {"a file where the folder should be",
         [](const fs::path& file) { std::ofstream(file.parent_path()) << "in the way"; },
         "Not a directory"},
        {"a folder where the file should be",
         [](const fs::path& file) { fs::create_directories(file / "inside"); }, "Is a directory"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        // Each case starts from no folder at all, so the entries of one case do not carry over
        // into the next.
        fs::remove_all(folder);
        c.make(file_);
        RegistryStore store(file_);
        // Unreadable tells a file that is there but cannot be read apart from a missing one, which
        // is a first start.
        EXPECT_TRUE(store.Unreadable());
        EXPECT_EQ(store.LoadError(), c.reason);
        RegKey key;
        // Writes are refused, so nothing replaces what could not be read, and the unsaved reason
        // includes the load reason.
        EXPECT_EQ(store.CreateKey(store.Root(), "Software", platform::kRegAllAccess, key),
                  RegResult::WriteFailed);
        EXPECT_NE(store.UnsavedReason().find(c.reason), std::string::npos) << store.UnsavedReason();
        EXPECT_EQ(store.SetDamageAside(), RegResult::Ok);
        // SetDamageAside reports Ok, yet no copy of an unreadable file is made.
        EXPECT_FALSE(fs::exists(file_.string() + ".damaged"));
    }
    // The last case's folder still stands at the file's name, so the failed write did not replace
    // it.
    EXPECT_TRUE(fs::is_directory(file_ / "inside"));
    // A link to no file yet is a first start; the write makes the file it names.
    fs::remove_all(folder);
    fs::create_directories(folder);
    // A dangling link at the file's name counts as a first start, not as unreadable.
    fs::create_symlink("elsewhere", file_);
    RegistryStore store(file_);
    EXPECT_FALSE(store.Unreadable());
    EXPECT_EQ(store.LoadError(), "");
}

// A store that keeps its changes in memory answers with them, and leaves its
// file (here a damaged one) as another writer left it: nothing written over
// it, nothing kept aside.
TEST_F(RegistryStoreTest, ChangesKeptInMemoryLeaveTheFileAsItIs) {
    fs::create_directories(file_.parent_path());
    // The bare "blob" line is damage, which gives a nonempty LoadError.
    const std::string first = "vexa-registry 1\nkey \"A\"\ndword \"read\" 1\nblob\n";
    std::ofstream(file_, std::ios::binary) << first;
    RegistryStore store(file_);
    ASSERT_NE(store.LoadError(), "");
    store.KeepChangesInMemory();
    EXPECT_TRUE(store.KeepsChangesInMemory());
    // Setting damage aside is a no-op here, as the single file in the folder at the end shows.
    EXPECT_EQ(store.SetDamageAside(), RegResult::Ok);
    const std::string other = "vexa-registry 1\nkey \"B\"\n";
    // Another writer replaces the file, and this store must neither reload it nor write over it.
    std::ofstream(file_, std::ios::binary) << other;

    RegKey key;
    ASSERT_EQ(store.CreateKey(store.Root(), "A\\New", platform::kRegAllAccess, key), RegResult::Ok);
    EXPECT_EQ(store.SetDword(key, "Width", 640), RegResult::Ok);
    EXPECT_EQ(store.SetString(key, "Face", "Sans"), RegResult::Ok);
    EXPECT_EQ(store.DeleteTree(store.Root(), "A"), RegResult::Ok);
    ASSERT_EQ(store.CreateKey(store.Root(), "C", platform::kRegAllAccess, key), RegResult::Ok);
    EXPECT_EQ(store.SetDword(key, "Height", 480), RegResult::Ok);
    RegValue value;
    ASSERT_EQ(store.QueryValue(key, "Height", value), RegResult::Ok);
    EXPECT_EQ(value.dword, 480u);
    // No write was tried, so there is no unsaved reason.
    EXPECT_EQ(store.UnsavedReason(), "");
    EXPECT_EQ(ReadAll(file_), other);
    EXPECT_EQ(std::distance(fs::directory_iterator(file_.parent_path()), fs::directory_iterator()),
              1);
}

// A registry file that is a symbolic link (the user keeps it elsewhere): the
// changes reach the file it names, and the link stays.
TEST_F(RegistryStoreTest, AFileThatIsALinkIsWrittenThrough) {
    const fs::path kept = folder_ / "kept" / "registry";
    {
        // The first store makes the "kept" folder and writes the real file there.
        RegistryStore first(kept);
        ASSERT_EQ(first.SetDword(first.Root(), "Before", 1), RegResult::Ok);
    }
    fs::create_directories(file_.parent_path());
    // A relative link text is resolved from the link's own folder: folder_/vexa/../kept/registry.
    fs::create_symlink("../kept/registry", file_);
    {
        RegistryStore store(file_);
        RegValue value;
        ASSERT_EQ(store.QueryValue(store.Root(), "Before", value), RegResult::Ok);
        ASSERT_EQ(store.SetDword(store.Root(), "After", 2), RegResult::Ok);
    }
    // The write went to the link's target; the link was not replaced by a new file.
    EXPECT_TRUE(fs::is_symlink(file_));
    RegistryStore reread(kept);
    RegValue value;
    EXPECT_EQ(reread.QueryValue(reread.Root(), "After", value), RegResult::Ok);
    EXPECT_EQ(value.dword, 2u);
}

TEST_F(RegistryStoreTest, KeysNestNoDeeperThanTheLimit) {
    // Writing a key nested many thousand levels deep would overflow the stack,
    // so a file's keys beyond the limit are skipped like other damaged lines.
    fs::create_directories(file_.parent_path());
    std::string deepest = "key";
    for (size_t i = 0; i < platform::kRegMaxKeyDepth; ++i) deepest += " \"k\"";
    std::ofstream(file_, std::ios::binary) << "vexa-registry 1\n"
                                           << deepest << " \"over\"\n"
                                           << "dword \"lost\" 1\n"
                                           << deepest << "\n"
                                           << "dword \"kept\" 2\n";
    RegistryStore store(file_);
    EXPECT_EQ(store.LoadError(), "line 2: key too deep");

    std::string path = "k";
    // kRegMaxKeyDepth names joined by backslashes reach the deepest allowed key.
    for (size_t i = 1; i < platform::kRegMaxKeyDepth; ++i) path += "\\k";
    RegKey key;
    ASSERT_EQ(store.OpenKey(store.Root(), path, platform::kRegAllAccess, key), RegResult::Ok);
    RegValue value;
    EXPECT_EQ(store.QueryValue(key, "kept", value), RegResult::Ok);
    EXPECT_EQ(store.QueryValue(key, "lost", value), RegResult::NotFound);
    RegKey deeper;
    EXPECT_EQ(store.CreateKey(key, "over", platform::kRegAllAccess, deeper), RegResult::BadName);
    // A key below the limit is refused as a bad name, whether it is asked for relative to the
    // deepest key or by a full path from the root.
    EXPECT_EQ(store.CreateKey(store.Root(), path + "\\over", platform::kRegAllAccess, deeper),
              RegResult::BadName);

    EXPECT_EQ(store.SetDword(key, "new", 3), RegResult::Ok);
    RegistryStore reloaded(file_);
    // The rewrite saved only keys within the limit, so a reload finds no error.
    EXPECT_EQ(reloaded.LoadError(), "");
    ASSERT_EQ(reloaded.OpenKey(reloaded.Root(), path, platform::kRegRead, key), RegResult::Ok);
    EXPECT_EQ(reloaded.QueryValue(key, "new", value), RegResult::Ok);
}

TEST_F(RegistryStoreTest, DefaultFileFollowsTheConfigHome) {
    const char* old = getenv("XDG_CONFIG_HOME");
    // The old value is saved so it can be restored; an unset variable is told apart by old being
    // null.
    const std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", "/cfg/home", 1);
    EXPECT_EQ(RegistryStore::DefaultFile(), fs::path("/cfg/home/vexa/registry"));
    // A relative config home is ignored, and the default falls back to HOME/.config.
    setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
    const std::string home = getenv("HOME") ? getenv("HOME") : "";
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(RegistryStore::DefaultFile(), fs::path("/home/someone/.config/vexa/registry"));
    setenv("HOME", home.c_str(), 1);
    if (old) {
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    } else {
        // If the variable was unset at the start, it is unset again rather than left empty.
        unsetenv("XDG_CONFIG_HOME");
    }
}

}  // namespace
