/*
 * Checks how the runtime folder is chosen from XDG_RUNTIME_DIR and TMPDIR by ChooseRuntimeBase,
 * ProgramRuntimeFolder and OwnRuntimeFolder. The first test plants folders of varied mode, owner
 * or link, names each in one variable at a time, and checks whether it is taken or /tmp is used.
 * The second sets up a private temporary folder, an optional runtime folder and a session bus
 * address, then calls OwnRuntimeFolder::Use. It checks which folder lands in XDG_RUNTIME_DIR, its
 * owner and mode, whether the bus address survives, and that a random folder is gone once the
 * object ends.
 */
#include "platform/runtime_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "tests/scoped_environment.h"

namespace {

namespace fs = std::filesystem;

// The runtime folder and the temporary folder the environment names are used
// only when they are this user's (the runtime one the user's alone): a run
// that stays root with another user's environment makes nothing in that
// user's folders, and falls back to /tmp.
TEST(RuntimeFolder, OnlyTheUsersOwnFoldersAreUsed) {
    std::string made = (fs::temp_directory_path() / "vexa-runtime-XXXXXX").string();
    const fs::path base = ::mkdtemp(made.data());
    const uid_t other = 54321;
    struct Case {
        const char* name;
        // A mode of 0 marks the link case, and uid_t(-1) leaves the owner as made. A runtime
        // folder is refused for any bit that lets others in, as 0711 is, while a temporary one is
        // refused only when others may change it.
        mode_t mode;  // 0: a link to a folder of the user's
        uid_t owner;  // -1: this user's
        bool usedAsRuntime;
        bool usedAsTemp;
    };
    const Case cases[] = {
        {"private", 0700, uid_t(-1), true, true},
        {"others may enter", 0711, uid_t(-1), false, true},
        {"others may change", 0777, uid_t(-1), false, false},
        {"link", 0, uid_t(-1), false, false},
        {"another user's", 0700, other, false, false},
        {"another user's sticky", 01777, other, false, false},
    };
    // The target of the link case: a plain folder of this user's, refused anyway because it is
    // reached through a link.
    const fs::path own = base / "own";
    fs::create_directory(own);
    // The fallback name carries the effective uid, for example "/tmp/vexa-1000" for uid 1000.
    const std::string uid = std::to_string(::geteuid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = base / c.name;
        if (c.mode == 0) {
            fs::create_directory_symlink(own, folder);
        } else {
            fs::create_directory(folder);
            ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);
        }
        // A non-root run skips without calling chown. For root, a failed chown (non-zero) also
        // skips, and -1 keeps the group.
        if (c.owner != uid_t(-1) && (::geteuid() != 0 || ::chown(folder.c_str(), c.owner, -1))) {
            continue;  // only root gives a folder away
        }
        {
            // With TMPDIR cleared, only the runtime choice decides. An accepted runtime folder
            // gets "vexa" with no uid, while the /tmp fallback gets "vexa-<uid>".
            ScopedEnvironment runtime("XDG_RUNTIME_DIR", folder.string());
            ScopedEnvironment temp("TMPDIR");
            const platform::RuntimeBase chosen = platform::ChooseRuntimeBase();
            EXPECT_EQ(chosen.folder, c.usedAsRuntime ? folder : fs::path("/tmp"));
            EXPECT_EQ(platform::ProgramRuntimeFolder(),
                      c.usedAsRuntime ? folder / "vexa" : fs::path("/tmp") / ("vexa-" + uid));
        }
        // The names are swapped: under TMPDIR the program folder is "vexa-<uid>" in the named
        // folder or in /tmp. The scoped objects put the variables back at the end of each pass.
        ScopedEnvironment runtime("XDG_RUNTIME_DIR");
        ScopedEnvironment temp("TMPDIR", folder.string());
        EXPECT_EQ(platform::ProgramRuntimeFolder(),
                  (c.usedAsTemp ? folder : fs::path("/tmp")) / ("vexa-" + uid));
    }
    fs::remove_all(base);
}

