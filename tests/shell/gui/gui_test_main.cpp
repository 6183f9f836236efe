// Test program main of the application's GUI tests: the real application
// object starts as the program does, on replayed adapters and in folders of
// its own, and the tests drive it.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "capture/gui/doc_prompt.h"
#include "foundation/values/registry_key.h"
#include "platform/registry_store.h"
#include "shell/app_data_file.h"
#include "shell/app_registry.h"
#include "shell/main_frame_state.h"
#include "tests/shell/gui/vexa_test_app.h"
#include "tests/test_user_folders.h"

namespace {

// After every test the main window is closed as the user closes it: the
// window's state and the application data file are saved, the worker ends
// and the window goes; the program's exit then finds no window left.
class CloseMainWindowAtEnd : public ::testing::Environment {
  public:
    void TearDown() override {
        CVexaApp* app = GetVexaApp();
        ASSERT_NE(app, nullptr);
        CMainFrame* frame = app->GetMainFrame();
        ASSERT_NE(frame, nullptr);
        // Packets a test collected are not kept.
        DocPromptOverride discard([](const std::string&, long) { return wxNO; });
        ASSERT_TRUE(frame->Close());
        PumpEvents();
        EXPECT_EQ(app->GetMainFrame(), nullptr);

        const std::filesystem::path folder = std::filesystem::path(TestHome()) / "data" / "vexa";
        CAppDataFile file(folder, folder);
        omDir root;
        EXPECT_EQ(file.Load(root, nullptr).source, CAppDataLoadResult::Source::DefaultFile);
        CRegistryKey none;
        EXPECT_TRUE(LoadMainFrameState(root, none).placement.has_value());
    }
};

}  // namespace

std::string& TestHome() {
    static std::string home;
    return home;
}

int main(int argc, char** argv) {
    // The user's folders and the adapters are the test's own; set before
    // anything reads them.
    TestUserFolders folders;
    if (!folders.Create("vexa-app-test-")) return 1;
    TestHome() = folders.Home();
    // A damaged application data file from an earlier run: start-up keeps it
    // aside and says so.
    std::ofstream(folders.DataFolder() / "default.vexa") << "not a settings file";
    // Fonts of the user's own, which start-up hands to the windows.
    {
        platform::RegistryStore store(platform::RegistryStore::DefaultFile());
        CRegistryKey settings;
        if (!settings.Create(store.Root(), AppRegistryBasePath() + "\\Settings")) return 1;
        settings.WriteString(regval::kLFont, "Liberation Sans");
        settings.WriteInt(regval::kLFSize, 9);
        settings.WriteString(regval::kSFont, "Liberation Serif");
        settings.WriteInt(regval::kSFSize, 8);
        settings.WriteString(regval::kDFont, "Liberation Sans");
        settings.WriteInt(regval::kDFSize, 12);
    }
    // A line of the registry file that cannot be read: start-up keeps the
    // file aside and says so.
    std::ofstream(platform::RegistryStore::DefaultFile(), std::ios::app) << "dword \"broken\"\n";
    const std::string captures = VEXA_CAPTURES_DIR;
    setenv("VEXA_REPLAY",
           (captures + "/" + kReplayFileA + ":" + captures + "/" + kReplayFileB).c_str(), 1);
    // A pace that is no speed: the replay runs as fast as it reads, and the
    // note about it is a start-up note about capture for the tests to find.
    setenv("VEXA_REPLAY_PACE", "brisk", 1);
    ::testing::AddGlobalTestEnvironment(new CloseMainWindowAtEnd);
    return RunGuiTests<VexaTestApp>(argc, argv);
}
