// The program's side of a capture starter, the way a user who runs vexa
// without privilege meets it. Started as root by the tests:
//
//   starter_caller pkexec <uid> <gid> <starter>
//     makes its private folder as the user, starts the starter as root naming
//     the user (as pkexec does) and then becomes the user for good before it
//     connects;
//   starter_caller installed <uid> <gid> <starter> [<group>]
//     becomes the user (with the extra group) for good and runs the starter
//     as the program does: directly, when the file is installed for capture.
//
// Either way it then captures a datagram of its own on the loopback adapter,
// closes the adapter and opens it again, then has the starter open the
// adapter anew (as for an adapter made again) and captures once more. Last,
// as the user the starter serves, it looks at the starter: no capability
// effective, inheritable or ambient, only the capture capabilities
// permitted, no new privileges, and neither ptrace nor its memory within
// the user's reach.
//
// Exit codes: 0 frames came three times and the starter is locked down; 10
// usage or identity; 11 the starter did not serve (the program's reason on
// stdout); 12 no loopback adapter; 13 no frame; 14 opening again failed; 15
// the starter did not open the adapter anew; 16 the starter holds more than
// the capture capabilities, or may gain privileges; 17 the user could trace
// the starter or read its memory; 77 nothing to capture with here.
#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <netinet/in.h>
#include <spawn.h>
#include <string.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "capture/driver_nt.h"
#include "platform/capture/capture_contract.h"

using namespace platform;

namespace {

uid_t userId;
gid_t groupId;

bool BecomeUserForGood() {
    return setgroups(0, nullptr) == 0 && setresgid(groupId, groupId, groupId) == 0 &&
           setresuid(userId, userId, userId) == 0;
}

StarterLauncher AsPkexec(uid_t named) {
    return [named](const std::vector<std::string>& words,
                   std::string* error) -> std::unique_ptr<StarterProcess> {
        if (seteuid(0) != 0 || setegid(0) != 0) {
            *error = "cannot become root again";
            return nullptr;
        }
        std::vector<std::string> args{"Wirekeep"};
        args.insert(args.end(), words.begin(), words.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::string who = "PKEXEC_UID=" + std::to_string(named);
        // A starter that leaves root cannot be looked into by the leak checker.
        std::string asan = "ASAN_OPTIONS=detect_leaks=0";
        char* envp[] = {who.data(), asan.data(), nullptr};
        const char* starter = std::getenv("STARTER_CALLER_STARTER");
        pid_t pid = -1;
        const bool started = posix_spawn(&pid, starter, nullptr, nullptr, argv.data(), envp) == 0;
        if (!BecomeUserForGood() || !started) {
            *error = "cannot start the starter as root and leave root";
            return nullptr;
        }
        return std::make_unique<StarterProcess>(pid);
    };
}

bool SetFilter(CaptureDeviceHandle& handle, uint32_t filter) {
    uint8_t request[kOidRequestHeaderBytes + sizeof filter + kOidRequestSlack] = {};
    const uint32_t oid = kOidGenCurrentPacketFilter;
    const uint32_t length = sizeof filter;
    memcpy(&request[4], &oid, sizeof oid);
    memcpy(&request[8], &length, sizeof length);
    memcpy(&request[kOidRequestHeaderBytes], &filter, sizeof filter);
    return handle.Control(kIoctlSetOid, request).Ok();
}

// Sends a datagram with a marker to the loopback address and waits for the
// record that carries it.
bool SeesOwnDatagram(CaptureDeviceHandle& handle, const std::string& marker) {
    if (!SetFilter(handle, kPacketFilterPromiscuous)) return false;
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(9);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<uint8_t> record(kMinReadBytes + 2048);
    bool seen = false;
    for (int round = 0; round < 40 && !seen; ++round) {
        [[maybe_unused]] ssize_t n = sendto(fd, marker.data(), marker.size(), 0,
                                            reinterpret_cast<sockaddr*>(&to), sizeof to);
        for (int read = 0; read < 50 && !seen; ++read) {
            const CaptureResult got = handle.Read(record, 250);
            if (got.status == CaptureStatus::kTimedOut) break;
            if (!got.Ok()) break;
            seen = memmem(record.data(), got.bytes, marker.data(), marker.size()) != nullptr;
        }
    }
    close(fd);
    SetFilter(handle, kPacketFilterNone);
    return seen;
}

// The started starter: this process's only child.
pid_t StarterChild() {
    const std::string parent = std::to_string(getpid());
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream status(entry.path() / "status");
        std::string line;
        while (std::getline(status, line)) {
            if (line == "PPid:\t" + parent) {
                return static_cast<pid_t>(
                    std::strtol(entry.path().filename().c_str(), nullptr, 10));
            }
        }
    }
    return -1;
}

// The fields of /proc/<pid>/status, by name.
std::map<std::string, std::string> ProcessStatus(pid_t pid) {
    std::map<std::string, std::string> fields;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        const size_t value = line.find_first_not_of(" \t", colon + 1);
        fields[line.substr(0, colon)] = value == std::string::npos ? "" : line.substr(value);
    }
    return fields;
}

