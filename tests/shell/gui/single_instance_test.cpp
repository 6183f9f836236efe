#include "shell/gui/single_instance.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/threads.h"
#include "shell/gui/desktop_registration.h"
#include "tests/gui_test_runner.h"
#include "tests/shell/gui/other_user.h"

namespace {

std::filesystem::path TempFolder(const char* name) {
    std::filesystem::path base = std::filesystem::temp_directory_path() /
                                 ("vexa-" + std::string(name) + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(base);
    return base;
}

// Claims a command line and answers at once that it was carried out; true
// when its start still waited for it.
bool CarryOut(PendingHandOver& handOver) {
    if (!handOver.Claim()) return false;
    handOver.Finish();
    return true;
}

// The running instance's handler that takes every command line at once.
std::function<void(std::shared_ptr<PendingHandOver>)> TakeAll(std::atomic<int>& taken) {
    return [&taken](std::shared_ptr<PendingHandOver> handOver) {
        if (CarryOut(*handOver)) ++taken;
    };
}

// When a hand-over stops waiting, from now.
std::chrono::steady_clock::time_point In(std::chrono::milliseconds limit) {
    return std::chrono::steady_clock::now() + limit;
}

TEST(SingleInstance, LaterStartHandsItsCommandLineToTheFirst) {
    const std::filesystem::path folder = TempFolder("instance");
    SingleInstance first(folder);
    std::string error;
    ASSERT_EQ(first.Acquire({}, &error), SingleInstance::Outcome::kFirst) << error;

    std::mutex mutex;
    std::vector<InstanceMessage> received;
    ASSERT_TRUE(first.Listen(
        [&](std::shared_ptr<PendingHandOver> handOver) {
            // Told taken only once the instance has it.
            std::lock_guard lock(mutex);
            received.push_back(handOver->Message());
            EXPECT_TRUE(CarryOut(*handOver));
            EXPECT_FALSE(CarryOut(*handOver)) << "answered once";
        },
        ":7"));

    const InstanceMessage message{"/work/here", {"-r", "report settings.cfg", ""}};
    SingleInstance second(folder);
    EXPECT_EQ(second.Acquire(message, &error), SingleInstance::Outcome::kHandedOver) << error;
    // The answer names the instance that took it.
    EXPECT_EQ(second.Holder().pid, static_cast<long>(getpid()));
    EXPECT_EQ(second.Holder().display, ":7");
    {
        std::lock_guard lock(mutex);
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0].folder, message.folder);
        EXPECT_EQ(received[0].params, message.params);
    }
    first.StopListening();
    EXPECT_FALSE(std::filesystem::exists(first.SocketPath()));

    // Nobody listens while the lock is held: the later start ends instead of
    // taking over.
    SingleInstance third(folder);
    EXPECT_EQ(third.Acquire(message, &error), SingleInstance::Outcome::kNoAnswer);
    std::filesystem::remove_all(folder);
}

