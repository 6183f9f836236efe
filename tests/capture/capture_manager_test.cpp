// The capture manager over both of its roads: captures the program opens
// itself, and captures the starter (Wirekeep) opens and serves through its
// socket and rings. The starter runs for real: over replayed files, and over
// a veth pair inside a user and network namespace of its own, where it may
// capture without being root.
#include "capture/capture_manager.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "addressdb/filter_bit_registry.h"
#include "capture/device_info.h"
#include "capture/driver_nt.h"
#include "capture/notification_hub.h"
#include "foundation/values/time_reference.h"
#include "hub_test_support.h"
#include "packet_source_test_support.h"
#include "platform/capture/capture_privilege.h"
#include "platform/capture/replay_file.h"
#include "platform/capture/root_owned_file.h"
#include "platform/capture/starter_client.h"
#include "platform/clock.h"
#include "tests/platform/capture/test_network.h"
#include "tests/run_program.h"
#include "tests/shared_captures.h"
#include "tests/wait_until.h"

using namespace std::chrono_literals;
using namespace sourcetest;

extern char** environ;

namespace {

// Starts the starter directly (no elevation), with VEXA_REPLAY naming the
// files it replays: it runs with the test's own rights, so it may replay.
StarterLauncher ReplayingLauncher(const std::string& replay) {
    return [replay](const std::vector<std::string>& words,
                    std::string* error) -> std::unique_ptr<platform::StarterProcess> {
        std::vector<std::string> env{"VEXA_REPLAY=" + replay};
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<std::string> args{WIREKEEP_PATH};
        args.insert(args.end(), words.begin(), words.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid;
        if (posix_spawn(&pid, WIREKEEP_PATH, nullptr, nullptr, argv.data(), envp.data()) != 0) {
            *error = "cannot start the starter";
            return nullptr;
        }
        return std::make_unique<platform::StarterProcess>(pid);
    };
}

// Everything a manager needs around it.
struct Engines {
    Engines() {
        CountingLink::Reset();
        time.Calibrate();
    }
    CaptureManagerContext Context() { return {registry, finder, nullptr, time.Scale()}; }

    CFilterBitRegistry registry;
    TestFinder finder;
    CTimeReference time;
};

TEST(CaptureManagerTest, ReplayedFilesAreCapturedByTheProgramItself) {
    ASSERT_TRUE(SharedCapturesPresent());
    Engines engines;
    CaptureManagerOptions options;
    options.capture.replayFiles = {SharedCapture("dns_udp.pcap"), SharedCapture("dns_tcp.pcap")};
    CCaptureManager manager;
    ASSERT_TRUE(manager.Init(engines.Context(), options)) << manager.StatusText();
    EXPECT_EQ(manager.Status(), CaptureManagerStatus::kCapturing);
    ASSERT_EQ(manager.Sources().size(), 2u);
    EXPECT_FALSE(manager.Driver()->ThroughStarter());
    int32_t largest = -1;
    for (size_t i = 0; i < 2; ++i) {
        const CDeviceInfo* info = manager.Sources()[i]->GetDeviceInfo();
        EXPECT_EQ(info->sourceIndex, i);
        EXPECT_EQ(info->sourceMask, 1u << i);
        largest = std::max<int32_t>(largest, static_cast<int32_t>(info->bufferSize));
    }
    EXPECT_EQ(manager.LargestBufferSize(), largest);
    manager.Shutdown();
    EXPECT_TRUE(manager.Sources().empty());
    EXPECT_TRUE(manager.Devices().empty());
    EXPECT_EQ(manager.Driver(), nullptr);
    EXPECT_EQ(manager.LargestBufferSize(), -1);
}

// The served road: the starter replays the file into its ring, the program's
// packet source reads it and the sink gets every frame, in order, as on the
// direct road.
TEST(CaptureManagerTest, StarterServesEveryFrameOfAReplayToAPacketSource) {
    ASSERT_TRUE(SharedCapturesPresent());
    const std::string path = SharedCapture("dns_tcp.pcap");
    std::string error;
    std::shared_ptr<const platform::ReplayFile> file = platform::ReplayFile::Load(path, &error);
    ASSERT_TRUE(file) << error;

    Engines engines;
    CaptureManagerOptions options;
    options.path = CapturePath::kStarter;
    options.starter.starterPath = WIREKEEP_PATH;
    options.starter.launch = ReplayingLauncher(path);
    CCaptureManager manager;
    ASSERT_TRUE(manager.Init(engines.Context(), options)) << manager.StatusText();
    ASSERT_TRUE(manager.Driver()->ThroughStarter());
    EXPECT_EQ(manager.Driver()->LastStarterOutcome(), StarterOutcome::kServing);
    ASSERT_EQ(manager.Sources().size(), 1u);
    CPacketSource& source = *manager.Sources()[0];
    const CDeviceInfo* info = source.GetDeviceInfo();
    EXPECT_EQ(static_cast<const CLanDeviceInfo*>(info)->adapterName, "dns_tcp.pcap");
    EXPECT_EQ(static_cast<const CLanDeviceInfo*>(info)->description, "Replay of " + path);

    RecordingSink sink(engines.registry.AllocateSinkBit());
    engines.registry.ActivateBits(sink.FilterBit());
    ASSERT_TRUE(source.Subscribe(&sink));
    ASSERT_TRUE(source.WaitForCaptureEnd(kWaitCap)) << "the replay's end ends capture";
    EXPECT_TRUE(source.Unsubscribe(&sink));
    ASSERT_EQ(sink.received.size(), file->FrameCount());
    for (size_t i = 0; i < file->FrameCount(); ++i) {
        const platform::ReplayFile::Frame& frame = file->FrameAt(i);
        const uint8_t* bytes = file->Bytes(frame);
        EXPECT_EQ(sink.received[i].frame, std::vector<uint8_t>(bytes, bytes + frame.length));
        EXPECT_EQ(sink.received[i].lostCount, 0u);
    }

    manager.Shutdown();
    EXPECT_EQ(manager.StarterExitCode(), 0) << "let go, the starter ends with 0";
}

TEST(CaptureManagerTest, StarterThatCannotCaptureSaysWhyAndEndsWithOne) {
    Engines engines;
    CaptureManagerOptions options;
    options.path = CapturePath::kStarter;
    options.starter.starterPath = WIREKEEP_PATH;
    options.starter.launch = ReplayingLauncher("/nonexistent/missing.pcap");
    CCaptureManager manager;
    EXPECT_FALSE(manager.Init(engines.Context(), options));
    EXPECT_EQ(manager.Status(), CaptureManagerStatus::kFailed);
    EXPECT_NE(manager.StatusText().find("missing.pcap"), std::string::npos) << manager.StatusText();
    EXPECT_TRUE(manager.Sources().empty());
    EXPECT_EQ(manager.StarterExitCode(), 1);
}

// A starter that refuses its caller says why on standard error; the program
// passes the reason on instead of only the exit code.
TEST(CaptureManagerTest, AStartersRefusalIsPassedOnWithItsReason) {
    Engines engines;
    CaptureManagerOptions options;
    options.path = CapturePath::kStarter;
    options.starter.starterPath = WIREKEEP_PATH;
    options.starter.launch = [](const std::vector<std::string>& words, std::string* error) {
        // A name prefix that names some other process: the starter refuses.
        std::vector<std::string> refused = words;
        refused.back() = "om1";
        return platform::StarterProcess::Start(WIREKEEP_PATH, refused, error);
    };
    CCaptureManager manager;
    EXPECT_FALSE(manager.Init(engines.Context(), options));
    EXPECT_EQ(manager.StarterExitCode(), 5);
    EXPECT_NE(manager.StatusText().find("The capture starter ended with code 5 before it could "
                                        "capture: Wirekeep: the name prefix \"om1\" does not "
                                        "name the program"),
              std::string::npos)
        << manager.StatusText();
}

// pkexec that cannot run the starter (here: there is no polkit authority to
// ask, as on a machine without a system bus) says why on standard error; the
// notice passes its words on rather than calling the request dismissed.
TEST(CaptureManagerTest, PkexecsOwnReasonIsPassedOn) {
    if (access("/usr/bin/pkexec", X_OK) != 0 && access("/bin/pkexec", X_OK) != 0) {
        GTEST_SKIP() << "no pkexec here";
    }
    if (access("/run/dbus/system_bus_socket", F_OK) == 0) {
        GTEST_SKIP() << "a system bus is here: pkexec would really ask";
    }
    std::string why;
    if (platform::RootOwnedPath(WIREKEEP_PATH, &why).empty() ||
        platform::FileHasCaptureCapabilities(WIREKEEP_PATH)) {
        GTEST_SKIP() << "the built starter is not one pkexec would run: " << why;
    }
    Engines engines;
    CaptureManagerOptions options;
    options.path = CapturePath::kStarter;
    options.starter.starterPath = WIREKEEP_PATH;
    options.starter.answerTimeoutMs = 20'000;
    CCaptureManager manager;
    EXPECT_FALSE(manager.Init(engines.Context(), options));
    EXPECT_EQ(manager.StarterExitCode(), 127);
    EXPECT_EQ(manager.Status(), CaptureManagerStatus::kNoCapturePrivilege);
    const std::string& text = manager.StatusText();
    EXPECT_NE(text.find("(pkexec did not run the capture starter: Error getting authority"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("dismissed"), std::string::npos) << text;
}

// A user outside the starter's group is told how an administrator adds
// them; a user the system lists in it already, whose session started before,
// is told to log in again.
TEST(CaptureGroupAdvice, AUserListedInTheGroupIsToldToLogInAgain) {
    char pattern[] = "/tmp/vexa-group-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    const std::string starter = std::string(pattern) + "/Wirekeep";
    std::ofstream(starter) << "";
    // Made by this user: the file's group is the user's own group.
    const std::string own = CaptureGroupAdvice(starter);
    EXPECT_NE(own.find("log out and log in again"), std::string::npos) << own;
    EXPECT_EQ(own.find("usermod"), std::string::npos) << own;

    // A group that does not list this user, where the user may give the
    // file one: only root may, so other users skip that half.
    const passwd* me = getpwuid(getuid());
    ASSERT_NE(me, nullptr);
    const std::string user = me->pw_name;
    const gid_t primary = me->pw_gid;
    std::optional<gid_t> other;
    setgrent();
    while (const group* g = getgrent()) {
        bool listed = g->gr_gid == primary;
        for (char** m = g->gr_mem; *m && !listed; ++m) listed = user == *m;
        if (!listed) {
            other = g->gr_gid;
            break;
        }
    }
    endgrent();
    const bool given = other && chown(starter.c_str(), static_cast<uid_t>(-1), *other) == 0;
    const std::string why = !other ? "every group lists this user" : std::strerror(errno);
    if (given) {
        const std::string outside = CaptureGroupAdvice(starter);
        EXPECT_NE(outside.find("sudo usermod -aG"), std::string::npos) << outside;
        EXPECT_EQ(outside.find("log in again"), std::string::npos) << outside;
    }
    std::filesystem::remove_all(pattern);
    if (!given) {
        GTEST_SKIP() << "the advice to a user outside the group is untried: the file cannot get "
                        "a group that does not list this user ("
                     << why << ")";
    }
}

// Without a starter that may be run as root there is no capture privilege,
// and the advice gives the privilege to the starter, never to the program.
TEST(CaptureManagerTest, WithoutAStarterFitForPrivilegeThereIsNoCapturePrivilege) {
    char pattern[] = "/tmp/vexa-unsafe-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    // A folder everybody may write to, not sticky: anybody could swap the
    // starter in it.
    ASSERT_EQ(chmod(pattern, 0777), 0);
    const std::string writable = std::string(pattern) + "/Wirekeep";
    const std::string unsafe = std::string(pattern) + " may be changed by users other than root";
    std::filesystem::copy_file(WIREKEEP_PATH, writable);
    struct Case {
        std::string path;
        StarterOutcome outcome;
        const char* why;
    };
    const Case cases[] = {
        {"/nonexistent/Wirekeep", StarterOutcome::kMissing, "is missing"},
        {writable, StarterOutcome::kUnsafe, unsafe.c_str()},
    };
    for (const Case& c : cases) {
        Engines engines;
        CaptureManagerOptions options;
        options.path = CapturePath::kStarter;
        options.starter.starterPath = c.path;
        CCaptureManager manager;
        EXPECT_FALSE(manager.Init(engines.Context(), options));
        const std::string& text = manager.StatusText();
        EXPECT_EQ(manager.Status(), CaptureManagerStatus::kNoCapturePrivilege) << c.path;
        EXPECT_EQ(text.rfind("no capture privilege: ", 0), 0u) << text;
        EXPECT_NE(text.find(c.why), std::string::npos) << text;
        EXPECT_NE(text.find("sudo install -D -o root -g root -m 0755 " + c.path), std::string::npos)
            << text;
        EXPECT_EQ(text.find("setcap"), std::string::npos) << text;
        EXPECT_EQ(manager.StarterExitCode(), -1) << "nothing was started";
    }
    std::filesystem::remove_all(pattern);
}

// A starter that never reports (here a process that only sleeps): the
// program gives up after its time limit, or at once when it is asked to end
// meanwhile, ends the process and says why.
TEST(CaptureManagerTest, StarterThatDoesNotReportIsGivenUpInTime) {
    struct Case {
        int limitMs;
        bool cancelled;
        const char* why;
    };
    const Case cases[] = {
        {1000, false, "did not report within 1 s"},
        {600'000, true, "asked to end while it waited for the capture starter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Engines engines;
        CaptureManagerOptions options;
        options.path = CapturePath::kStarter;
        options.starter.starterPath = WIREKEEP_PATH;
        options.starter.answerTimeoutMs = c.limitMs;
        if (c.cancelled) {
            const auto asked = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
            options.starter.cancelled = [asked] {
                return std::chrono::steady_clock::now() > asked;
            };
        }
        options.starter.launch =
            [](const std::vector<std::string>&,
               std::string* error) -> std::unique_ptr<platform::StarterProcess> {
            char sleepPath[] = "/bin/sleep";
            char seconds[] = "60";
            char* argv[] = {sleepPath, seconds, nullptr};
            pid_t pid;
            if (posix_spawn(&pid, "/bin/sleep", nullptr, nullptr, argv, environ) != 0) {
                *error = "cannot start sleep";
                return nullptr;
            }
            return std::make_unique<platform::StarterProcess>(pid);
        };
        CCaptureManager manager;
        EXPECT_FALSE(manager.Init(engines.Context(), options));
        EXPECT_EQ(manager.Status(), CaptureManagerStatus::kFailed);
        EXPECT_NE(manager.StatusText().find(c.why), std::string::npos) << manager.StatusText();
        // Not waited for: it would have ended on its own (status 0) after 60 s.
        EXPECT_EQ(manager.StarterExitCode(), 128 + SIGTERM) << "the silent process was ended";
    }
}

// A prefix that does not name the starting process, a folder others may
// enter, or an over-long folder: the starter refuses before it listens.
TEST(StarterProtocol, StarterRefusesWhatItWasNotAskedBy) {
    std::string error;
    auto folder = platform::PrivateRuntimeFolder::Make(&error);
    ASSERT_TRUE(folder) << error;
    const std::string own = "om" + std::to_string(getpid());
    struct Case {
        std::vector<std::string> words;
        int code;
    };
    const Case cases[] = {
        {{"temp", "\"" + folder->Path() + "\"", "om1"}, 5},
        {{"temp", "\"" + folder->Path() + "\"", "../om" + std::to_string(getpid())}, 5},
        {{"temp", "\"/tmp\"", own}, 5},  // not a private folder of ours
        {{"temp", "\"" + std::string(300, 'a') + "\"", own}, 2},
        {{"temp", "\"" + folder->Path() + "\""}, 2},
    };
    for (const Case& c : cases) {
        std::unique_ptr<platform::StarterProcess> starter =
            ReplayingLauncher("/nonexistent.pcap")(c.words, &error);
        ASSERT_TRUE(starter);
        int code = -1;
        ASSERT_TRUE(starter->WaitEnd(20000, &code));
        EXPECT_EQ(code, c.code) << c.words.back();
    }
}

// A starter replaying a small capture for this process, in a private folder.
struct ServedReplay {
    std::unique_ptr<platform::PrivateRuntimeFolder> folder;
    std::string prefix = "om" + std::to_string(getpid());
    std::unique_ptr<platform::StarterProcess> starter;

    ::testing::AssertionResult Start() {
        std::string error;
        folder = platform::PrivateRuntimeFolder::Make(&error);
        if (folder) {
            starter = ReplayingLauncher(SharedCapture("dns_udp.pcap"))(
                {"temp", "\"" + folder->Path() + "\"", prefix}, &error);
        }
        return starter ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << error;
    }
};

// Only the process named by the prefix is served: another process (here a
// child of the test, same user) is refused, and the right one still gets in.
TEST(StarterProtocol, ConnectionFromAnotherProcessIsRefused) {
    ASSERT_TRUE(SharedCapturesPresent());
    ServedReplay served;
    ASSERT_TRUE(served.Start());
    auto& [folder, prefix, starter] = served;

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = platform::PathInFolder(folder->Fd(), prefix);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // The intruder uses system calls only: it is a fork of a threaded test.
    const pid_t intruder = fork();
    ASSERT_GE(intruder, 0);
    if (intruder == 0) {
        for (int attempt = 0; attempt < 1000; ++attempt) {
            const int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
            if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
                char buffer[64];
                // Refused: the starter hangs up without a word.
                _exit(recv(fd, buffer, sizeof buffer, 0) == 0 ? 0 : 1);
            }
            close(fd);
            usleep(10000);
        }
        _exit(2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(intruder, &status, 0), intruder);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "intruder status " << status;

    std::unique_ptr<platform::StarterConnection> connection;
    ASSERT_EQ(
        platform::StarterConnection::Connect(folder->Fd(), prefix, starter->Pid(), &connection),
        platform::StarterConnection::ConnectResult::kConnected);
    platform::StarterMessage message;
    ASSERT_EQ(connection->AwaitStatus(20000, &message), platform::ChannelResult::kDone);
    EXPECT_EQ(message.header.type,
              static_cast<uint32_t>(platform::starter::MessageType::kSucceeded));
    EXPECT_EQ(message.header.value, 1u);
    connection->HangUp();
    int code = -1;
    ASSERT_TRUE(starter->WaitEnd(20000, &code));
    EXPECT_EQ(code, 0);
}

// What the starter answers to requests out of turn: closing a device that is
// not open is refused, a closed device opens again, opening an adapter anew
// is refused with the reason for a device it did not list or one that is
// open, and a message that is no request ends the conversation and the
// starter with 1.
TEST(StarterProtocol, RequestsOutOfTurn) {
    ASSERT_TRUE(SharedCapturesPresent());
    using platform::starter::MessageType;
    ServedReplay served;
    ASSERT_TRUE(served.Start());
    auto& [folder, prefix, starter] = served;
    std::unique_ptr<platform::StarterConnection> connection;
    ASSERT_TRUE(WaitUntil([&] {
        return platform::StarterConnection::Connect(folder->Fd(), prefix, starter->Pid(),
                                                    &connection) ==
               platform::StarterConnection::ConnectResult::kConnected;
    }));
    platform::StarterMessage reply;
    ASSERT_EQ(connection->AwaitStatus(20000, &reply), platform::ChannelResult::kDone);
    ASSERT_EQ(reply.header.type, static_cast<uint32_t>(MessageType::kSucceeded));
    platform::starter::Announcement announced{};
    ASSERT_TRUE(platform::StarterConnection::ReadAnnouncement(reply, &announced));
    connection->SetAnnouncement(announced);

    struct Step {
        MessageType request;
        uint32_t device;
        MessageType answer;
        uint32_t value;
        const char* reason = "";  // part of the refusal's reason
    };
    const Step steps[] = {
        {MessageType::kClose, 7, MessageType::kClosed, 1},  // no such device
        {MessageType::kClose, 0, MessageType::kClosed, 1},  // not open
        {MessageType::kReopen, 1, MessageType::kReopened, 1, "no capture adapter number 1"},
        {MessageType::kReopen, 0xFFFFFFFF, MessageType::kReopened, 1, "no capture adapter"},
        {MessageType::kOpen, 0, MessageType::kOpened, 0},
        {MessageType::kOpen, 0, MessageType::kOpened, 1},  // open already
        {MessageType::kReopen, 0, MessageType::kReopened, 1, "The adapter is open"},
        {MessageType::kClose, 0, MessageType::kClosed, 0},
        {MessageType::kOpen, 0, MessageType::kOpened, 0},  // opens again
        {MessageType::kClose, 0, MessageType::kClosed, 0},
        {MessageType::kReopen, 0, MessageType::kReopened, 0},  // closed: opened anew
        {MessageType::kOpen, 0, MessageType::kOpened, 0},
        {MessageType::kClose, 0, MessageType::kClosed, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message()
                     << static_cast<int>(step.request) << " of device " << step.device);
        ASSERT_TRUE(connection->Transact(step.request, step.device, 0, step.answer, &reply));
        EXPECT_EQ(reply.header.value, step.value);
        EXPECT_NE(platform::PayloadText(reply.payload).find(step.reason), std::string::npos)
            << platform::PayloadText(reply.payload);
    }
    ASSERT_TRUE(platform::SendStarterMessage(connection->Fd(), MessageType::kSucceeded, 0, 0));
    int code = -1;
    ASSERT_TRUE(starter->WaitEnd(20000, &code));
    EXPECT_EQ(code, 1) << "a protocol violation is no clean end";
}

// The program's end, however it comes, is the starter's signal to let go:
// a program killed while the starter serves it leaves a starter that ends by
// itself, with 0. The "program" is a child of the test that starts the
// starter and connects; the test adopts the orphaned starter to see its end.
TEST(StarterProtocol, StarterEndsWhenItsProgramIsKilled) {
    ASSERT_TRUE(SharedCapturesPresent());
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0), 0);
    std::string error;
    auto folder = platform::PrivateRuntimeFolder::Make(&error);
    ASSERT_TRUE(folder) << error;
    std::string env = "VEXA_REPLAY=" + SharedCapture("dns_udp.pcap");
    char* envp[] = {env.data(), nullptr};
    int ready[2];
    ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
    // Everything the child needs is made before the fork: it makes only
    // system calls.
    const pid_t program = fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        char prefix[32];
        std::snprintf(prefix, sizeof prefix, "om%d", static_cast<int>(getpid()));
        char quoted[512];
        std::snprintf(quoted, sizeof quoted, "\"%s\"", folder->Path().c_str());
        char starterPath[] = WIREKEEP_PATH;
        char temp[] = "temp";
        char* argv[] = {starterPath, temp, quoted, prefix, nullptr};
        pid_t starter;
        if (posix_spawn(&starter, WIREKEEP_PATH, nullptr, nullptr, argv, envp) != 0) _exit(1);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "/proc/self/fd/%d/%s",
                      folder->Fd(), prefix);
        for (int attempt = 0; attempt < 2000; ++attempt) {
            const int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
            if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
                char status[64];
                if (recv(fd, status, sizeof status, 0) <= 0) _exit(2);
                // Tell the test the starter serves us, then wait to be killed.
                [[maybe_unused]] ssize_t n = write(ready[1], &starter, sizeof starter);
                for (;;) pause();
            }
            close(fd);
            usleep(10000);
        }
        _exit(3);
    }
    close(ready[1]);
    pid_t starter = -1;
    ASSERT_EQ(read(ready[0], &starter, sizeof starter), static_cast<ssize_t>(sizeof starter));
    close(ready[0]);
    ASSERT_EQ(kill(program, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(program, &status, 0), program);
    platform::StarterProcess adopted(starter);
    int code = -1;
    EXPECT_TRUE(adopted.WaitEnd(20000, &code));
    EXPECT_EQ(code, 0);
    prctl(PR_SET_CHILD_SUBREAPER, 0, 0, 0, 0);
}

