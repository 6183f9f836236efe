#include "platform/user_folders.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/scoped_environment.h"

namespace {

namespace fs = std::filesystem;

// The documents folder as a user-dirs.dirs file names it, or ~/Documents.
TEST(UserFolders, DocumentsFolderFromTheUserDirectoriesFile) {
    const fs::path root = fs::temp_directory_path() / ("vexa-folders-" + std::to_string(getpid()));
    fs::remove_all(root);
    const fs::path home = root / "home";
    fs::create_directories(home);
    ScopedEnvironment homeVariable("HOME", home.string());
    ScopedEnvironment config("XDG_CONFIG_HOME", (root / "config").string());
    ScopedEnvironment data("XDG_DATA_HOME", "relative/is/ignored");
    EXPECT_EQ(platform::ConfigHome(), root / "config");
    EXPECT_EQ(platform::DataHome(), home / ".local" / "share");

    // No file and no ~/Documents: none; ~/Documents when it is there.
    EXPECT_EQ(platform::DocumentsFolder(), fs::path());
    fs::create_directories(home / "Documents");
    EXPECT_EQ(platform::DocumentsFolder(), home / "Documents");

    fs::create_directories(root / "config");
    const struct {
        const char* line;
        fs::path documents;
    } cases[] = {
        {"XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"", home / "Dokumente"},
        {"XDG_DOCUMENTS_DIR=\"/srv/papers/\"", "/srv/papers"},
        {"XDG_DOCUMENTS_DIR=\"$HOME\"", fs::path()},  // the home folder means none
        {"XDG_DOCUMENTS_DIR=\"$HOME/\"", fs::path()},
        // Entries that name no usable folder leave ~/Documents.
        {"XDG_DOCUMENTS_DIR=\"relative\"", home / "Documents"},
        {"XDG_DOCUMENTS_DIR=\"$HOMEWORK\"", home / "Documents"},
        {"# XDG_DOCUMENTS_DIR=\"/commented\"", home / "Documents"},
    };
    for (const auto& c : cases) {
        std::ofstream(root / "config" / "user-dirs.dirs") << "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                                          << c.line << "\n";
        EXPECT_EQ(platform::DocumentsFolder(), c.documents) << c.line;
    }
    fs::remove_all(root);
}

}  // namespace