// A running instance that is ending takes nothing: a later start is told so
// (with the process that ends) and waits, up to the time it is given, until
// the instance has ended and it runs as the first, or the end is called off
// and the instance takes the command line after all, or a signal cuts the
// wait short.
TEST(SingleInstance, ALaterStartWaitsForAnEndingInstance) {
    const std::filesystem::path folder = TempFolder("ending");
    auto first = std::make_unique<SingleInstance>(folder);
    std::string error;
    ASSERT_EQ(first->Acquire({}, &error), SingleInstance::Outcome::kFirst) << error;
    std::atomic<bool> ending{true};
    std::atomic<int> taken{0};
    ASSERT_TRUE(first->Listen([&](std::shared_ptr<PendingHandOver> handOver) {
        if (ending) {
            handOver->Refuse(InstanceAnswer::kEnding);
        } else if (CarryOut(*handOver)) {
            ++taken;
        }
    }));
    const InstanceMessage message{"/here", {"a.kpz"}};

    // No time to wait: the start ends, naming the instance.
    {
        SingleInstance later(folder);
        int told = 0;
        SingleInstance::Waiting noWait;
        noWait.endingWait = std::chrono::milliseconds(0);
        noWait.onEnding = [&](const InstanceHolder&) { ++told; };
        EXPECT_EQ(later.Acquire(message, &error, noWait), SingleInstance::Outcome::kEnding);
        EXPECT_EQ(later.Holder().pid, static_cast<long>(getpid()));
        EXPECT_EQ(told, 1);
        EXPECT_EQ(taken, 0);
    }
    enum class Then { kCalledOff, kEnded, kCancelled };
    const struct {
        Then then;
        SingleInstance::Outcome outcome;
        int taken;
    } cases[] = {
        {Then::kCancelled, SingleInstance::Outcome::kCancelled, 0},
        {Then::kCalledOff, SingleInstance::Outcome::kHandedOver, 1},
        {Then::kEnded, SingleInstance::Outcome::kFirst, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.then));
        std::atomic<bool> waiting{false};
        std::atomic<bool> cancelled{false};
        SingleInstance later(folder);
        SingleInstance::Outcome outcome = SingleInstance::Outcome::kFailed;
        std::thread start([&] {
            std::string why;
            outcome = later.Acquire(message, &why,
                                    {.endingWait = kWaitCap * 2,
                                     .onEnding = [&](const InstanceHolder&) { waiting = true; },
                                     .cancelled = [&] { return cancelled.load(); }});
        });
        EXPECT_TRUE(WaitFor([&] { return waiting.load(); })) << "told that it ends";
        switch (c.then) {
            case Then::kCalledOff:
                ending = false;
                break;
            case Then::kEnded:
                first.reset();
                break;
            case Then::kCancelled:
                cancelled = true;
                break;
        }
        start.join();
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_TRUE(WaitUntil([&] { return taken == c.taken; })) << taken;
        ending = true;
    }
    std::filesystem::remove_all(folder);
}

// A command line the running instance has not settled within the
// connection's limit (its start-up still runs, say) is answered busy, and
// then is no longer carried out: the start was told it was not taken.
TEST(SingleInstance, ACommandLineNotSettledInTimeIsAnsweredBusyAndNotCarriedOut) {
    const std::filesystem::path folder = TempFolder("busy");
    SingleInstance first(folder);
    std::string error;
    ASSERT_EQ(first.Acquire({}, &error), SingleInstance::Outcome::kFirst) << error;
    std::mutex mutex;
    std::shared_ptr<PendingHandOver> kept;
    ASSERT_TRUE(first.Listen(
        [&](std::shared_ptr<PendingHandOver> handOver) {
            std::lock_guard lock(mutex);
            kept = std::move(handOver);
        },
        {}, std::chrono::milliseconds(300)));
    SingleInstance later(folder);
    EXPECT_EQ(later.Acquire({"/here", {"late.kpz"}}, &error), SingleInstance::Outcome::kBusy);
    EXPECT_EQ(later.Holder().pid, static_cast<long>(getpid()));
    std::lock_guard lock(mutex);
    ASSERT_NE(kept, nullptr);
    EXPECT_FALSE(kept->Claim());
    std::filesystem::remove_all(folder);
}