// The elevated layout: the starter runs as root for an ordinary user (as
// pkexec starts it, naming the user), the program runs as that user. Root
// only: the test plays pkexec.
struct SystemUser {
    uid_t uid = 0;
    gid_t gid = 0;
};

std::optional<SystemUser> Nobody() {
    const passwd* entry = getpwnam("nobody");
    if (geteuid() != 0 || !entry || entry->pw_uid == 0) return std::nullopt;
    return SystemUser{entry->pw_uid, entry->pw_gid};
}

// Processes that leave root cannot be looked into by the leak checker.
const std::vector<std::string> kNoLeakCheck{"ASAN_OPTIONS=detect_leaks=0"};

TEST(ElevatedStarter, ARootStarterServesTheUserWhoRanTheProgram) {
    const std::optional<SystemUser> user = Nobody();
    if (!user) GTEST_SKIP() << "needs root and the user nobody";
    std::string output;
    const int code = RunProgram({STARTER_CALLER_PATH, "pkexec", std::to_string(user->uid),
                                 std::to_string(user->gid), WIREKEEP_PATH},
                                kNoLeakCheck, &output);
    if (code == 77) GTEST_SKIP() << "nothing to capture here: " << output;
    EXPECT_EQ(code, 0) << "frames of the loopback adapter, three times: " << output;
}