// A run whose runtime folder is not its own gets one before the toolkit
// starts: the shared name when it is free or its own, else a folder of a
// random name that goes with the run; a session bus of another user's is
// dropped. What others planted stays as it was.
TEST(RuntimeFolder, ARunWithoutARuntimeFolderOfItsOwnGetsOne) {
    std::string made = (fs::temp_directory_path() / "vexa-own-runtime-XXXXXX").string();
    const fs::path base = ::mkdtemp(made.data());
    const fs::path temp = base / "tmp";
    // The shared name lies inside temp, so removing temp before each case clears whatever the last
    // case left there.
    const fs::path shared = temp / ("vexa-" + std::to_string(::geteuid()));
    struct Case {
        const char* name;
        // Returns the folder to name in XDG_RUNTIME_DIR, an empty string for none, or "skip" when
        // this run cannot plant it.
        std::function<std::string()> plant;  // the runtime folder to name; empty: none
        std::string bus;
        // "shared" expects temp/vexa-<euid>. "random" expects a new folder in temp named
        // "vexa-<pid>-…" that is removed with the object.
        const char* usedFolder;  // "runtime": the one named, "shared", "random"
        bool busKept;
    };
    // Mode 0700 with an optional new owner; the chmod result is not checked.
    const auto privateFolder = [](const fs::path& folder, uid_t owner = uid_t(-1)) {
        fs::create_directories(folder);
        ::chmod(folder.c_str(), 0700);
        if (owner != uid_t(-1)) {
            EXPECT_EQ(::chown(folder.c_str(), owner, -1), 0);
        }
        return folder.string();
    };
    const fs::path ownRun = base / "own-run";
    const Case cases[] = {
        {"its own, with its own bus",
         [&] {
             privateFolder(ownRun);
             std::ofstream(ownRun / "bus") << "";
             return ownRun.string();
         },
         "unix:path=" + (ownRun / "bus").string() + ",guid=1", "runtime", true},
        {"its own, with a bus that is not there", [&] { return privateFolder(ownRun); },
         "unix:path=" + (base / "nobody" / "bus").string(), "runtime", false},
        {"none, the shared name free", [] { return std::string(); }, "unix:abstract=/tmp/dbus-x",
         "shared", true},
        {"none, the shared name its own",
         [&] {
             privateFolder(shared);
             return std::string();
         },
         "", "shared", false},
        {"none, the shared name held by a file",
         [&] {
             // A regular file holds the shared name, so a random folder is used, and the file must
             // still read "planted" afterwards.
             std::ofstream(shared) << "planted";
             return std::string();
         },
         "", "random", false},
        {"another user's",
         [&] {
             // Only root can give the folder to uid 54321. The abstract bus address, kept in the
             // "none" case, must be dropped here.
             if (::geteuid() != 0) return std::string("skip");
             return privateFolder(base / "users-run", 54321);
         },
         "unix:abstract=/tmp/dbus-x", "shared", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each pass starts from an empty private temp and no ownRun, so one case's plant cannot
        // decide the next.
        fs::remove_all(temp);
        fs::remove_all(ownRun);
        privateFolder(temp);
        const std::string named = c.plant();
        if (named == "skip") continue;
        ScopedEnvironment runtime("XDG_RUNTIME_DIR");
        // Set only after the scoped object is made, so the old value comes back when the pass
        // ends.
        if (!named.empty()) setenv("XDG_RUNTIME_DIR", named.c_str(), 1);
        ScopedEnvironment tmpdir("TMPDIR", temp.string());
        ScopedEnvironment bus("DBUS_SESSION_BUS_ADDRESS");
        if (!c.bus.empty()) setenv("DBUS_SESSION_BUS_ADDRESS", c.bus.c_str(), 1);
        fs::path used;
        {
            // The block bounds the object's life: a random folder must exist inside it and be gone
            // once it closes.
            platform::OwnRuntimeFolder folder;
            std::string why;
            ASSERT_TRUE(folder.Use(&why)) << why;
            used = std::getenv("XDG_RUNTIME_DIR");
            const std::string kind = std::string(c.usedFolder);
            if (kind == "runtime") {
                EXPECT_EQ(used, named);
            } else if (kind == "shared") {
                EXPECT_EQ(used, shared);
            }
            if (kind == "random") {
                EXPECT_EQ(used.parent_path(), temp);
                EXPECT_TRUE(used.filename().string().starts_with("vexa-" +
                                                                 std::to_string(::getpid()) + "-"))
                    << used;
            }
            struct stat status {};
            // lstat, so a link left at the chosen name fails the directory check.
            ASSERT_EQ(::lstat(used.c_str(), &status), 0);
            EXPECT_TRUE(S_ISDIR(status.st_mode));
            EXPECT_EQ(status.st_uid, ::geteuid());
            // No bits for the group or others.
            EXPECT_EQ(status.st_mode & 077, 0u);
            EXPECT_EQ(platform::ProgramRuntimeFolder(), used / "vexa");
            const char* left = std::getenv("DBUS_SESSION_BUS_ADDRESS");
            // When a case sets no bus address, the variable is absent, so busKept must be false.
            EXPECT_EQ(left != nullptr && left == c.bus, c.busKept) << (left ? left : "");
        }
        if (std::string(c.usedFolder) == "random") {
            EXPECT_FALSE(fs::exists(used)) << "it goes with the run";
            std::ifstream in(shared);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "planted");
        }
    }
    fs::remove_all(base);
}

}  // namespace
