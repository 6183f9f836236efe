// The program vexa: its application object, started by wx.

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/runtime_folder.h"
#include "shell/gui/command_line.h"
#include "shell/gui/vexa_app.h"
#include "shell/root_run_environment.h"
#include "shell/root_run_folders.h"

wxIMPLEMENT_APP_NO_MAIN(CVexaApp);

namespace {

// Descriptors the starting process left open (beyond 0-2) are not the
// program's: closed, so that neither its code, nor code it loads, nor a
// program it starts can use them.
void CloseInheritedDescriptors() {
    if (close_range(STDERR_FILENO + 1, ~0U, 0) == 0) return;
    DIR* folder = opendir("/proc/self/fd");
    if (!folder) return;
    const int own = dirfd(folder);
    while (const dirent* entry = readdir(folder)) {
        const int fd = std::atoi(entry->d_name);
        if (fd > STDERR_FILENO && fd != own) close(fd);
    }
    closedir(folder);
}

}  // namespace

int main(int argc, char** argv) {
    CloseInheritedDescriptors();
    // Answered before wx starts: the usage needs no display.
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--help") {
            std::fputs(CommandLineUsage().c_str(), stdout);
            return 0;
        }
    }
    // Before the toolkit, the settings or the decoder plug-ins read any file.
    const std::string refusal = RootRunFolderRefusal();
    if (!refusal.empty()) {
        std::fprintf(stderr, "vexa: %s\n", refusal.c_str());
        return 1;
    }
    std::string dropped;
    for (const std::string& name : DropCodeLoadingVariablesOfRootRun()) {
        dropped += (dropped.empty() ? "" : ", ") + name;
    }
    if (!dropped.empty()) {
        std::fprintf(stderr,
                     "vexa: run as root, vexa loads no code the environment names (%s not used)\n",
                     dropped.c_str());
    }
    platform::OwnRuntimeFolder runtime;
    std::string why;
    if (!runtime.Use(&why)) std::fprintf(stderr, "vexa: %s\n", why.c_str());
    // The application object is made here, as wx would make it, so that it
    // keeps the arguments as the system gave them.
    auto* app = new CVexaApp();
    // File names are the bytes the system gave, whatever the locale.
    app->KeepArguments(argc, argv);
    std::string displayFailure;
    app->TellDisplayFailureTo(&displayFailure);
    wxApp::SetInstance(app);
    const int status = wxEntry(argc, argv);
    if (displayFailure.empty()) return status;
    std::fprintf(stderr, "vexa: %s\n", displayFailure.c_str());
    return kExitNoDisplay;
}