uint64_t CapabilityMask(const std::map<std::string, std::string>& status, const char* name) {
    const auto field = status.find(name);
    return field == status.end() ? ~uint64_t{0} : std::strtoull(field->second.c_str(), nullptr, 16);
}

// What the user sees of the serving starter: 0, 16 or 17 (see above).
int LookAtStarter(pid_t starter) {
    const std::map<std::string, std::string> status = ProcessStatus(starter);
    const uint64_t capture = (uint64_t{1} << CAP_NET_RAW) | (uint64_t{1} << CAP_NET_ADMIN);
    const uint64_t permitted = CapabilityMask(status, "CapPrm");
    const auto field = status.find("NoNewPrivs");
    if (CapabilityMask(status, "CapEff") != 0 || CapabilityMask(status, "CapInh") != 0 ||
        CapabilityMask(status, "CapAmb") != 0 || permitted == 0 || (permitted & ~capture) != 0 ||
        field == status.end() || field->second != "1") {
        std::fprintf(stderr, "the starter holds CapEff %s CapInh %s CapAmb %s CapPrm %s\n",
                     status.count("CapEff") ? status.at("CapEff").c_str() : "?",
                     status.count("CapInh") ? status.at("CapInh").c_str() : "?",
                     status.count("CapAmb") ? status.at("CapAmb").c_str() : "?",
                     status.count("CapPrm") ? status.at("CapPrm").c_str() : "?");
        return 16;
    }
    if (ptrace(PTRACE_ATTACH, starter, nullptr, nullptr) == 0) {
        waitpid(starter, nullptr, __WALL);
        ptrace(PTRACE_DETACH, starter, nullptr, nullptr);
        return 17;
    }
    const std::string memory = "/proc/" + std::to_string(starter) + "/mem";
    const int fd = open(memory.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        close(fd);
        return 17;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) return 10;
    const std::string mode = argv[1];
    userId = static_cast<uid_t>(std::strtoul(argv[2], nullptr, 10));
    groupId = static_cast<gid_t>(std::strtoul(argv[3], nullptr, 10));
    setenv("STARTER_CALLER_STARTER", argv[4], 1);
    unsetenv("XDG_RUNTIME_DIR");
    StarterSettings settings;
    settings.starterPath = argv[4];
    settings.answerTimeoutMs = 60'000;
    if (mode == "pkexec") {
        // The private folder is made as the user; root stays in reach only
        // until the starter runs.
        if (setgroups(0, nullptr) != 0 || setegid(groupId) != 0 || seteuid(userId) != 0) return 10;
        settings.launch = AsPkexec(userId);
    } else if (mode == "installed") {
        const gid_t extra =
            argc > 5 ? static_cast<gid_t>(std::strtoul(argv[5], nullptr, 10)) : groupId;
        if (setgroups(1, &extra) != 0 || setresgid(groupId, groupId, groupId) != 0 ||
            setresuid(userId, userId, userId) != 0) {
            return 10;
        }
    } else {
        return 10;
    }
    CDriverNT driver(settings);
    if (!driver.Open()) {
        std::printf("%s (exit %d)\n", driver.StatusText().c_str(), driver.StarterExitCode());
        return 11;
    }
    int loopback = -1;
    for (int n = 0; n < driver.AdapterCount() && loopback < 0; ++n) {
        std::string error;
        std::unique_ptr<CaptureDeviceHandle> handle = driver.OpenDevice(n, &error);
        uint8_t adapter[kAdapterRecordBytes] = {};
        if (handle && handle->Control(kIoctlAdapterRecord, adapter).Ok() &&
            std::string(reinterpret_cast<const char*>(&adapter[kAdapterRecordNameOffset])) ==
                "lo") {
            loopback = n;
        }
    }
    if (loopback < 0) return driver.AdapterCount() == 0 ? 77 : 12;
    for (int pass = 0; pass < 2; ++pass) {
        std::string error;
        std::unique_ptr<CaptureDeviceHandle> handle = driver.OpenDevice(loopback, &error);
        if (!handle) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 14;
        }
        if (!SeesOwnDatagram(*handle, "vexa-starter-caller-" + std::to_string(pass))) return 13;
    }
    {
        std::string error;
        std::unique_ptr<CaptureDeviceHandle> handle = driver.ReopenDevice(loopback, &error);
        if (!handle) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 15;
        }
        if (!SeesOwnDatagram(*handle, "vexa-starter-caller-anew")) return 13;
    }
    const int lockedDown = LookAtStarter(StarterChild());
    driver.Close();
    return lockedDown;
}
