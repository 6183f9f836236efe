#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/runtime_folder.h"
#include "shell/gui/single_instance.h"
#include "tests/scoped_environment.h"

namespace {

namespace fs = std::filesystem;

// The runtime folder holds the socket that takes command lines: one that is
// not the user's alone (a link planted at $TMPDIR/vexa-<uid>, another
// owner's, one others may enter) is refused with the reason, and nothing is
// changed in it or through it.
TEST(SingleInstance, ARuntimeFolderThatIsNotTheUsersAloneIsRefusedAndLeftAsItIs) {
    const fs::path base = fs::temp_directory_path() / ("vexa-runtime-" + std::to_string(getpid()));
    fs::remove_all(base);
    const fs::path victim = base / "victim";
    fs::create_directories(victim);
    ASSERT_EQ(::chmod(victim.c_str(), 0755), 0);
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> plant;
        const char* expected;
        bool rootOnly;
    };
    const Case cases[] = {
        {"link", [&](const fs::path& f) { fs::create_directory_symlink(victim, f); },
         ": it is a symbolic link", false},
        {"open to the group",
         [](const fs::path& f) {
             fs::create_directory(f);
             ::chmod(f.c_str(), 0770);
         },
         ": others may enter or change it (mode 0770)", false},
        {"foreign",
         [](const fs::path& f) {
             fs::create_directory(f);
             ::chmod(f.c_str(), 0700);
             ::chown(f.c_str(), 54321, 54321);
         },
         ": it belongs to uid 54321, not to this user", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.rootOnly && geteuid() != 0) continue;
        const fs::path temp = base / c.name;
        fs::create_directories(temp);
        // Without a runtime folder the folder is $TMPDIR/vexa-<uid>.
        ScopedEnvironment noRuntime("XDG_RUNTIME_DIR");
        ScopedEnvironment tmpdir("TMPDIR", temp.string());
        const fs::path folder = platform::ProgramRuntimeFolder();
        ASSERT_EQ(folder, temp / ("vexa-" + std::to_string(getuid())));
        c.plant(folder);
        SingleInstance instance;
        std::string error;
        EXPECT_EQ(instance.Acquire({}, &error), SingleInstance::Outcome::kFailed);
        EXPECT_EQ(error.find("Cannot use the folder " + folder.string() + " for the instance lock"),
                  0u)
            << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
    struct stat status {};
    ASSERT_EQ(::stat(victim.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0755u);
    EXPECT_TRUE(fs::is_empty(victim));
    fs::remove_all(base);
}

}  // namespace