// A root starter serving nobody: its socket is nobody's and private, another
// user cannot reach it, and neither root (the right process, the wrong user)
// nor nobody's other processes are served.
TEST(ElevatedStarter, ServesNoOtherUserAndNoOtherProcess) {
    const std::optional<SystemUser> user = Nobody();
    if (!user) GTEST_SKIP() << "needs root and the user nobody";
    char pattern[] = "/tmp/vexa-elevated-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    const std::string folder = pattern;
    ASSERT_EQ(chown(pattern, user->uid, user->gid), 0);
    const std::string prefix = "om" + std::to_string(getpid());
    std::vector<std::string> args{WIREKEEP_PATH, "temp", "\"" + folder + "\"", prefix};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string who = "PKEXEC_UID=" + std::to_string(user->uid);
    std::string asan = kNoLeakCheck[0];
    char* envp[] = {who.data(), asan.data(), nullptr};
    pid_t starter = -1;
    ASSERT_EQ(posix_spawn(&starter, WIREKEEP_PATH, nullptr, nullptr, argv.data(), envp), 0);

    const std::string path = folder + "/" + prefix;
    struct stat st {};
    EXPECT_TRUE(WaitUntil([&] { return lstat(path.c_str(), &st) == 0; }));
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_uid, user->uid) << "the socket is handed to its user before anybody connects";
    EXPECT_EQ(st.st_mode & 077, 0u);

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // 0: refused (no word, then the hang-up); 1: connect failed with EACCES.
    auto tryAs = [&](uid_t uid, gid_t gid) {
        const pid_t child = fork();
        if (child == 0) {
            // System calls only: a fork of a threaded test.
            if (setgroups(0, nullptr) != 0 || setresgid(gid, gid, gid) != 0 ||
                setresuid(uid, uid, uid) != 0) {
                _exit(3);
            }
            const int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
            if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                _exit(errno == EACCES ? 1 : 4);
            }
            char buffer[64];
            _exit(recv(fd, buffer, sizeof buffer, 0) == 0 ? 0 : 5);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(tryAs(user->uid + 1, user->gid), 1) << "another user cannot reach the socket";
    EXPECT_EQ(tryAs(user->uid, user->gid), 0) << "the user's other processes are refused";
    // This process is the one the prefix names, but it is root, not nobody.
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    char buffer[64];
    EXPECT_EQ(recv(fd, buffer, sizeof buffer, 0), 0) << "the wrong user is refused";
    close(fd);

    kill(starter, SIGKILL);
    waitpid(starter, nullptr, 0);
    std::filesystem::remove_all(folder);
}

