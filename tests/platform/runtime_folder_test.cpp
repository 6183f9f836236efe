#include "platform/runtime_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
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
    const fs::path own = base / "own";
    fs::create_directory(own);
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
        if (c.owner != uid_t(-1) && (::geteuid() != 0 || ::chown(folder.c_str(), c.owner, -1))) {
            continue;  // only root gives a folder away
        }
        {
            ScopedEnvironment runtime("XDG_RUNTIME_DIR", folder.string());
            ScopedEnvironment temp("TMPDIR");
            const platform::RuntimeBase chosen = platform::ChooseRuntimeBase();
            EXPECT_EQ(chosen.folder, c.usedAsRuntime ? folder : fs::path("/tmp"));
            EXPECT_EQ(platform::ProgramRuntimeFolder(),
                      c.usedAsRuntime ? folder / "vexa" : fs::path("/tmp") / ("vexa-" + uid));
        }
        ScopedEnvironment runtime("XDG_RUNTIME_DIR");
        ScopedEnvironment temp("TMPDIR", folder.string());
        EXPECT_EQ(platform::ProgramRuntimeFolder(),
                  (c.usedAsTemp ? folder : fs::path("/tmp")) / ("vexa-" + uid));
    }
    fs::remove_all(base);
}

}  // namespace
