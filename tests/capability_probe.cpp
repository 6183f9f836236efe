// A stand-in for code that a user's files make a program load (a toolkit
// module named in the user's settings, a plug-in in the user's folder): when
// loaded it records, in the file $VEXA_PROBE_REPORT, what it could do with
// the rights of the process that loaded it. One "name value" a line:
// "raw"/"mark" the errno of opening a raw packet socket and of marking a
// socket's packets (0: it could), then lines of /proc/self/status.

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_ether.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

int RawSocketError() {
    const int fd = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(ETH_P_ALL));
    if (fd < 0) return errno;
    close(fd);
    return 0;
}

int MarkError() {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return errno;
    const int mark = 1;
    const int error = setsockopt(fd, SOL_SOCKET, SO_MARK, &mark, sizeof mark) == 0 ? 0 : errno;
    close(fd);
    return error;
}

__attribute__((constructor)) void Probe() {
    const char* report = std::getenv("VEXA_PROBE_REPORT");
    if (!report) return;
    std::string out = "raw " + std::to_string(RawSocketError()) + "\n";
    out += "mark " + std::to_string(MarkError()) + "\n";
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        for (const char* name :
             {"Uid:", "CapInh:", "CapPrm:", "CapEff:", "CapBnd:", "CapAmb:", "NoNewPrivs:"}) {
            if (line.rfind(name, 0) == 0) out += line + "\n";
        }
    }
    const int fd = open(report, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return;
    [[maybe_unused]] const ssize_t written = write(fd, out.data(), out.size());
    close(fd);
}

}  // namespace

// What the toolkit calls in a module it loads.
extern "C" void gtk_module_init(int*, char***) {}