// The live road through the starter. The launcher makes a user and network
// namespace for the starter, with a veth pair in it, and leaves a sender
// there that puts one test frame on the pair for every byte the test writes
// into its pipe.
constexpr uint16_t kTestEtherType = 0x88B5;

void WriteFileOrIgnore(const char* path, const std::string& text) {
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    [[maybe_unused]] ssize_t n = write(fd, text.data(), text.size());
    close(fd);
}

// Puts numbered test frames on the veth end "vxsend", whichever pair of that
// name is there now (system calls only: it also runs in a fork of the
// threaded test).
class TestFrameSender {
  public:
    TestFrameSender() : fd_(socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0)) {
        to_.sll_family = AF_PACKET;
        to_.sll_halen = 6;
        std::memset(to_.sll_addr, 0xFF, 6);
        std::memset(frame_, 0xFF, 6);
        frame_[6] = 0x02;
        frame_[12] = kTestEtherType >> 8;
        frame_[13] = kTestEtherType & 0xFF;
    }
    ~TestFrameSender() {
        if (fd_ >= 0) close(fd_);
    }
    bool Send(uint32_t sequence) {
        to_.sll_ifindex = static_cast<int>(if_nametoindex("vxsend"));
        std::memcpy(&frame_[14], &sequence, sizeof sequence);
        return sendto(fd_, frame_, sizeof frame_, 0, reinterpret_cast<sockaddr*>(&to_),
                      sizeof to_) == static_cast<ssize_t>(sizeof frame_);
    }

  private:
    int fd_;
    sockaddr_ll to_{};
    uint8_t frame_[60] = {};
};