// A running instance that is stopped (Ctrl+Z) or frozen while starts hand
// their command lines to it: each start ends within its limit, sends
// included (one larger than the socket's buffer too), told that nothing was
// carried out; once the instance runs again, none of them is carried out,
// while a start that waits then is.
TEST(SingleInstance, AStartThatStoppedWaitingIsNeverCarriedOut) {
    const std::filesystem::path folder = TempFolder("stopped");
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t running = fork();
    ASSERT_GE(running, 0);
    if (running == 0) {
        // The running instance; its exit status is how many it carried out.
        SingleInstance first(folder);
        std::string why;
        std::atomic<int> taken{0};
        if (first.Acquire({}, &why) != SingleInstance::Outcome::kFirst ||
            !first.Listen(TakeAll(taken))) {
            _exit(100);
        }
        char byte = 1;
        [[maybe_unused]] ssize_t n = write(ready[1], &byte, 1);
        n = read(done[0], &byte, 1);
        first.StopListening();
        _exit(taken.load());
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    ASSERT_EQ(kill(running, SIGSTOP), 0);

    constexpr auto kLimit = std::chrono::milliseconds(400);
    std::atomic<bool> signalled{false};
    const struct {
        const char* what;
        InstanceMessage message;
        bool signalled;
        SingleInstance::HandOver handOver;
    } cases[] = {
        {"out of time", {"/here", {"small.kpz"}}, false, SingleInstance::HandOver::kBusy},
        {"larger than the buffer",
         {"/here", {std::string(240 * 1024, 'x')}},
         false,
         SingleInstance::HandOver::kBusy},
        {"a signal", {"/here", {"signalled.kpz"}}, true, SingleInstance::HandOver::kCancelled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        signalled = false;
        std::thread signal;
        if (c.signalled) {
            signal = std::thread([&] {
                platform::SleepFor(kLimit / 4);
                signalled = true;
            });
        }
        InstanceHolder holder;
        std::string error;
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(
            SingleInstance::HandOverTo(folder / SingleInstance::kSocketName, c.message, holder,
                                       &error, In(kLimit), [&] { return signalled.load(); }),
            c.handOver)
            << error;
        EXPECT_LT(std::chrono::steady_clock::now() - started,
                  kLimit + std::chrono::milliseconds(250));
        if (signal.joinable()) signal.join();
        if (!c.signalled) {
            EXPECT_NE(error.find("nothing of it was carried out"), std::string::npos) << error;
        }
    }

    ASSERT_EQ(kill(running, SIGCONT), 0);
    SingleInstance later(folder);
    std::string error;
    EXPECT_EQ(later.Acquire({"/here", {"after.kpz"}}, &error), SingleInstance::Outcome::kHandedOver)
        << error;
    ASSERT_EQ(write(done[1], &byte, 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(running, &status, 0), running);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "carried out: the start that waited, and no other";
    for (const int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
    std::filesystem::remove_all(folder);
}

// A peer that connects and sends part of a message, or nothing, holds up
// nobody: another start is served meanwhile, the slow one is closed at the
// connection's limit, and the listener ends at once when asked, its thread
// joined.
TEST(SingleInstance, ASlowPeerIsClosedAtItsLimitAndHoldsUpNothing) {
    const std::filesystem::path folder = TempFolder("slow");
    SingleInstance first(folder);
    std::string error;
    ASSERT_EQ(first.Acquire({}, &error), SingleInstance::Outcome::kFirst) << error;
    std::atomic<int> taken{0};
    ASSERT_TRUE(first.Listen(TakeAll(taken), {}, std::chrono::milliseconds(500)));
    const auto connect = [&] {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, first.SocketPath().c_str());
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        return fd;
    };
    const std::string half = SingleInstance::Encode({"/slow", {"x.kpz"}}).substr(0, 10);
    const int slow = connect();
    ASSERT_EQ(send(slow, half.data(), half.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(half.size()));
    const int silent = connect();

    SingleInstance later(folder);
    EXPECT_EQ(later.Acquire({"/here", {"a.kpz"}}, &error), SingleInstance::Outcome::kHandedOver);
    // The start has its answer a moment before the handler counts it.
    EXPECT_TRUE(WaitUntil([&] { return taken == 1; }));
    for (const int fd : {slow, silent}) {
        char byte;
        EXPECT_TRUE(WaitUntil([&] { return recv(fd, &byte, 1, MSG_DONTWAIT) == 0; }))
            << "closed without an answer";
        close(fd);
    }

    const int stuck = connect();
    ASSERT_EQ(send(stuck, half.data(), half.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(half.size()));
    const uint64_t abandoned = platform::AbandonedThreadCount();
    first.StopListening();
    EXPECT_EQ(platform::AbandonedThreadCount(), abandoned);
    close(stuck);
    EXPECT_EQ(taken, 1);
    std::filesystem::remove_all(folder);
}

// A start whose command line was carried out hears what did not open and
// why; starts past the connections the instance holds at once hear that it
// is busy (not that nobody answers), and are carried out by nobody.
TEST(SingleInstance, StartsAreToldWhatOpenedOrThatTheInstanceIsBusy) {
    const std::filesystem::path folder = TempFolder("opened");
    SingleInstance first(folder);
    std::string error;
    ASSERT_EQ(first.Acquire({}, &error), SingleInstance::Outcome::kFirst) << error;
    std::mutex mutex;
    std::vector<std::shared_ptr<PendingHandOver>> held;
    ASSERT_TRUE(first.Listen([&](std::shared_ptr<PendingHandOver> handOver) {
        if (handOver->Message().params == std::vector<std::string>{"k033.kpz"}) {
            EXPECT_TRUE(handOver->Claim());
            EXPECT_FALSE(handOver->Claim()) << "claimed once";
            handOver->Refuse(InstanceAnswer::kBusy);  // a claimed one is not refused
            handOver->Finish("\"k033.kpz\" cannot be opened: 32 packet lists are open");
            return;
        }
        std::lock_guard lock(mutex);
        held.push_back(std::move(handOver));
    }));
    SingleInstance later(folder);
    EXPECT_EQ(later.Acquire({"/here", {"k033.kpz"}}, &error), SingleInstance::Outcome::kNotOpened);
    EXPECT_EQ(error, "\"k033.kpz\" cannot be opened: 32 packet lists are open");
    EXPECT_EQ(later.Holder().pid, static_cast<long>(getpid()));

    // Thirty-two starts whose command lines wait for the instance.
    const std::string message = SingleInstance::Encode({"/here", {"waits.kpz"}});
    std::vector<int> waiting;
    for (int i = 0; i < 32; ++i) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, first.SocketPath().c_str());
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(send(fd, message.data(), message.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(message.size()));
        waiting.push_back(fd);
    }
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard lock(mutex);
        return held.size() == 32;
    }));
    InstanceHolder holder;
    EXPECT_EQ(SingleInstance::HandOverTo(first.SocketPath(), {"/here", {"k034.kpz"}}, holder,
                                         &error, In(SingleInstance::kAnswerLimit)),
              SingleInstance::HandOver::kBusy);
    EXPECT_NE(error.find("did not take the command line"), std::string::npos) << error;
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(held.size(), 32u) << "the busy one reached nobody";
        held.clear();
    }
    for (const int fd : waiting) close(fd);
    first.StopListening();
    std::filesystem::remove_all(folder);
}

