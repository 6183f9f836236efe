// The program vexa: its application object, started by wx.

#include <cstdio>
#include <string>
#include <string_view>

#include "capture/driver_nt.h"
#include "platform/capture/folder_owner_switch.h"
#include "shell/gui/command_line.h"
#include "shell/gui/vexa_app.h"

wxIMPLEMENT_APP_NO_MAIN(CVexaApp);

int main(int argc, char** argv) {
    // Answered before wx starts: the usage needs no display.
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--help") {
            std::fputs(CommandLineUsage().c_str(), stdout);
            return 0;
        }
    }
    // Before the toolkit, the settings or the decoder plug-ins touch any
    // file: a root run on a user's folders starts its capture starter and
    // becomes that user.
    platform::RootRunOutcome run = platform::SwitchToFolderOwner(DefaultStarterPath());
    if (run.kind == platform::RootRun::kRefused) {
        std::fprintf(stderr, "vexa: %s\n", run.why.c_str());
        return 1;
    }
    if (!run.starterNote.empty()) std::fprintf(stderr, "vexa: %s\n", run.starterNote.c_str());
    // The application object is made here, as wx would make it, so that it
    // is handed the starter.
    auto* app = new CVexaApp();
    app->UsePairedStarter(std::move(run.starter));
    // File names are the bytes the system gave, whatever the locale.
    app->KeepArguments(argc, argv);
    wxApp::SetInstance(app);
    return wxEntry(argc, argv);
}