// The sequence numbers of the test frames a sink received, in order.
std::vector<uint32_t> TestFrameSequences(const RecordingSink& sink) {
    std::vector<uint32_t> sequences;
    std::lock_guard guard(CNotificationHub::Lock());
    for (const Received& r : sink.received) {
        if (r.frame.size() == 60 && r.frame[12] == 0x88 && r.frame[13] == 0xB5) {
            uint32_t sequence;
            std::memcpy(&sequence, &r.frame[14], sizeof sequence);
            sequences.push_back(sequence);
        }
    }
    return sequences;
}

// The test pair: made ('m') with both ends up, or the receiver's link taken
// down ('d'), up ('u') or away with its pair ('r').
bool ActOnTestPair(char action) {
    switch (action) {
        case 'm':
            return MakeVethPairUp("vxsend", "vxrecv");
        case 'd':
            return SetInterfaceDown("vxrecv");
        case 'u':
            return SetInterfaceUp("vxrecv");
        case 'r':
            return DeleteInterface("vxrecv");
        default:
            return false;
    }
}

[[noreturn]] void SendFramesFromPipe(int pipeFd) {
    TestFrameSender sender;
    char byte;
    uint32_t sequence = 0;
    while (read(pipeFd, &byte, 1) == 1) {
        // The receiver's link: down, up, removed, the pair made again.
        if (byte == 'd' || byte == 'u' || byte == 'r' || byte == 'm') {
            [[maybe_unused]] bool done = ActOnTestPair(byte);
            continue;
        }
        [[maybe_unused]] bool sent = sender.Send(sequence++);
    }
    _exit(0);
}

struct NamespaceLauncher {
    int pipeWrite = -1;

    StarterLauncher Launcher() {
        return [this](const std::vector<std::string>& words,
                      std::string* error) -> std::unique_ptr<platform::StarterProcess> {
            int pipes[2];
            if (pipe2(pipes, O_CLOEXEC) != 0) return nullptr;
            std::vector<std::string> args{WIREKEEP_PATH};
            args.insert(args.end(), words.begin(), words.end());
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            char* envp[] = {nullptr};
            const std::string uidMap = "0 " + std::to_string(geteuid()) + " 1";
            const std::string gidMap = "0 " + std::to_string(getegid()) + " 1";
            const pid_t pid = fork();
            if (pid < 0) return nullptr;
            if (pid == 0) {
                // System calls only from here: a fork of a threaded test.
                if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) _exit(99);
                WriteFileOrIgnore("/proc/self/setgroups", "deny");
                WriteFileOrIgnore("/proc/self/uid_map", uidMap);
                WriteFileOrIgnore("/proc/self/gid_map", gidMap);
                if (!ActOnTestPair('m')) _exit(98);
                if (fork() == 0) {
                    close(pipes[1]);
                    SendFramesFromPipe(pipes[0]);
                }
                execve(WIREKEEP_PATH, argv.data(), envp);
                _exit(97);
            }
            close(pipes[0]);
            pipeWrite = pipes[1];
            *error = "";
            return std::make_unique<platform::StarterProcess>(pid);
        };
    }
};

// Counts what a packet source posts to its view about its condition.
class ConditionRecordingView : public IF_PacketSourceView {
  public:
    void PostSourceMessage(uint32_t message, uint32_t) override {
        if (message == kMsgSourceConditionChanged) ++posts;
    }
    void MarkSourcesChanged(uint32_t) override {}
    std::atomic<int> posts{0};
};

