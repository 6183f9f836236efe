// The program vexa: its application object, started by wx.

#include <cstdio>
#include <string>
#include <string_view>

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
    // file: a root run on a user's folders becomes that user.
    std::string why;
    if (platform::SwitchToFolderOwner(&why) == platform::RootRun::kRefused) {
        std::fprintf(stderr, "vexa: %s\n", why.c_str());
        return 1;
    }
    return wxEntry(argc, argv);
}
