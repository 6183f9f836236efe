// A root run on a plain user's home, as the program itself makes it (the
// switch first thing, with the real capture starter): the process that loads
// what the user's files name holds nothing of root's, and still captures from
// an adapter through the starter it started before it became the user.

#include <arpa/inet.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "addressdb/filter_bit_registry.h"
#include "capture/capture_manager.h"
#include "capture/device_info.h"
#include "foundation/values/time_reference.h"
#include "hub_test_support.h"
#include "packet_source_test_support.h"
#include "platform/capture/folder_owner_switch.h"
#include "tests/plain_user.h"
#include "tests/platform/capture/test_network.h"
#include "tests/wait_until.h"

namespace {

namespace fs = std::filesystem;
using namespace sourcetest;

constexpr uint32_t kFrames = 20;

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The lines of /proc/self/status that tell what the process may do.
std::string RightsOfThisProcess() {
    std::istringstream status(ReadText("/proc/self/status"));
    std::string rights;
    for (std::string line; std::getline(status, line);) {
        for (const char* name :
             {"CapInh:", "CapPrm:", "CapEff:", "CapBnd:", "CapAmb:", "NoNewPrivs:"}) {
            if (line.rfind(name, 0) == 0) rights += line + "\n";
        }
    }
    return rights + "Dumpable:\t" + std::to_string(prctl(PR_GET_DUMPABLE)) + "\n";
}

// A broadcast test frame numbered `sequence`, sent out of `index`.
bool SendTestFrame(int fd, unsigned index, uint32_t sequence) {
    std::vector<uint8_t> frame(60, 0);
    std::memset(frame.data(), 0xFF, 6);
    frame[6] = 0x02;
    frame[12] = 0x88;
    frame[13] = 0xB5;
    std::memcpy(&frame[14], &sequence, sizeof sequence);
    sockaddr_ll to{};
    to.sll_family = AF_PACKET;
    to.sll_ifindex = static_cast<int>(index);
    to.sll_halen = 6;
    std::memset(to.sll_addr, 0xFF, 6);
    return sendto(fd, frame.data(), frame.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
           static_cast<ssize_t>(frame.size());
}

// Frames of the test that reached the sink.
size_t TestFramesIn(const RecordingSink& sink) {
    std::lock_guard guard(CNotificationHub::Lock());
    size_t count = 0;
    for (const Received& r : sink.received) {
        if (r.frame.size() == 60 && r.frame[12] == 0x88 && r.frame[13] == 0xB5) ++count;
    }
    return count;
}

// Captures on the namespace's "vxrecv" through the manager; what it saw.
std::string CaptureThroughStarter(std::shared_ptr<platform::PairedStarter> starter, int sender,
                                  unsigned senderIndex) {
    CFilterBitRegistry registry;
    TestFinder finder;
    CTimeReference time;
    CountingLink::Reset();
    time.Calibrate();
    CaptureManagerOptions options;
    options.starter.paired = std::move(starter);
    CCaptureManager manager;
    if (!manager.Init({registry, finder, nullptr, time.Scale()}, options)) {
        return "capture failed: " + manager.StatusText() + "\n";
    }
    std::string said = "capturing\n";
    CPacketSource* receiver = nullptr;
    for (const auto& source : manager.Sources()) {
        if (static_cast<const CLanDeviceInfo*>(source->GetDeviceInfo())->adapterName == "vxrecv") {
            receiver = source.get();
        }
    }
    if (receiver) {
        RecordingSink sink(registry.AllocateSinkBit());
        registry.ActivateBits(sink.FilterBit());
        receiver->Subscribe(&sink);
        hubtest::FlushHub(*receiver);
        for (uint32_t i = 0; i < kFrames; ++i) SendTestFrame(sender, senderIndex, i);
        WaitUntil([&] { return TestFramesIn(sink) >= kFrames; });
        said += "frames " + std::to_string(TestFramesIn(sink)) + "\n";
        receiver->Unsubscribe(&sink);
    }
    manager.Shutdown();
    return said + "starter exit " + std::to_string(manager.StarterExitCode()) + "\n";
}

// The run, in a child of the test that has a network namespace of its own.
std::string RootRunInOwnNamespace(const fs::path& home, const fs::path& plugin) {
    if (unshare(CLONE_NEWNET) != 0) return "skip: no network namespace can be made here\n";
    if (!CreateVethPair("vxsend", "vxrecv")) return "no veth pair\n";
    QuietIpv6("vxsend");
    QuietIpv6("vxrecv");
    SetInterfaceUp("vxsend");
    SetInterfaceUp("vxrecv");
    // The test's own sender, made while it may.
    const int sender = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0);
    const unsigned senderIndex = if_nametoindex("vxsend");
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    setenv("VEXA_PROBE_REPORT", (home / "probe-report").c_str(), 1);

    platform::RootRunOutcome run = platform::SwitchToFolderOwner(WIREKEEP_PATH);
    std::string said = "result " + std::to_string(static_cast<int>(run.kind)) + " " + run.why +
                       run.starterNote + "\n";
    said += "uid " + std::to_string(getuid()) + "\n";
    said += RightsOfThisProcess();
    // A plug-in of the user's folder, loaded as the program loads its own.
    void* loaded = dlopen(plugin.c_str(), RTLD_NOW);
    said += std::string("loaded ") + (loaded ? "yes" : dlerror()) + "\n";
    said += ReadText(home / "probe-report");
    said += CaptureThroughStarter(std::move(run.starter), sender, senderIndex);
    return said;
}

std::string RunInChild(const std::function<std::string()>& body) {
    int pipes[2];
    if (pipe(pipes) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(pipes[0]);
        const std::string said = body();
        const ssize_t written = write(pipes[1], said.data(), said.size());
        _exit(written == static_cast<ssize_t>(said.size()) ? 0 : 1);
    }
    close(pipes[1]);
    std::string said;
    char buffer[4096];
    for (ssize_t n; (n = read(pipes[0], buffer, sizeof buffer)) > 0;) said.append(buffer, n);
    close(pipes[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return said;
}

bool Has(const std::string& said, const std::string& line) {
    return said.find(line + "\n") != std::string::npos;
}

TEST(RootRunCapture, TheUsersProcessHoldsNothingOfRootsAndCapturesThroughItsStarter) {
    const PlainUser user;
    if (!user.WhyNot().empty()) GTEST_SKIP() << user.WhyNot();
    std::string pattern = (fs::temp_directory_path() / "vexa-root-capture-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path base = pattern;
    ASSERT_EQ(chmod(base.c_str(), 0755), 0);
    const fs::path home = base / "home";
    const fs::path plugins = home / "plugins";
    fs::create_directories(plugins);
    // Planted the way the user would: a plug-in of hers in her folder.
    const fs::path plugin = plugins / "probe.so";
    fs::copy_file(CAPABILITY_PROBE_PATH, plugin);
    for (const fs::path& made : {home, plugins, plugin}) {
        ASSERT_EQ(chown(made.c_str(), user.Uid(), user.Gid()), 0);
    }

    const std::string said = RunInChild([&] { return RootRunInOwnNamespace(home, plugin); });
    fs::remove_all(base);
    if (said.starts_with("skip: ")) GTEST_SKIP() << said;

    EXPECT_TRUE(Has(said, "result 1 ")) << said;
    EXPECT_TRUE(Has(said, "uid " + std::to_string(user.Uid()))) << said;
    for (const char* set : {"CapInh", "CapPrm", "CapEff", "CapBnd", "CapAmb"}) {
        EXPECT_TRUE(Has(said, std::string(set) + ":\t0000000000000000")) << set << "\n" << said;
    }
    EXPECT_TRUE(Has(said, "NoNewPrivs:\t1")) << said;
    EXPECT_TRUE(Has(said, "Dumpable:\t0")) << said;
    // What the plug-in could do at its load: no raw socket, no marking.
    EXPECT_TRUE(Has(said, "loaded yes")) << said;
    EXPECT_TRUE(Has(said, "raw " + std::to_string(EPERM))) << said;
    EXPECT_TRUE(Has(said, "mark " + std::to_string(EPERM))) << said;
    EXPECT_TRUE(Has(said, "CapEff:\t0000000000000000")) << said;
    // And yet the list captures every frame, through the starter.
    EXPECT_TRUE(Has(said, "capturing")) << said;
    EXPECT_TRUE(Has(said, "frames " + std::to_string(kFrames))) << said;
    EXPECT_TRUE(Has(said, "starter exit 0")) << said;
}

}  // namespace