// Takes the receiver's link down ('d'), up ('u') and away ('r') through `act`,
// and checks that its packet source reports each (how long that took is
// recorded, not checked): down and back while it stays open, removed as the
// end of its capture.
void ExpectDownUpAndRemovalReported(CPacketSource& receiver, const std::function<void(char)>& act) {
    ConditionRecordingView view;
    receiver.SetView(&view);
    struct Step {
        char action;
        SourceCondition reported;
    };
    for (const Step& step :
         {Step{'d', SourceCondition::kDown}, Step{'u', SourceCondition::kCapturing},
          Step{'r', SourceCondition::kRemoved}}) {
        SCOPED_TRACE(step.action);
        const int posted = view.posts;
        const auto start = std::chrono::steady_clock::now();
        act(step.action);
        EXPECT_TRUE(WaitUntil(
            [&] { return receiver.Condition() == step.reported && view.posts > posted; }));
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
        ::testing::Test::RecordProperty(std::string("reported_after_ms_") + step.action,
                                        static_cast<int>(took.count()));
        if (step.reported != SourceCondition::kRemoved) {
            EXPECT_TRUE(receiver.IsOpen());
        }
    }
    EXPECT_TRUE(receiver.HasEnded());
    EXPECT_TRUE(receiver.WaitForCaptureEnd(kWaitCap));
    EXPECT_FALSE(receiver.IsOpen());
    std::lock_guard guard(CNotificationHub::Lock());
    receiver.SetView(nullptr);
}

CPacketSource* SourceOfAdapter(const CCaptureManager& manager, const std::string& name) {
    for (const auto& source : manager.Sources()) {
        if (source->GetDeviceInfo()->adapterName == name) return source.get();
    }
    return nullptr;
}

TEST(CaptureManagerTest, AnAdapterThatGoesDownComesBackAndIsRemovedIsReported) {
    std::string skip = "no network namespace can be made here";
    RunInOwnNetworkNamespace([&] {
        skip.clear();
        ASSERT_TRUE(ActOnTestPair('m'));
        Engines engines;
        CaptureManagerOptions options;
        options.path = CapturePath::kDirect;
        CCaptureManager manager;
        if (!platform::ProcessMayCapture()) {
            skip = "this process may not capture";
            return;
        }
        ASSERT_TRUE(manager.Init(engines.Context(), options)) << manager.StatusText();
        CPacketSource* receiver = SourceOfAdapter(manager, "vxrecv");
        ASSERT_NE(receiver, nullptr);
        ExpectDownUpAndRemovalReported(*receiver,
                                       [](char action) { ASSERT_TRUE(ActOnTestPair(action)); });
        manager.Shutdown();
    });
    if (!skip.empty()) GTEST_SKIP() << skip;
}

// Removes the receiver's adapter ('r') and makes the pair again ('m')
// through `act`, with a sink subscribed all along: the source tells both,
// opens the new adapter, and the sink receives what it carries (test frames
// put on the pair by `send`, numbered as sent); the time it was gone is on
// record for reports.
void ExpectCapturedAgainWhenMadeAgain(CPacketSource& receiver, CFilterBitRegistry& registry,
                                      const std::function<void(char)>& act,
                                      const std::function<void(uint32_t)>& send) {
    EXPECT_TRUE(receiver.MayComeBack());
    ConditionRecordingView view;
    RecordingSink sink(registry.AllocateSinkBit());
    registry.ActivateBits(sink.FilterBit());
    // Neither the view nor the sink is left behind, whatever fails.
    struct Watched {
        CPacketSource& source;
        RecordingSink& sink;
        bool subscribed = false;
        ~Watched() {
            if (subscribed) {
                EXPECT_TRUE(source.Unsubscribe(&sink));
            }
            std::lock_guard guard(CNotificationHub::Lock());
            source.SetView(nullptr);
        }
    } watched{receiver, sink};
    receiver.SetView(&view);
    watched.subscribed = receiver.Subscribe(&sink);
    ASSERT_TRUE(watched.subscribed);
    hubtest::FlushHub(receiver);
    const int64_t start = platform::UnixTimeSeconds();

    act('r');
    ASSERT_TRUE(WaitUntil([&] { return receiver.Condition() == SourceCondition::kRemoved; }));
    EXPECT_NE(receiver.ConditionNote().find("until an adapter named vxrecv is back"),
              std::string::npos)
        << receiver.ConditionNote();

    act('m');
    // The removal and the comeback are both posted.
    ASSERT_TRUE(WaitUntil([&] {
        return receiver.IsOpen() && receiver.Condition() == SourceCondition::kCapturing &&
               view.posts >= 2;
    }));
    // The comeback may come before the new link carries frames: sent until
    // they arrive, a bounded number.
    uint32_t sent = 0;
    EXPECT_TRUE(WaitUntil([&] { return !TestFrameSequences(sink).empty(); }, kWaitCap,
                          [&] {
                              if (sent < 1000) send(sent++);
                              std::this_thread::sleep_for(5ms);
                          }));
    const std::vector<uint32_t> got = TestFrameSequences(sink);
    ASSERT_FALSE(got.empty());
    EXPECT_LT(got.front(), sent);
    EXPECT_EQ(receiver.Outages().Within(start, platform::UnixTimeSeconds()).spans, 1);
    EXPECT_NE(SourceGapNote(receiver, start, platform::UnixTimeSeconds()).find("(1 time)"),
              std::string::npos);
}

// An adapter removed and made again under its name during a capture is
// captured again.
TEST(CaptureManagerTest, AnAdapterMadeAgainUnderItsNameIsCapturedAgain) {
    std::string skip = "no network namespace can be made here";
    RunInOwnNetworkNamespace([&] {
        skip.clear();
        if (!platform::ProcessMayCapture()) {
            skip = "this process may not capture";
            return;
        }
        ASSERT_TRUE(ActOnTestPair('m'));
        Engines engines;
        CaptureManagerOptions options;
        options.path = CapturePath::kDirect;
        CCaptureManager manager;
        ASSERT_TRUE(manager.Init(engines.Context(), options)) << manager.StatusText();
        CPacketSource* receiver = SourceOfAdapter(manager, "vxrecv");
        ASSERT_NE(receiver, nullptr);
        TestFrameSender sender;
        ExpectCapturedAgainWhenMadeAgain(
            *receiver, engines.registry, [](char action) { ASSERT_TRUE(ActOnTestPair(action)); },
            [&](uint32_t sequence) { sender.Send(sequence); });
        manager.Shutdown();
    });
    if (!skip.empty()) GTEST_SKIP() << skip;
}

// The manager captures through the starter in its namespace.
class StarterNamespace : public ::testing::Test {
  protected:
    void SetUp() override {
        CaptureManagerOptions options;
        options.path = CapturePath::kStarter;
        options.starter.starterPath = WIREKEEP_PATH;
        options.starter.launch = launcher.Launcher();
        const bool capturing = manager.Init(engines.Context(), options);
        if (!capturing && (manager.StarterExitCode() == 99 || manager.StarterExitCode() == 98)) {
            if (launcher.pipeWrite >= 0) close(launcher.pipeWrite);
            GTEST_SKIP() << "no user and network namespace can be made here";
        }
        ASSERT_TRUE(capturing) << manager.StatusText() << " (exit " << manager.StarterExitCode()
                               << ")";
    }