// An answer that arrived whole counts even when the start is cut short
// before it read the end of the connection: the instance acts on it.
TEST(SingleInstance, AnAnswerThatCameBeforeTheCutCounts) {
    const std::filesystem::path folder = TempFolder("cut");
    std::filesystem::create_directories(folder);
    const std::filesystem::path socketPath = folder / "instance.sock";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socketPath.c_str());
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    std::atomic<bool> answered{false};
    std::atomic<bool> release{false};
    const InstanceMessage message{"/here", {"a.kpz"}};
    std::thread instance([&] {
        const int fd = accept(listener, nullptr, nullptr);
        std::string bytes(SingleInstance::Encode(message).size(), '\0');
        EXPECT_EQ(recv(fd, bytes.data(), bytes.size(), MSG_WAITALL),
                  static_cast<ssize_t>(bytes.size()));
        const std::string claim =
            SingleInstance::EncodeAnswer({4242, ":1"}, InstanceAnswer::kClaimed);
        EXPECT_EQ(write(fd, claim.data(), claim.size()), static_cast<ssize_t>(claim.size()));
        char confirmation[64];
        EXPECT_GT(read(fd, confirmation, sizeof confirmation), 0);
        const std::string answer = SingleInstance::EncodeAnswer({4242, ":1"});
        EXPECT_EQ(write(fd, answer.data(), answer.size()), static_cast<ssize_t>(answer.size()));
        answered = true;
        // The connection stays open: the start's last read finds no end.
        while (!release) platform::SleepFor(std::chrono::milliseconds(10));
        close(fd);
    });
    InstanceHolder holder;
    std::string error;
    // Cut short once the answer is there.
    const auto cut = [&] { return answered.load(); };
    EXPECT_EQ(SingleInstance::HandOverTo(socketPath, message, holder, &error,
                                         In(SingleInstance::kAnswerLimit), cut),
              SingleInstance::HandOver::kTaken)
        << error;
    EXPECT_EQ(holder.pid, 4242);
    release = true;
    instance.join();
    close(listener);
    std::filesystem::remove_all(folder);
}

