#include "platform/thread_messages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "platform/thread_event.h"
#include "platform/threads.h"

namespace {

using namespace std::chrono_literals;

TEST(ThreadMessages, PostingNeedsAQueueAndMessagesArriveInOrder) {
    platform::Event ready(true);
    platform::Event go(true);
    std::vector<uint32_t> received;
    platform::Thread thread;
    ASSERT_TRUE(thread.Start([&] {
        platform::EnsureThreadMessageQueue();
        ready.Set();
        go.Wait();
        platform::ThreadMessage m;
        while (platform::GetThreadMessage(m)) received.push_back(m.message);
        received.push_back(m.message);
    }));
    ready.Wait();
    const platform::ThreadId id = thread.Id();
    EXPECT_TRUE(platform::PostThreadMessage(id, 0x401, 1, 2));
    EXPECT_TRUE(platform::PostThreadMessage(id, 0x402, 0, 0));
    EXPECT_TRUE(platform::PostThreadMessage(id, platform::kWmQuit, 0, 0));
    go.Set();
    ASSERT_TRUE(thread.JoinFor(10s));
    EXPECT_EQ(received, (std::vector<uint32_t>{0x401, 0x402, platform::kWmQuit}));
    // A thread that has ended has no queue any more.
    EXPECT_FALSE(platform::PostThreadMessage(id, 0x401, 0, 0));
    EXPECT_FALSE(platform::HasThreadMessageQueue(id));
}

TEST(ThreadMessages, QueueMadeByTheCreatorAcceptsPostsBeforeTheThreadRuns) {
    platform::Event go(true);
    uint32_t first = 0;
    platform::Thread thread;
    ASSERT_TRUE(thread.Start(
        [&] {
            go.Wait();
            platform::ThreadMessage m;
            platform::GetThreadMessage(m);
            first = m.message;
        },
        true));
    EXPECT_TRUE(platform::PostThreadMessage(thread.Id(), 0x777, 0, 0));
    go.Set();
    ASSERT_TRUE(thread.JoinFor(10s));
    EXPECT_EQ(first, 0x777u);
}

TEST(ThreadMessages, TakeIfLeavesTheOthersInOrderAndAFullQueueRefuses) {
    platform::DestroyThreadMessageQueue();
    platform::EnsureThreadMessageQueue();
    const platform::ThreadId self = platform::CurrentThreadId();
    for (uint32_t m : {1u, 2u, 3u, 2u}) ASSERT_TRUE(platform::PostThreadMessage(self, m, m, 0));
    platform::ThreadMessage taken;
    ASSERT_TRUE(platform::TakeThreadMessageIf(
        [](const platform::ThreadMessage& m) { return m.message == 2; }, taken));
    std::vector<uint32_t> rest;
    while (platform::PeekThreadMessage(taken)) rest.push_back(taken.message);
    EXPECT_EQ(rest, (std::vector<uint32_t>{1, 3, 2}));

    for (size_t i = 0; i < platform::kMaxQueuedThreadMessages; ++i) {
        ASSERT_TRUE(platform::PostThreadMessage(self, 5, 0, 0));
    }
    EXPECT_FALSE(platform::PostThreadMessage(self, 5, 0, 0));
    platform::DestroyThreadMessageQueue();
}

TEST(ThreadMessages, DispatchGoesToTheThreadsHandler) {
    std::vector<uintptr_t> seen;
    auto previous = platform::SetThreadMessageHandler(
        [&](const platform::ThreadMessage& m) { seen.push_back(m.wParam); });
    platform::DispatchThreadMessage({0x500, 7, 0});
    platform::SetThreadMessageHandler(std::move(previous));
    platform::DispatchThreadMessage({0x500, 8, 0});  // no handler: dropped
    EXPECT_EQ(seen, (std::vector<uintptr_t>{7}));
}

TEST(Threads, JoinForLeavesABlockedThreadRunningAndRecordsIt) {
    // Shared with the thread, which outlives this test's frame.
    auto release = std::make_shared<platform::Event>(true);
    platform::Thread thread;
    ASSERT_TRUE(thread.Start([release] { release->Wait(); }));
    const uint64_t before = platform::AbandonedThreadCount();
    EXPECT_FALSE(thread.JoinFor(20ms));
    EXPECT_EQ(platform::AbandonedThreadCount(), before + 1);
    EXPECT_FALSE(thread.Running());
    release->Set();  // the detached thread ends on its own
}

TEST(Threads, ReleasedThreadCanStillBeAwaited) {
    platform::Event release(true);
    platform::Thread thread;
    ASSERT_TRUE(thread.Start([&] { release.Wait(); }));
    EXPECT_NE(thread.Id(), 0u);
    EXPECT_NE(thread.Id(), platform::CurrentThreadId());
    platform::ThreadWatch watch = thread.Release();
    EXPECT_FALSE(watch.Ended());
    release.Set();
    EXPECT_TRUE(watch.WaitEnded(10s));
}

TEST(Event, AutoResetReleasesOneWaitManualResetStaysSet) {
    platform::Event autoReset(false, true);
    EXPECT_TRUE(autoReset.WaitFor(0ms));
    EXPECT_FALSE(autoReset.WaitFor(0ms));
    platform::Event manual(true);
    manual.Set();
    EXPECT_TRUE(manual.WaitFor(0ms));
    EXPECT_TRUE(manual.WaitFor(0ms));
    manual.Reset();
    EXPECT_FALSE(manual.WaitFor(0ms));
}

}  // namespace
