#include "capture/notification_hub.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "hub_test_support.h"
#include "platform/thread_messages.h"

namespace {

using hubtest::CountingSource;
using hubtest::FlushHub;
using hubtest::NoticeSink;
using namespace std::chrono_literals;

TEST(NotificationHub, FirstAndLastSinkAreReportedExactlyOnce) {
    NoticeSink a, b;  // sinks outlive their subscriptions
    CountingSource source;
    EXPECT_EQ(CNotificationHub::Instance()->ThreadId(), 0u);  // no thread before a request
    ASSERT_TRUE(source.Subscribe(&a));
    ASSERT_TRUE(source.Subscribe(&a));  // a second request for an active sink changes nothing
    ASSERT_TRUE(source.Subscribe(&b));
    FlushHub(source);
    EXPECT_EQ(source.Sinks(), (std::vector<CNotificationSinkBase*>{&b, &a}));
    EXPECT_EQ(source.firstSinks, 1);

    EXPECT_TRUE(source.Unsubscribe(&a));
    EXPECT_EQ(source.lastSinks, 0);
    EXPECT_TRUE(source.Unsubscribe(&b));
    EXPECT_EQ(source.lastSinks, 1);
    EXPECT_TRUE(source.Sinks().empty());
    EXPECT_FALSE(source.Unsubscribe(&b));  // not in the list: nothing is posted
    EXPECT_EQ(source.lastSinks, 1);

    ASSERT_TRUE(source.Subscribe(&a));
    FlushHub(source);
    EXPECT_EQ(source.firstSinks, 2);
}

TEST(NotificationHub, SetSubscriptionChangesOnlyWhatDiffers) {
    NoticeSink sink;
    CountingSource source;
    EXPECT_TRUE(source.SetSubscription(&sink, false));  // not there, off: nothing to do
    EXPECT_TRUE(source.SetSubscription(&sink, true));
    FlushHub(source);
    EXPECT_TRUE(source.SetSubscription(&sink, true));  // there, on: nothing to do
    FlushHub(source);
    EXPECT_EQ(source.Sinks().size(), 1u);
    EXPECT_TRUE(source.SetSubscription(&sink, false));
    EXPECT_TRUE(source.Sinks().empty());
    EXPECT_EQ(source.firstSinks, 1);
    EXPECT_EQ(source.lastSinks, 1);
}

// A sink that leaves while its subscription is still queued must never join:
// its owner destroys it right after leaving.
TEST(NotificationHub, LeavingCancelsASubscriptionStillQueued) {
    struct Case {
        const char* name;
        bool (*leave)(CountingSource&, NoticeSink*);
    };
    const Case cases[] = {
        {"Unsubscribe", [](CountingSource& s, NoticeSink* k) { return s.Unsubscribe(k); }},
        {"SetSubscription off",
         [](CountingSource& s, NoticeSink* k) { return s.SetSubscription(k, false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CountingSource source;
        hubtest::HubHold hold;
        ASSERT_TRUE(hold.Held());
        auto sink = std::make_unique<NoticeSink>();
        ASSERT_TRUE(source.Subscribe(sink.get()));
        EXPECT_TRUE(source.SetSubscription(sink.get(), true)) << "queued counts as subscribed";
        EXPECT_TRUE(c.leave(source, sink.get()));
        sink.reset();
        hold.Release();
        FlushHub(source);
        EXPECT_TRUE(source.Sinks().empty());
        EXPECT_EQ(source.firstSinks, 0);
        // A walk, as a packet or a tick makes, would call the destroyed sink.
        std::lock_guard guard(CNotificationHub::Lock());
        source.NotifySourceDestroyed();
    }
}

// The cancel is per source and sink: other queued subscriptions are still made.
TEST(NotificationHub, CancellingLeavesOtherQueuedSubscriptions) {
    NoticeSink leaving, staying;
    CountingSource source, other;
    {
        hubtest::HubHold hold;
        ASSERT_TRUE(hold.Held());
        source.Subscribe(&leaving);
        source.Subscribe(&staying);
        other.Subscribe(&leaving);
        EXPECT_TRUE(source.Unsubscribe(&leaving));
        EXPECT_FALSE(source.Unsubscribe(&leaving)) << "nothing left to cancel";
    }
    FlushHub(source);
    EXPECT_EQ(source.Sinks(), (std::vector<CNotificationSinkBase*>{&staying}));
    EXPECT_EQ(other.Sinks(), (std::vector<CNotificationSinkBase*>{&leaving}));
    EXPECT_TRUE(source.Unsubscribe(&staying));
    EXPECT_TRUE(other.Unsubscribe(&leaving));
}

TEST(NotificationHub, RacingStartsMakeOneThread) {
    CountingSource source;
    CNotificationHub* hub = CNotificationHub::Instance();
    constexpr int kThreads = 8;
    std::atomic<int> waiting{kThreads};
    std::vector<platform::ThreadId> seen(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            --waiting;
            while (waiting.load() > 0) std::this_thread::yield();
            EXPECT_TRUE(hub->StartThread());
            seen[i] = hub->ThreadId();
        });
    }
    for (auto& t : threads) t.join();
    ASSERT_NE(seen[0], 0u);
    for (platform::ThreadId id : seen) EXPECT_EQ(id, seen[0]);
}

TEST(NotificationHub, SinkMayUnsubscribeAnotherFromInsideAWalk) {
    NoticeSink a, b, c;
    CountingSource source;
    for (NoticeSink* s : {&a, &b, &c}) source.Subscribe(s);
    FlushHub(source);
    std::vector<CNotificationSinkBase*> called;
    {
        std::lock_guard guard(CNotificationHub::Lock());
        source.ForEachActiveSink([&](CNotificationSinkBase* sink) {
            called.push_back(sink);
            // The hub thread unlinks b on behalf of this lock holder while the
            // walk already holds b's node as its next one.
            if (sink == &c) {
                EXPECT_TRUE(source.Unsubscribe(&b));
            }
        });
    }
    EXPECT_EQ(called, (std::vector<CNotificationSinkBase*>{&c, &b, &a}));
    EXPECT_EQ(source.Sinks(), (std::vector<CNotificationSinkBase*>{&c, &a}));
}

TEST(NotificationHub, LockHoldersRemovalIsServedWhileAnEarlierRequestWaitsForTheLock) {
    NoticeSink held, late;
    CountingSource source;
    source.Subscribe(&held);
    FlushHub(source);
    {
        std::lock_guard guard(CNotificationHub::Lock());
        // Another thread's request reaches the hub first and needs the lock.
        std::thread other([&] { EXPECT_TRUE(source.Subscribe(&late)); });
        other.join();
        EXPECT_TRUE(source.Unsubscribe(&held));
    }
    FlushHub(source);
    EXPECT_EQ(source.Sinks(), (std::vector<CNotificationSinkBase*>{&late}));
}

TEST(NotificationHub, QuitWhileWaitingForARemovalEndsTheWaitAndIsKept) {
    NoticeSink sink;
    CountingSource blocker;
    CountingSource source;
    platform::Event hubBusy(true), releaseHub(true);
    blocker.onFirstSink = [&] {
        hubBusy.Set();
        releaseHub.Wait();
    };
    blocker.Subscribe(&sink);
    ASSERT_TRUE(hubBusy.WaitFor(kWaitCap));

    platform::Event queueReady(true);
    platform::Event quitPosted(true);
    std::atomic<platform::ThreadId> waiterId{0};
    bool result = true;
    bool quitKept = false;
    std::thread waiter([&] {
        platform::EnsureThreadMessageQueue();
        waiterId = platform::CurrentThreadId();
        queueReady.Set();
        platform::ThreadMessage quit;
        quitPosted.Wait();
        result = CNotificationHub::Instance()->UnsubscribeAndWait(&source, nullptr);
        quitKept = platform::PeekThreadMessage(quit) && quit.message == platform::kWmQuit;
    });
    queueReady.Wait();
    const bool posted = platform::PostThreadMessage(waiterId, platform::kWmQuit, 0, 0);
    quitPosted.Set();
    waiter.join();
    ASSERT_TRUE(posted);
    releaseHub.Set();
    EXPECT_FALSE(result);
    EXPECT_TRUE(quitKept);
}

TEST(NotificationHub, RequestForASourceDestroyedMeanwhileIsDropped) {
    NoticeSink sink;
    CountingSource trigger;
    auto doomed = std::make_unique<CountingSource>();
    platform::Event hubBusy(true), releaseHub(true);
    // The hub thread is held inside trigger's OnFirstSink while a subscription
    // to `doomed` is queued behind; the source is then destroyed before the hub
    // thread gets to that request.
    trigger.onFirstSink = [&] {
        hubBusy.Set();
        releaseHub.Wait();
    };
    trigger.Subscribe(&sink);
    ASSERT_TRUE(hubBusy.WaitFor(kWaitCap));
    ASSERT_TRUE(doomed->Subscribe(&sink));
    std::thread destroyer([&] { doomed.reset(); });
    // The destructor waits for the hub lock, which the hub thread holds.
    releaseHub.Set();
    destroyer.join();
    FlushHub(trigger);
    EXPECT_EQ(trigger.Sinks().size(), 1u);
}

TEST(NotificationHub, DestroyedSourceTellsItsActiveSinks) {
    NoticeSink a, b;
    {
        CountingSource keeper;  // keeps the hub while `source` goes
        auto source = std::make_unique<CountingSource>();
        source->Subscribe(&a);
        source->Subscribe(&b);
        FlushHub(*source);
        source.reset();
        EXPECT_EQ(keeper.lastSinks, 0);
    }
    EXPECT_EQ(a.sourceDestroyed, 1);
    EXPECT_EQ(b.sourceDestroyed, 1);
}

TEST(NotificationHub, LastSourceEndsTheHubThread) {
    platform::ThreadId hubThread = 0;
    {
        NoticeSink sink;
        CountingSource source;
        source.Subscribe(&sink);
        FlushHub(source);
        hubThread = CNotificationHub::Instance()->ThreadId();
        ASSERT_TRUE(platform::HasThreadMessageQueue(hubThread));
    }
    const uint64_t abandoned = platform::AbandonedThreadCount();
    EXPECT_EQ(CNotificationHub::Instance(), nullptr);
    EXPECT_FALSE(platform::HasThreadMessageQueue(hubThread));  // joined, not left running
    EXPECT_EQ(platform::AbandonedThreadCount(), abandoned);
}

}  // namespace