    Engines engines;
    NamespaceLauncher launcher;
    CCaptureManager manager;
};

TEST_F(StarterNamespace, LiveFramesOnAVethPairReachAPacketSource) {
    CPacketSource* receiver = nullptr;
    for (const auto& source : manager.Sources()) {
        if (static_cast<const CLanDeviceInfo*>(source->GetDeviceInfo())->adapterName == "vxrecv") {
            receiver = source.get();
        }
    }
    ASSERT_NE(receiver, nullptr) << "the starter captures the namespace's interfaces";
    // The namespace's loopback interface is down: the starter could not open
    // it, and says so as the program's own capture would.
    EXPECT_NE(manager.StatusText().find("Cannot capture on lo: That device is not up"),
              std::string::npos)
        << manager.StatusText();
    const auto* info = static_cast<const CLanDeviceInfo*>(receiver->GetDeviceInfo());
    EXPECT_EQ(info->largestFrame, 1514u);
    EXPECT_EQ(info->currentMacText.size(), 12u);

    RecordingSink sink(engines.registry.AllocateSinkBit());
    engines.registry.ActivateBits(sink.FilterBit());
    ASSERT_TRUE(receiver->Subscribe(&sink));
    // Reception starts on the hub thread, and frames sent before it are not
    // seen: once the hub has handled the subscription, it has started.
    hubtest::FlushHub(*receiver);
    constexpr uint32_t kFrames = 40;
    const std::string bytes(kFrames, 'x');
    ASSERT_EQ(write(launcher.pipeWrite, bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
    EXPECT_TRUE(WaitUntil([&] { return TestFrameSequences(sink).size() >= kFrames; }));
    std::vector<uint32_t> expected(kFrames);
    for (uint32_t i = 0; i < kFrames; ++i) expected[i] = i;
    EXPECT_EQ(TestFrameSequences(sink), expected);
    EXPECT_TRUE(receiver->Unsubscribe(&sink));

    close(launcher.pipeWrite);
    manager.Shutdown();
    EXPECT_EQ(manager.StarterExitCode(), 0);
}

// The starter tells the program of a link that goes down and comes back, and
// of an adapter that was removed, as the program's own capture does.
TEST_F(StarterNamespace, AnAdapterThatGoesDownComesBackAndIsRemovedIsReported) {
    CPacketSource* receiver = SourceOfAdapter(manager, "vxrecv");
    ASSERT_NE(receiver, nullptr);
    ExpectDownUpAndRemovalReported(
        *receiver, [&](char action) { ASSERT_EQ(write(launcher.pipeWrite, &action, 1), 1); });
    close(launcher.pipeWrite);
    manager.Shutdown();
    EXPECT_EQ(manager.StarterExitCode(), 0);
}

// The starter opens an adapter made again under its name with the capture
// capability it kept, and the source captures it again.
TEST_F(StarterNamespace, AnAdapterMadeAgainUnderItsNameIsCapturedAgain) {
    CPacketSource* receiver = SourceOfAdapter(manager, "vxrecv");
    ASSERT_NE(receiver, nullptr);
    const auto tell = [&](char byte) { ASSERT_EQ(write(launcher.pipeWrite, &byte, 1), 1); };
    // The pipe's sender numbers its frames in the order they are asked for.
    ExpectCapturedAgainWhenMadeAgain(*receiver, engines.registry, tell,
                                     [&](uint32_t) { tell('x'); });
    close(launcher.pipeWrite);
    manager.Shutdown();
    EXPECT_EQ(manager.StarterExitCode(), 0);
}

// A starter of this version announces it and the requests it answers. A
// message that is no announced request, whatever its type, ends the
// conversation and the starter with 1.
TEST(StarterProtocol, TheStarterAnnouncesWhatItAnswersAndRefusesAnythingElse) {
    ASSERT_TRUE(SharedCapturesPresent());
    using platform::starter::MessageType;
    for (const uint32_t type : {33u, 0xFFFFFFFFu, 0u}) {
        SCOPED_TRACE(type);
        ServedReplay served;
        ASSERT_TRUE(served.Start());
        auto& [folder, prefix, starter] = served;
        std::unique_ptr<platform::StarterConnection> connection;
        ASSERT_TRUE(WaitUntil([&] {
            return platform::StarterConnection::Connect(folder->Fd(), prefix, starter->Pid(),
                                                        &connection) ==
                   platform::StarterConnection::ConnectResult::kConnected;
        }));
        platform::StarterMessage status;
        ASSERT_EQ(connection->AwaitStatus(20000, &status), platform::ChannelResult::kDone);
        ASSERT_EQ(status.header.type, static_cast<uint32_t>(MessageType::kSucceeded));
        platform::starter::Announcement announced{};
        ASSERT_TRUE(platform::StarterConnection::ReadAnnouncement(status, &announced));
        EXPECT_EQ(announced.version, platform::starter::kProtocolVersion);
        for (MessageType request :
             {MessageType::kOpen, MessageType::kSetFilter, MessageType::kClose,
              MessageType::kQueryMedia, MessageType::kReopen}) {
            EXPECT_NE(announced.requests & platform::starter::RequestBit(request), 0u);
        }
        ASSERT_TRUE(
            platform::SendStarterMessage(connection->Fd(), static_cast<MessageType>(type), 0, 0));
        int code = -1;
        ASSERT_TRUE(starter->WaitEnd(20000, &code));
        EXPECT_EQ(code, 1);
    }
}

// Announcements as the program reads them: none is version 1 (open, filter,
// close); a longer one from a later version gives the fields this program
// knows; one too short to hold them is refused.
TEST(StarterProtocol, AnnouncementsAreReadWithinTheirBounds) {
    using platform::starter::Announcement;
    platform::StarterMessage status;
    Announcement announced{};
    ASSERT_TRUE(platform::StarterConnection::ReadAnnouncement(status, &announced));
    EXPECT_EQ(announced.version, 1u);
    EXPECT_EQ(announced.requests, platform::starter::kVersion1Requests);

    const Announcement later{7, 0x1F0};
    status.payload.resize(sizeof later + 12, 0xEE);
    std::memcpy(status.payload.data(), &later, sizeof later);
    ASSERT_TRUE(platform::StarterConnection::ReadAnnouncement(status, &announced));
    EXPECT_EQ(announced.version, 7u);
    EXPECT_EQ(announced.requests, 0x1F0u);

    status.payload.resize(sizeof later - 1);
    EXPECT_FALSE(platform::StarterConnection::ReadAnnouncement(status, &announced));
}

// Runs the starter double of tests/capture/starter_double.cpp in `mode`; its
// standard error is kept as the starter's is.
StarterLauncher DoubleLauncher(const std::string& mode, pid_t* started = nullptr) {
    return [mode, started](const std::vector<std::string>& words, std::string* error) {
        std::vector<std::string> args{mode};
        args.insert(args.end(), words.begin(), words.end());
        std::unique_ptr<platform::StarterProcess> process =
            platform::StarterProcess::Start(STARTER_DOUBLE_PATH, args, error);
        if (process && started) *started = process->Pid();
        return process;
    };
}

// The process is gone altogether: neither running nor left as a zombie.
bool Reaped(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

class StarterDouble : public ::testing::Test {
  protected:
    ::testing::AssertionResult Serve(const std::string& mode) {
        CaptureManagerOptions options;
        options.path = CapturePath::kStarter;
        options.starter.starterPath = STARTER_DOUBLE_PATH;
        options.starter.launch = DoubleLauncher(mode, &pid);
        if (!manager.Init(engines.Context(), options) || manager.Sources().size() != 1) {
            return ::testing::AssertionFailure() << manager.StatusText();
        }
        source = manager.Sources()[0].get();
        source->SetView(&view);
        return ::testing::AssertionSuccess();
    }
    void TearDown() override { LetGo(); }
    // The view goes first, then the captures and the starter.
    void LetGo() {
        if (source) {
            std::lock_guard guard(CNotificationHub::Lock());
            source->SetView(nullptr);
        }
        source = nullptr;
        manager.Shutdown();
    }

    Engines engines;
    CCaptureManager manager;
    CPacketSource* source = nullptr;
    ConditionRecordingView view;
    pid_t pid = -1;
};

// A starter of version 1 announced nothing and ended at any request it did
// not know. The user is told to install the starter again, and the starter
// is asked nothing it does not know: capture goes on, the link unwatched.
TEST_F(StarterDouble, AnOlderStarterIsToldAboutAndAskedOnlyWhatItKnows) {
    ASSERT_TRUE(Serve("old"));
    const std::string note =
        "the installed capture starter is older than this vexa: run scripts/install-starter";
    EXPECT_EQ(manager.StarterVersionText(), note);
    EXPECT_NE(manager.StatusText().find(note), std::string::npos) << manager.StatusText();
    EXPECT_FALSE(source->MayComeBack()) << "it cannot open an adapter anew";

    source->WatchAdapter();  // what the watch does every second
    RecordingSink sink(engines.registry.AllocateSinkBit());
    engines.registry.ActivateBits(sink.FilterBit());
    ASSERT_TRUE(source->Subscribe(&sink));
    hubtest::FlushHub(*source);
    EXPECT_TRUE(source->Unsubscribe(&sink));
    hubtest::FlushHub(*source);
    EXPECT_TRUE(source->IsOpen());
    EXPECT_EQ(source->Condition(), SourceCondition::kCapturing);
    LetGo();
    EXPECT_EQ(manager.StarterExitCode(), 0) << "it was sent nothing it does not know";
}

// A starter that stops answering: the link question is given up on and
// holds up nothing; the next request it leaves unanswered lets it go, and
// the source fails with that reason, told to its view.
TEST_F(StarterDouble, AStarterThatStopsAnsweringIsLetGoAndItsSourceFails) {
    ASSERT_TRUE(Serve("mute"));
    EXPECT_TRUE(manager.StarterVersionText().empty());
    auto asked = std::async(std::launch::async, [this] { source->WatchAdapter(); });
    ASSERT_EQ(asked.wait_for(kWaitCap), std::future_status::ready);
    EXPECT_EQ(source->Condition(), SourceCondition::kCapturing) << "an unanswered link is no news";

    RecordingSink sink(engines.registry.AllocateSinkBit());
    engines.registry.ActivateBits(sink.FilterBit());
    ASSERT_TRUE(source->Subscribe(&sink));
    EXPECT_TRUE(WaitUntil([&] { return source->Condition() == SourceCondition::kFailed; }));
    EXPECT_NE(source->FailureReason().find("did not answer within 5 s"), std::string::npos)
        << source->FailureReason();
    EXPECT_TRUE(WaitUntil([&] { return view.posts > 0; }));
    EXPECT_TRUE(source->Unsubscribe(&sink));
    EXPECT_TRUE(WaitUntil([&] { return Reaped(pid); })) << "no zombie is left while vexa runs";
    LetGo();
    EXPECT_EQ(manager.StarterExitCode(), 0) << "it ended once let go";
}

// Closing the last list of a starter that no longer answers: the stop of
// reception is sent without waiting for its answer, so the closing window is
// held up by nothing and the starter is not let go by the close. The next
// list's start waits for the answers owed and lets it go.
TEST_F(StarterDouble, ClosingTheLastListDoesNotWaitForAStarterThatStoppedAnswering) {
    ASSERT_TRUE(Serve("mute"));
    RecordingSink sink(engines.registry.AllocateSinkBit());
    engines.registry.ActivateBits(sink.FilterBit());
    ASSERT_TRUE(source->Subscribe(&sink));
    hubtest::FlushHub(*source);
    source->WatchAdapter();  // unanswered from here on
    ASSERT_TRUE(source->Unsubscribe(&sink));
    EXPECT_TRUE(manager.Driver()->StarterServes()) << "the close waited for its answer";
    EXPECT_EQ(source->Condition(), SourceCondition::kCapturing);

    ASSERT_TRUE(source->Subscribe(&sink));
    EXPECT_TRUE(WaitUntil([&] { return source->Condition() == SourceCondition::kFailed; }));
    EXPECT_EQ(source->FailureReason(),
              "dbl0: the capture starter did not answer within 5 s and was let go. Capture "
              "comes back when vexa is started again.");
    EXPECT_TRUE(source->Unsubscribe(&sink));
}

// A starter that ends while it serves: its source fails and is told, with
// the starter's last words.
TEST_F(StarterDouble, ASourceWhoseStarterEndsFailsWithTheStartersLastWords) {
    ASSERT_TRUE(Serve("old"));
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_TRUE(WaitUntil([&] { return source->Condition() == SourceCondition::kFailed; }));
    EXPECT_TRUE(WaitUntil([&] { return view.posts > 0; }));
    EXPECT_EQ(source->ConditionNote(),
              "Packet source 1 (dbl0) failed: dbl0: the capture starter has ended: starter "
              "double: told to end. Capture comes back when vexa is started again. It "
              "delivers no more packets.");
    EXPECT_TRUE(WaitUntil([&] { return Reaped(pid); })) << "no zombie is left while vexa runs";
    LetGo();
    EXPECT_EQ(manager.StarterExitCode(), 1);
}

}  // namespace
