#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/gui/vexa_app.h"
#include "shell/user_data_folder.h"
#include "tests/gui_test_runner.h"

// Two replayed adapters.
inline constexpr const char* kReplayFileA = "IGMP_V1.pcap";
inline constexpr const char* kReplayFileB = "802.1D_spanning_tree.pcap";

// Takes the proposed folder without asking and gives up when it cannot be made.
class CProposedUserDataFolder : public IF_UserDataFolderUi {
  public:
    std::optional<std::string> ChooseFolder(const std::string& proposed,
                                            const std::string&) override {
        return proposed;
    }
    bool AskRetry(const std::string&) override { return false; }
};

// The application as the program runs it, except that what it would tell
// the user is recorded instead of shown, and it sees no command line.
class VexaTestApp : public CVexaApp {
  public:
    std::vector<std::string> messages;
    // Runs in place of the modal settings dialog when set.
    std::function<int(omSettingsManager&, wxWindow*)> settingsDialog;

    int RunSettingsDialog(omSettingsManager& manager, wxWindow* parent) override {
        return settingsDialog ? settingsDialog(manager, parent)
                              : CVexaApp::RunSettingsDialog(manager, parent);
    }

  protected:
    void ShowMessage(const std::string& text, bool error) override { messages.push_back(text); }
    std::vector<std::string> CommandLineParams() const override { return {}; }
    // The proposed folder, taken without asking.
    std::unique_ptr<IF_UserDataFolderUi> MakeUserDataFolderUi() override {
        return std::make_unique<CProposedUserDataFolder>();
    }
};

inline VexaTestApp& TestApp() { return *static_cast<VexaTestApp*>(wxTheApp); }

// The folder of the test's user folders.
std::string& TestHome();