// The lock and the socket are made in the folder that was opened, and the
// socket goes from that folder: a folder swapped for a link meanwhile
// steers neither, and what the link names keeps its own entry.
TEST(SingleInstance, TheSocketGoesFromTheFolderThatWasOpened) {
    const std::filesystem::path base = TempFolder("swapped");
    const std::filesystem::path folder = base / "vexa";
    const std::filesystem::path moved = base / "moved";
    const std::filesystem::path victim = base / "victim";
    std::filesystem::create_directories(victim);
    SingleInstance first(folder);
    std::string error;
    ASSERT_EQ(first.Acquire({}, &error), SingleInstance::Outcome::kFirst) << error;
    std::filesystem::rename(folder, moved);
    std::filesystem::create_directory_symlink(victim, folder);
    std::atomic<int> taken{0};
    ASSERT_TRUE(first.Listen(TakeAll(taken)));
    EXPECT_TRUE(std::filesystem::is_socket(moved / "instance.sock"));
    EXPECT_FALSE(std::filesystem::exists(victim / "instance.sock"));
    std::ofstream(victim / "instance.sock") << "theirs";
    first.StopListening();
    EXPECT_FALSE(std::filesystem::exists(moved / "instance.sock"));
    EXPECT_TRUE(std::filesystem::is_regular_file(victim / "instance.sock"));
    std::filesystem::remove_all(base);
}

// A start hands nothing to a listener of another user: not when the
// socket file is another user's, not through a link of its own to one, not
// when the file is its own but another user's process listens on it.
TEST(SingleInstance, NothingIsHandedToAnotherUsersListener) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can run a process of another user";
    const std::filesystem::path base = TempFolder("foreign-listener");
    const std::filesystem::path foreign = base / "theirs";
    std::filesystem::create_directories(foreign);
    std::filesystem::permissions(base, std::filesystem::perms(0755));
    ASSERT_EQ(chown(foreign.c_str(), kOtherUid, kOtherUid), 0);
    const std::string socket = (foreign / "instance.sock").string();
    const std::string answer = SingleInstance::EncodeAnswer({4242, ":9"});
    const std::string none;
    OtherUserProcess listener;
    ASSERT_TRUE(listener.Start(ForeignListenerBody(socket, none, none, answer)));

    const auto expectRefused = [](const std::filesystem::path& path) {
        SCOPED_TRACE(path.string());
        InstanceHolder holder;
        std::string error;
        EXPECT_EQ(SingleInstance::HandOverTo(path, {"/root", {"secret.kpz"}}, holder, &error,
                                             In(SingleInstance::kAnswerLimit)),
                  SingleInstance::HandOver::kForeign);
        EXPECT_EQ(holder.pid, 0);
        EXPECT_NE(error.find("another user"), std::string::npos) << error;
    };
    expectRefused(socket);
    const std::filesystem::path symlinked = base / "link.sock";
    std::filesystem::create_symlink(socket, symlinked);
    expectRefused(symlinked);
    // The same socket under a name that this user owns.
    const std::filesystem::path owned = base / "owned.sock";
    ASSERT_EQ(link(socket.c_str(), owned.c_str()), 0);
    ASSERT_EQ(lchown(owned.c_str(), geteuid(), getegid()), 0);
    expectRefused(owned);
    EXPECT_EQ(listener.Stop(), 0) << "bytes the other user's process was sent";
    std::filesystem::remove_all(base);
}

