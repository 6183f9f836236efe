/*
 * Runs platform::WhereNotRootsAlone against a table of folder layouts that root plants under a
 * fresh temporary base. Each case builds its own tree in its own subfolder and asks about one path
 * below it. It then expects either no finding, or a finding whose entry is a given path and whose
 * reason contains a given phrase. The cases vary owners, modes, sticky bits, links, ".." and an
 * ACL grant, and the base is removed at the end.
 */
#include "platform/root_own_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "tests/access_acl.h"

namespace {

namespace fs = std::filesystem;

// A folder of root's is judged by where its path leads and by everything on
// the way: what another user owns or may replace is found and named, links
// and ".." included, whatever the spelling.
TEST(RootOwnFolder, EveryEntryOnTheWayIsRootsAlone) {
    // Giving folders to another uid with chown needs root, and the cases expect root-owned
    // folders, so any other user skips.
    if (geteuid() != 0) GTEST_SKIP() << "only root's folders are judged, and only root plants them";
    std::string made = (fs::temp_directory_path() / "vexa-root-own-XXXXXX").string();
    const fs::path base = ::mkdtemp(made.data());
    // mkdtemp makes the base 0700; it is opened to 0755 like each case's folder.
    ASSERT_EQ(::chmod(base.c_str(), 0755), 0);
    // A uid with no account; the reason strings below spell it out as "uid 54321", so a change
    // here must change them too.
    const uid_t user = 54321;
    // Makes the path and any missing parents, then sets mode, owner and group on the last
    // component only; parents it creates stay root's with the default mode.
    const auto folder = [](const fs::path& path, mode_t mode, uid_t owner = 0) {
        fs::create_directories(path);
        EXPECT_EQ(::chmod(path.c_str(), mode), 0);
        EXPECT_EQ(::chown(path.c_str(), owner, owner), 0);
    };
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> plant;
        const char* asked;   // below the case's folder
        // Compared with the case folder joined to this text, so it is spelled as the walk resolves
        // it: "users/.config" in the link case, not the name asked.
        const char* entry;   // where the walk stops, below it; nullptr: root's alone
        const char* reason;  // part of why
    };
    const Case cases[] = {
        {"root's", [&](const fs::path& c) { folder(c / "home/.config", 0700); }, "home/.config",
         nullptr, ""},
        {"missing in root's", [&](const fs::path& c) { folder(c / "home", 0700); },
         "home/.config/vexa", nullptr, ""},
        {"another user's home", [&](const fs::path& c) { folder(c / "home/.config", 0755, user); },
         "home/.config/vexa", "home/.config", "it belongs to uid 54321"},
        {"another user's entry in a sticky folder",
         [&](const fs::path& c) {
             // Sticky and writable by all, the way /tmp is.
             folder(c / "tmp", 01777);
             folder(c / "tmp/home", 0700, user);
         },
         "tmp/home", "tmp/home", "belongs to uid 54321"},
        {"root's entry in a sticky folder",
         [&](const fs::path& c) {
             folder(c / "tmp", 01777);
             folder(c / "tmp/home", 0700);
         },
         "tmp/home/.config", nullptr, ""},
        {"a name others may make first in a sticky folder",
         [&](const fs::path& c) { folder(c / "tmp", 01777); }, "tmp/home/.config", "tmp/home",
         "another user may make it first"},
        {"a sticky folder as the folder itself",
         [&](const fs::path& c) { folder(c / "tmp", 01777); }, "tmp", "tmp",
         "others may write into it (mode 1777)"},
        {"a home everyone may write", [&](const fs::path& c) { folder(c / "home/.config", 0777); },
         "home/.config/vexa", "home/.config", "mode 0777"},
        {"root's link into another user's folder",
         [&](const fs::path& c) {
             folder(c / "home", 0700);
             folder(c / "users/.config", 0700, user);
             // The link is root's but leads into a folder of uid 54321's, so the finding names the
             // target, not the link.
             fs::create_directory_symlink(c / "users/.config", c / "home/.config");
         },
         "home/.config/vexa", "users/.config", "belongs to uid 54321"},
        {"another user's link to root's folder",
         [&](const fs::path& c) {
             folder(c / "home", 0700);
             folder(c / "real", 0700);
             fs::create_directory_symlink(c / "real", c / "home/.config");
             // lchown gives the link itself away and leaves the target root's, so the link is the
             // entry named.
             EXPECT_EQ(::lchown((c / "home/.config").c_str(), user, user), 0);
         },
         "home/.config", "home/.config", "belongs to uid 54321"},
        {"\"..\" after a link leads where the link's target lies",
         [&](const fs::path& c) {
             folder(c / "home", 0700);
             folder(c / "users/mine/sub", 0700);
             EXPECT_EQ(::chown((c / "users/mine").c_str(), user, user), 0);
             // "home/link/../x" goes through the link to users/mine/sub, and ".." then leads to
             // users/mine (uid 54321's), not back to home.
             fs::create_directory_symlink(c / "users/mine/sub", c / "home/link");
         },
         "home/link/../x", "users/mine", "belongs to uid 54321"},
        {"an ACL that lets another user write",
         [&](const fs::path& c) {
             folder(c / "home", 0755);
             // Granting rwx raises the ACL mask, which shows in the group bits: 0755 reads as 0775
             // in the expected reason.
             EXPECT_TRUE(GrantThroughAcl(c / "home", user, 07));
         },
         "home/.config", "home", "others may write into it (mode 0775)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path root = base / c.name;
        folder(root, 0755);
        c.plant(root);
        // Case names, spaces and quotes included, become folder names, so no case sees another's
        // plant.
        const auto problem = platform::WhereNotRootsAlone(root / c.asked);
        if (!c.entry) {
            // The message after << is built only when the expectation fails, that is, when a
            // problem exists to dereference.
            EXPECT_FALSE(problem) << problem->entry << ": " << problem->why;
            continue;
        }
        // ASSERT ends the whole test here, so the cases after the first one with no finding are
        // not run.
        ASSERT_TRUE(problem);
        EXPECT_EQ(problem->entry, root / c.entry);
        EXPECT_NE(problem->why.find(c.reason), std::string::npos) << problem->why;
    }
    fs::remove_all(base);
}

}  // namespace
