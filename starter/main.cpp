// Wirekeep: the capture starter. It holds the captures for the program when
// the program itself may not capture, or gives itself the right to do so.
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "starter/starter_command.h"
#include "starter/starter_install.h"
#include "starter/starter_security.h"
#include "starter/starter_server.h"

namespace {

class StarterActions final : public IF_StarterActions {
  public:
    bool SystemSupported() override {
        // A kernel without packet sockets has nothing to capture with; a
        // refusal for want of privilege still means capture exists.
        const int fd = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0);
        if (fd >= 0) close(fd);
        return fd >= 0 || errno != EAFNOSUPPORT;
    }
    bool Install(const std::string& folder) override {
        return InstallCaptureCapabilities(folder, CaptureGroupName(IdentifyCaller()));
    }
    bool Uninstall(const std::string& folder) override { return RemoveCaptureCapabilities(folder); }
    int RunTemporary(const std::string& folder, const std::string& prefix) override {
        return ServeCaptures(folder, prefix);
    }
};

}  // namespace

int main(int argc, char** argv) {
    StarterActions actions;
    return RunStarterCommand(SplitStarterCommandLine(JoinStarterArguments(argc, argv)), actions);
}