// The running instance takes nothing from a start of another user: the
// connection closes without an answer and the handler never hears of it.
TEST(SingleInstance, TheRunningInstanceTakesNothingFromAnotherUser) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can run a process of another user";
    const std::filesystem::path folder = TempFolder("foreign-start");
    SingleInstance first(folder);
    std::string error;
    ASSERT_EQ(first.Acquire({}, &error), SingleInstance::Outcome::kFirst) << error;
    std::atomic<int> taken{0};
    ASSERT_TRUE(first.Listen(TakeAll(taken)));
    // The other user may reach the socket; only its credentials keep it out.
    std::filesystem::permissions(folder, std::filesystem::perms(0755));
    std::filesystem::permissions(first.SocketPath(), std::filesystem::perms(0777));
    const std::string socket = first.SocketPath().string();
    const std::string message = SingleInstance::Encode({"/tmp", {"theirs.kpz"}});
    OtherUserProcess start;
    ASSERT_TRUE(start.Start([&socket, &message](int stopFd, int readyFd) -> long {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, socket.c_str(), socket.size() + 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            return -1;
        }
        send(fd, message.data(), message.size(), MSG_NOSIGNAL);
        shutdown(fd, SHUT_WR);
        long answered = 0;
        char buffer[256];
        for (;;) {
            pollfd fds[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
            if (poll(fds, 2, -1) < 0 || fds[1].revents != 0) return -2;
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0) break;
            answered += n;
        }
        [[maybe_unused]] const ssize_t ready = write(readyFd, "r", 1);
        return answered;
    }));
    EXPECT_EQ(start.Stop(), 0) << "answer bytes the other user's start got";
    EXPECT_EQ(taken, 0);
    std::filesystem::remove_all(folder);
}

TEST(SingleInstance, LockIsFreedWithItsHolder) {
    const std::filesystem::path folder = TempFolder("relock");
    std::string error;
    {
        SingleInstance first(folder);
        ASSERT_EQ(first.Acquire({}, &error), SingleInstance::Outcome::kFirst);
    }
    SingleInstance next(folder);
    EXPECT_EQ(next.Acquire({}, &error), SingleInstance::Outcome::kFirst);
    std::filesystem::remove_all(folder);
}

TEST(SingleInstance, MalformedMessagesAreRefused) {
    InstanceMessage out;
    const std::string good = SingleInstance::Encode({"/f", {"a", "", "b\xFF"}});
    ASSERT_TRUE(SingleInstance::Decode(good, out));
    EXPECT_EQ(out.params, (std::vector<std::string>{"a", "", "b\xFF"}));
    const std::string magic = good.substr(0, good.find('\0') + 1);
    const std::string bad[] = {
        good.substr(0, good.size() - 1),  // short of its length
        good + "x",                       // bytes after it
        "VEXA",
        std::string(20, '\0'),
        std::string("VEXA-INSTANCE-3\0/f\0a\0", 21),  // an earlier version's
        magic + std::string("\0/f\0", 4),             // no length
        magic + std::string("x3\0/f\0", 6),           // not a number
        magic + std::string("4\0/f\0a", 7),           // the last part unterminated
        magic + "99999999" + std::string(1, '\0'),    // longer than a message may be
        magic + std::string("0\0", 2),                // no folder
    };
    for (const std::string& bytes : bad) {
        EXPECT_FALSE(SingleInstance::Decode(bytes, out)) << ::testing::PrintToString(bytes);
    }
}

