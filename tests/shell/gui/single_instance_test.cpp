#include "shell/gui/single_instance.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "shell/gui/desktop_registration.h"
#include "tests/gui_test_runner.h"

namespace {

std::filesystem::path TempFolder(const char* name) {
    std::filesystem::path base = std::filesystem::temp_directory_path() /
                                 ("vexa-" + std::string(name) + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(base);
    return base;
}

TEST(SingleInstance, LaterStartHandsItsCommandLineToTheFirst) {
    const std::filesystem::path folder = TempFolder("instance");
    SingleInstance first(folder);
    std::string error;
    ASSERT_EQ(first.Acquire({}, &error), SingleInstance::Outcome::kFirst) << error;

    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<InstanceMessage> received;
    ASSERT_TRUE(first.Listen(
        [&](InstanceMessage m) {
            std::lock_guard lock(mutex);
            received.push_back(std::move(m));
            arrived.notify_all();
            return true;
        },
        ":7"));

    const InstanceMessage message{"/work/here", {"-r", "report settings.cfg", ""}};
    SingleInstance second(folder);
    EXPECT_EQ(second.Acquire(message, &error), SingleInstance::Outcome::kHandedOver) << error;
    // The answer names the instance that took it.
    EXPECT_EQ(second.Holder().pid, static_cast<long>(getpid()));
    EXPECT_EQ(second.Holder().display, ":7");
    {
        std::unique_lock lock(mutex);
        arrived.wait(lock, [&] { return !received.empty(); });
        EXPECT_EQ(received[0].folder, message.folder);
        EXPECT_EQ(received[0].params, message.params);
    }
    first.StopListening();
    EXPECT_FALSE(std::filesystem::exists(first.SocketPath()));

    // Nobody listens while the lock is held: the later start fails instead of
    // taking over.
    SingleInstance third(folder);
    EXPECT_EQ(third.Acquire(message, &error), SingleInstance::Outcome::kFailed);
    std::filesystem::remove_all(folder);
}

// A running instance that is ending takes nothing: a later start is told so
// (with the process that ends) and waits, up to the time it is given, until
// the instance has ended and it runs as the first, or the end is called off
// and the instance takes the command line after all.
TEST(SingleInstance, ALaterStartWaitsForAnEndingInstance) {
    const std::filesystem::path folder = TempFolder("ending");
    auto first = std::make_unique<SingleInstance>(folder);
    std::string error;
    ASSERT_EQ(first->Acquire({}, &error), SingleInstance::Outcome::kFirst) << error;
    std::atomic<bool> ending{true};
    std::atomic<int> taken{0};
    ASSERT_TRUE(first->Listen([&](InstanceMessage) {
        if (ending) return false;
        ++taken;
        return true;
    }));
    const InstanceMessage message{"/here", {"a.kpz"}};

    // No time to wait: the start ends, naming the instance.
    {
        SingleInstance later(folder);
        int told = 0;
        EXPECT_EQ(later.Acquire(message, &error, std::chrono::milliseconds(0),
                                [&](const InstanceHolder&) { ++told; }),
                  SingleInstance::Outcome::kEnding);
        EXPECT_EQ(later.Holder().pid, static_cast<long>(getpid()));
        EXPECT_EQ(told, 1);
        EXPECT_EQ(taken, 0);
    }
    // Waiting: the end is called off, the command line is taken.
    // Waiting: the instance ends, the start is the first.
    for (const bool calledOff : {true, false}) {
        SCOPED_TRACE(calledOff ? "called off" : "ended");
        std::atomic<bool> waiting{false};
        SingleInstance later(folder);
        SingleInstance::Outcome outcome = SingleInstance::Outcome::kFailed;
        std::thread start([&] {
            std::string why;
            outcome = later.Acquire(message, &why, std::chrono::seconds(60),
                                    [&](const InstanceHolder&) { waiting = true; });
        });
        EXPECT_TRUE(WaitFor([&] { return waiting.load(); }, std::chrono::seconds(30)))
            << "told that it ends";
        if (calledOff) {
            ending = false;
        } else {
            first.reset();
        }
        start.join();
        EXPECT_EQ(outcome, calledOff ? SingleInstance::Outcome::kHandedOver
                                     : SingleInstance::Outcome::kFirst);
        EXPECT_EQ(taken, 1);
        ending = true;
    }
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
    const std::string good = SingleInstance::Encode({"/f", {"a", "b"}});
    EXPECT_TRUE(SingleInstance::Decode(good, out));
    EXPECT_FALSE(SingleInstance::Decode(good.substr(0, good.size() - 1), out));  // unterminated
    EXPECT_FALSE(SingleInstance::Decode("VEXA", out));
    EXPECT_FALSE(SingleInstance::Decode(std::string(20, '\0'), out));
}

TEST(SingleInstance, AnswersOfAnotherFormAreRefused) {
    InstanceHolder holder;
    const std::string good = SingleInstance::EncodeAnswer({4242, ":1.0"});
    ASSERT_TRUE(SingleInstance::DecodeAnswer(good, holder));
    EXPECT_EQ(holder.pid, 4242);
    EXPECT_EQ(holder.display, ":1.0");
    bool ending = true;
    ASSERT_TRUE(
        SingleInstance::DecodeAnswer(SingleInstance::EncodeAnswer({7, ""}), holder, &ending));
    EXPECT_EQ(holder.display, "");
    EXPECT_FALSE(ending);
    ASSERT_TRUE(SingleInstance::DecodeAnswer(SingleInstance::EncodeAnswer({8, ":2"}, true), holder,
                                             &ending));
    EXPECT_EQ(holder.pid, 8);
    EXPECT_TRUE(ending);

    const std::string magic = good.substr(0, good.find("4242"));
    const std::string bad[] = {
        "A",                                           // the one-byte answer of another build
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