TEST(SingleInstance, AnswersOfAnotherFormAreRefused) {
    InstanceHolder holder;
    const std::string good = SingleInstance::EncodeAnswer({4242, ":1.0"});
    ASSERT_TRUE(SingleInstance::DecodeAnswer(good, holder));
    EXPECT_EQ(holder.pid, 4242);
    EXPECT_EQ(holder.display, ":1.0");
    for (const InstanceAnswer kind :
         {InstanceAnswer::kTaken, InstanceAnswer::kEnding, InstanceAnswer::kBusy,
          InstanceAnswer::kNotOpened, InstanceAnswer::kClaimed}) {
        InstanceAnswer decoded = InstanceAnswer::kTaken;
        std::string reason;
        ASSERT_TRUE(SingleInstance::DecodeAnswer(SingleInstance::EncodeAnswer({8, ""}, kind, "why"),
                                                 holder, &decoded, &reason));
        EXPECT_EQ(holder.pid, 8);
        EXPECT_EQ(holder.display, "");
        EXPECT_EQ(decoded, kind);
        EXPECT_EQ(reason, kind == InstanceAnswer::kNotOpened ? "why" : "");
    }
    const std::string notOpened =
        SingleInstance::EncodeAnswer({8, ""}, InstanceAnswer::kNotOpened, "why");
    EXPECT_FALSE(SingleInstance::DecodeAnswer(notOpened.substr(0, notOpened.size() - 4), holder))
        << "no reason";

    const std::string magic = good.substr(0, good.find("4242"));
    const std::string bad[] = {
        "A",  // the one-byte answer of another build
        std::string("VEXA-TAKEN-2\0"
                    "1\0:1\0",
                    18),                               // the answer of an earlier version
        good.substr(0, good.size() - 1),               // unterminated
        good + "x",                                    // bytes after the display
        magic + std::string("\0:1\0", 4),              // no process id
        magic + std::string("0\0:1\0", 5),             // process id 0
        magic + std::string("12a\0:1\0", 7),           // not a number
        magic + std::string("12345678901\0:1\0", 15),  // too long for a process id
        magic + "1" + std::string(1, '\0') + std::string(300, 'x') + std::string(1, '\0'),
    };
    for (const std::string& bytes : bad) {
        EXPECT_FALSE(SingleInstance::DecodeAnswer(bytes, holder))
            << ::testing::PrintToString(bytes);
    }
}

TEST(DesktopRegistration, RegisterWritesEntryAndMimeTypeUnregisterRemovesThem) {
    const std::filesystem::path home = TempFolder("xdg-data");
    DesktopRegistration registration(home);
    std::string error;
    ASSERT_TRUE(registration.Register("/opt/my vexa/bin/vexa", false, &error)) << error;
    for (const auto& path : {registration.DesktopFilePath(), registration.MimeFilePath(),
                             registration.IconFilePath()}) {
        EXPECT_TRUE(std::filesystem::exists(path)) << path;
    }
    const std::string entry = DesktopRegistration::DesktopEntry("/opt/my vexa/bin/vexa");
    EXPECT_NE(entry.find("Exec=\"/opt/my vexa/bin/vexa\" %F\n"), std::string::npos);
    EXPECT_NE(entry.find("MimeType=application/x-vexa-document;"), std::string::npos);
    // Quotes, dollars and percent signs in the path cannot break the command.
    EXPECT_NE(DesktopRegistration::DesktopEntry("/a\"$b%c").find("Exec=\"/a\\\\\"\\\\$b%%c\" %F"),
              std::string::npos);
    EXPECT_NE(DesktopRegistration::MimeInfo().find("<glob pattern=\"*.kpz\"/>"), std::string::npos);

    ASSERT_TRUE(registration.Unregister(false, &error)) << error;
    EXPECT_FALSE(std::filesystem::exists(registration.DesktopFilePath()));
    EXPECT_FALSE(std::filesystem::exists(registration.MimeFilePath()));
    // A second unregister finds nothing to remove and is no error.
    EXPECT_TRUE(registration.Unregister(false, &error));
    std::filesystem::remove_all(home);
}

}  // namespace
