/*
 * Tests CPacketSource from classification to delivery. Frames are classified and delivered only
 * while some sink bit is active, and they reach only the sinks their mask names. Frame losses
 * reach the source and every subscribed sink under the source's index bit. Timestamps are
 * converted from ticks with the source's scale. Reception starts and stops with the first and last
 * sink. The capture thread reads in order and ends or is closed in several ways, and Close,
 * lifetimes and the adapter watch must not block on a slow device. The fixture's queued device
 * handle shares a state struct with the test, which queues records and statuses and reads back
 * what the source did to the device.
 */
#include "capture/packet_source.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>

#include "addressdb/filter_bit_registry.h"
#include "capture/adapter_watch.h"
#include "capture/device.h"
#include "capture/driver_nt.h"
#include "foundation/values/time_reference.h"
#include "hub_test_support.h"
#include "packet_source_test_support.h"
#include "platform/capture/replay_file.h"
#include "platform/threads.h"
#include "tests/shared_captures.h"
#include "tests/wait_until.h"

namespace {

using namespace sourcetest;
using namespace std::chrono_literals;
using platform::CaptureStatus;

constexpr auto kLongWait = 20s;  // only keeps a broken build from hanging

// Messages may be posted from the capture thread, so they are kept under their own mutex.
class RecordingView : public IF_PacketSourceView {
  public:
    void PostSourceMessage(uint32_t message, uint32_t sourceMask) override {
        std::lock_guard guard(mutex);
        messages.push_back({message, sourceMask});
    }
    void MarkSourcesChanged(uint32_t sourceMask) override { changed |= sourceMask; }

    std::mutex mutex;
    std::vector<std::pair<uint32_t, uint32_t>> messages;
    uint32_t changed = 0;  // written under the hub lock
};

class PacketSourceTest : public ::testing::Test {
  protected:
    PacketSourceTest() {
        CountingLink::Reset();
        CLanDeviceInfo& info = device.Info();
        info.mediumName = "Ethernet";
        info.largestFrame = 1514;
        info.bufferSize = 1530;
    }

    // A sink with a sink bit of its own, collecting (active) or not.
    std::unique_ptr<RecordingSink> MakeSink(bool collecting) {
        // A bit that is allocated but not activated gives the registry a sink without anything
        // collecting.
        const uint32_t bit = registry.AllocateSinkBit();
        if (collecting) registry.ActivateBits(bit);
        return std::make_unique<RecordingSink>(bit);
    }

    void Subscribe(CPacketSource& source, RecordingSink& sink) {
        ASSERT_TRUE(source.Subscribe(&sink));
        hubtest::FlushHub(source);
    }

    // Dispatches one record made over `record` through `source`.
    void DispatchRecord(CPacketSource& source, std::vector<uint8_t>& record) {
        CPacket* packet = device.Info().CreatePacket(record.data(),
                                                     static_cast<uint32_t>(record.size()), nullptr);
        ASSERT_NE(packet, nullptr);
        source.Dispatch(packet);
    }

    QueuedDeviceHandle::Shared shared;
    CDevice device{std::make_unique<QueuedDeviceHandle>(shared)};
    CFilterBitRegistry registry;
    TestFinder finder;
};

TEST_F(PacketSourceTest, NothingCollectingMeansNoClassificationAndNoDelivery) {
    // With no active bit the source skips classification altogether, so CountingLink is never
    // called.
    auto sink = MakeSink(false);  // a sink exists, but no document collects
    CPacketSource source(device, registry, 0.5);
    source.SetLinkProtocol(&CountingLink::Descriptor());
    Subscribe(source, *sink);

    std::vector<uint8_t> record = MakeRecord(2'000'000, 0);
    DispatchRecord(source, record);

    EXPECT_EQ(CountingLink::calls, 0);
    EXPECT_TRUE(sink->received.empty());
    // The timestamp is converted only for delivered packets, so an undelivered record keeps its
    // ticks.
    EXPECT_EQ(ReadRecordHeader(record.data()).timestamp, 2'000'000u);  // left as ticks
}

TEST_F(PacketSourceTest, LostCountReachesSourceAndEverySinkButOnlyTheWantingSinkReceives) {
    auto wanting = MakeSink(true);
    auto other = MakeSink(true);
    RecordingView view;
    CPacketSource source(device, registry, 0.5);
    // Index 3 gives the source mask 0x8, which both the view and the sinks report as changed.
    ASSERT_TRUE(source.SetSourceIndex(3));
    source.SetView(&view);
    source.SetLinkProtocol(&CountingLink::Descriptor());
    // Both sinks collect, but the classification keeps only the wanting sink's bit.
    CountingLink::narrow = wanting->FilterBit();  // the classification rejects the other's filter
    Subscribe(source, *wanting);
    Subscribe(source, *other);

    std::vector<uint8_t> record = MakeRecord(2'000'000, 5);
    DispatchRecord(source, record);

    EXPECT_EQ(CountingLink::calls, 1);
    EXPECT_EQ(source.LostTotal(), 5u);
    EXPECT_EQ(source.LostSinceStart(), 5u);
    EXPECT_EQ(view.changed, 0x8u);
    for (RecordingSink* sink : {wanting.get(), other.get()}) {
        // Losses are counted in every subscribed sink, even one that receives nothing.
        EXPECT_EQ(sink->LostCount(3), 5u);
        EXPECT_EQ(sink->ChangedSources(), 0x8u);
    }
    ASSERT_EQ(wanting->received.size(), 1u);
    EXPECT_TRUE(other->received.empty());
    const Received& got = wanting->received[0];
    EXPECT_EQ(got.timestamp, 1'000'000u);  // 2 000 000 ticks at 0.5 us a tick
    EXPECT_EQ(got.lostCount, 5u);
    EXPECT_EQ(got.filterMask, wanting->FilterBit());
    // Each delivered packet carries all the sink bits the registry has.
    EXPECT_EQ(got.wantedBits, registry.SinkBits());
    EXPECT_EQ(got.source, &source);

    // Without losses nothing is counted, and delivery follows the mask alone.
    std::vector<uint8_t> next = MakeRecord(4, 0);
    DispatchRecord(source, next);
    EXPECT_EQ(source.LostTotal(), 5u);
    EXPECT_EQ(wanting->received.size(), 2u);
    // A record without losses leaves every count where it was.
    EXPECT_EQ(wanting->LostCount(3), 5u);
}

// Frames lost before a frame nobody receives are lost all the same: the
// source's "Total Lost" and every subscribed sink count them, whatever ended
// the frame's mask.
TEST_F(PacketSourceTest, LossesBeforeAFrameNobodyReceivesStillReachSourceAndEverySink) {
    struct Case {
        const char* what;
        bool collecting;
        bool linkProtocol;
    };
    // Three ways to end up with an empty mask: classification clears it, nothing collects, or
    // there is no link protocol to classify with.
    for (const Case& c :
         {Case{"classified out", true, true}, Case{"nothing collecting", false, true},
          Case{"no link protocol", true, false}}) {
        SCOPED_TRACE(c.what);
        CountingLink::Reset();
        auto first = MakeSink(c.collecting);
        auto second = MakeSink(c.collecting);
        RecordingView view;
        CPacketSource source(device, registry, 0.5);
        // Index 4 gives mask 0x10.
        ASSERT_TRUE(source.SetSourceIndex(4));
        source.SetView(&view);
        if (c.linkProtocol) source.SetLinkProtocol(&CountingLink::Descriptor());
        // The classification keeps no bit at all.
        CountingLink::narrow = 0;
        Subscribe(source, *first);
        Subscribe(source, *second);

        std::vector<uint8_t> record = MakeRecord(2'000'000, 5);
        DispatchRecord(source, record);

        EXPECT_EQ(source.LostTotal(), 5u);
        EXPECT_EQ(source.LostSinceStart(), 5u);
        EXPECT_EQ(view.changed, 0x10u);
        for (RecordingSink* sink : {first.get(), second.get()}) {
            EXPECT_TRUE(sink->received.empty());
            EXPECT_EQ(sink->LostCount(4), 5u);
            EXPECT_EQ(sink->ChangedSources(), 0x10u);
        }
        // Delivered to nobody, so the timestamp stays in ticks.
        EXPECT_EQ(ReadRecordHeader(record.data()).timestamp, 2'000'000u);
    }
}

TEST_F(PacketSourceTest, AdapterWithoutLinkProtocolKeepsAMaskOfZero) {
    // With no link protocol for "?", binding returns null after one lookup by the medium name.
    device.Info().mediumName = "?";
    auto sink = MakeSink(true);
    CPacketSource source(device, registry, 0.5);
    EXPECT_EQ(source.BindLinkProtocol(finder), nullptr);
    EXPECT_EQ(finder.asked, std::vector<std::string>{"?"});
    Subscribe(source, *sink);

    std::vector<uint8_t> record = MakeRecord(10, 2);
    DispatchRecord(source, record);

    EXPECT_TRUE(sink->received.empty());
    uint8_t stored[kPacketRecordHeaderBytes + 4] = {};
    // Without a link protocol no loaded packet is made either.
    EXPECT_EQ(source.CreateLoadedPacket(stored, sizeof stored, 0x80000000), nullptr);
}

TEST(TicksToMicroseconds, MultipliesByTheScaleAndTruncatesTowardZero) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    // Each case gives ticks, scale, and the expected result, truncated toward zero.
    const struct {
        int64_t ticks;
        double scale;
        int64_t micros;
    } cases[] = {
        {2'000'000, 0.5, 1'000'000},
        {79, 0.1, 7},    // 7.9
        {-79, 0.1, -7},  // toward zero, not down
        {1'234'567'891, 0.001, 1'234'567},
        // Today's wall-clock nanoseconds at the calibrated scale, exactly (a
        // double product gives ...290 here).
        {1'765'790'463'720'289'999, 0.001, 1'765'790'463'720'289},
        {-1'765'790'463'720'289'999, 0.001, -1'765'790'463'720'289},
        {kMax, 1.0, kMax},  // kept inside the range
        {kMax, 4.0, kMax},
        {kMin, 2.0, kMin},
        {5, std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& c : cases) {
        // The message names both inputs of a failing case.
        EXPECT_EQ(TicksToMicroseconds(c.ticks, c.scale), c.micros) << c.ticks << " x " << c.scale;
    }
}

TEST_F(PacketSourceTest, SourceIndexAboveThirtyOneIsRefused) {
    CPacketSource source(device, registry, 1.0);
    // Index 31 is the highest that fits the 32-bit mask, giving bit 31.
    ASSERT_TRUE(source.SetSourceIndex(31));
    EXPECT_EQ(device.Info().sourceMask, 0x80000000u);
    // A refused index leaves both the index and the mask as they were.
    EXPECT_FALSE(source.SetSourceIndex(32));
    EXPECT_EQ(device.Info().sourceIndex, 31u);
    EXPECT_EQ(device.Info().sourceMask, 0x80000000u);
    ASSERT_TRUE(source.SetSourceIndex(2));  // the mask follows the index, not the old mask
    EXPECT_EQ(device.Info().sourceMask, 0x4u);

    RecordingSink sink(1);
    // Index 32 has no counter and no bit, so it changes neither.
    sink.AddLost(32, 7);  // no counter, no bit
    EXPECT_EQ(sink.ChangedSources(), 0u);
    EXPECT_EQ(sink.LostCount(32), 0u);
}

TEST_F(PacketSourceTest, ReceptionRunsWhileSinksAreSubscribed) {
    auto a = MakeSink(true);
    auto b = MakeSink(true);
    RecordingView view;
    CPacketSource source(device, registry, 1.0);
    // Index 1 gives mask 0x2, named in every reception message.
    ASSERT_TRUE(source.SetSourceIndex(1));
    source.SetView(&view);
    source.SetLinkProtocol(&CountingLink::Descriptor());
    Subscribe(source, *a);
    std::vector<uint8_t> record = MakeRecord(1, 4);
    DispatchRecord(source, record);
    ASSERT_EQ(source.LostSinceStart(), 4u);
    // A second sink does not restart reception, and unsubscribing `a` still leaves `b`. Reception
    // stops only after `b` goes.
    Subscribe(source, *b);
    ASSERT_TRUE(source.Unsubscribe(a.get()));
    ASSERT_TRUE(source.Unsubscribe(b.get()));
    Subscribe(source, *a);  // reception starts again: losses since start begin at 0

    // Each start writes the same nonzero filter to the device, and the stop writes 0.
    EXPECT_EQ(shared.filters, (std::vector<uint32_t>{0x20, 0, 0x20}));
    std::lock_guard guard(view.mutex);
    EXPECT_EQ(view.messages,
              (std::vector<std::pair<uint32_t, uint32_t>>{{kMsgSourceReceptionStarted, 0x2},
                                                          {kMsgSourceReceptionStopped, 0x2},
                                                          {kMsgSourceReceptionStarted, 0x2}}));
    EXPECT_EQ(source.LostSinceStart(), 0u);
    // The total keeps the 4 losses from before the restart.
    EXPECT_EQ(source.LostTotal(), 4u);
}

TEST_F(PacketSourceTest, CaptureThreadDeliversFramesInReadOrder) {
    auto sink = MakeSink(true);
    CPacketSource source(device, registry, 0.5);
    Subscribe(source, *sink);
    {
        std::lock_guard guard(shared.mutex);
        for (int i = 0; i < 3; ++i) {
            // Record i has timestamp 100·(i+1) ticks, i losses, and 20 + i bytes filled with i.
            shared.records.push_back(MakeRecord(100 * (i + 1), i, 20 + i, static_cast<uint8_t>(i)));
        }
        shared.records.push_back({});  // a read with 0 bytes ends capture
    }
    // The thread binds the link protocol through the finder before reading.
    ASSERT_TRUE(source.StartCaptureThread(finder));
    EXPECT_FALSE(source.StartCaptureThread(finder));  // one thread per source
    ASSERT_TRUE(source.WaitForCaptureEnd(kLongWait));

    EXPECT_EQ(source.LinkProtocol(), &CountingLink::Descriptor());
    ASSERT_EQ(sink->received.size(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        const Received& got = sink->received[i];
        // At 0.5 per tick, 100, 200 and 300 ticks become 50, 100 and 150.
        EXPECT_EQ(got.timestamp, 50u * (i + 1));
        EXPECT_EQ(got.lostCount, i);
        EXPECT_EQ(got.frame, std::vector<uint8_t>(20 + i, static_cast<uint8_t>(i)));
    }
    EXPECT_EQ(CountingLink::calls, 3);
    // The losses of the three records add up to 0 + 1 + 2 = 3.
    EXPECT_EQ(source.LostTotal(), 0u + 1 + 2);
}

// An adapter that falls quiet after losing frames: no record carries the
// losses, a read that finds no frame asks for them, and the source and its
// sinks count them all the same.
TEST_F(PacketSourceTest, LossesOfAQuietAdapterAreCountedWithoutAFrame) {
    auto sink = MakeSink(true);
    CPacketSource source(device, registry, 0.5);
    // Index 2, so the sink counts under LostCount(2).
    ASSERT_TRUE(source.SetSourceIndex(2));
    Subscribe(source, *sink);
    {
        std::lock_guard guard(shared.mutex);
        shared.records.push_back(MakeRecord(100, 3));
        // A read that times out finds no frame, and the source then asks the device for the 7
        // pending losses.
        shared.statuses.push_back(platform::CaptureStatus::kTimedOut);
        shared.pendingLost = 7;
    }
    ASSERT_TRUE(source.StartCaptureThread(finder));
    // The 3 losses come from the record and the 7 from the timed-out read.
    WaitUntil([&] { return source.LostTotal() == 3u + 7u; });
    EXPECT_EQ(source.LostTotal(), 3u + 7u);
    EXPECT_EQ(sink->LostCount(2), 3u + 7u);
    {
        std::lock_guard guard(shared.mutex);
        EXPECT_EQ(shared.pendingLost, 0u) << "taken once";
        // Queued and notified under the device's mutex, so the waiting read wakes and ends the
        // thread.
        shared.records.push_back({});  // ends capture
        shared.changed.notify_all();
    }
    ASSERT_TRUE(source.WaitForCaptureEnd(kLongWait));
    EXPECT_EQ(sink->received.size(), 1u);
}

TEST_F(PacketSourceTest, AnEndingReadMakesTheThreadCloseItsSource) {
    struct Case {
        const char* what;
        std::optional<CaptureStatus> status;  // none: a read of 0 bytes
        SourceCondition condition;
    };
    // Each ending read maps to a condition. Only a read of 0 bytes and kEndOfData count as a plain
    // end.
    for (const Case& c : {Case{"0 bytes", std::nullopt, SourceCondition::kEnded},
                          Case{"end of data", CaptureStatus::kEndOfData, SourceCondition::kEnded},
                          Case{"failure", CaptureStatus::kFailed, SourceCondition::kFailed},
                          Case{"removal", CaptureStatus::kRemoved, SourceCondition::kRemoved}}) {
        SCOPED_TRACE(c.what);
        // Each case gets a device and state of its own, so one case's ending read never reaches
        // another.
        QueuedDeviceHandle::Shared state;
        CDevice dev(std::make_unique<QueuedDeviceHandle>(state));
        dev.Info().bufferSize = 1530;
        dev.Info().mediumName = "Ethernet";
        {
            std::lock_guard guard(state.mutex);
            if (c.status) {
                state.statuses.push_back(*c.status);
            } else {
                state.records.push_back({});
            }
        }
        CPacketSource source(dev, registry, 1.0);
        ASSERT_TRUE(source.IsOpen());
        ASSERT_TRUE(source.StartCaptureThread(finder));
        ASSERT_TRUE(source.WaitForCaptureEnd(kLongWait));
        EXPECT_FALSE(source.IsOpen());
        EXPECT_TRUE(source.HasEnded()) << "it ended by itself";
        EXPECT_EQ(source.Condition(), c.condition);
        EXPECT_EQ(source.WasLost(), c.condition != SourceCondition::kEnded)
            << "only the end of the frames is no loss";
        EXPECT_FALSE(dev.IsOpen());
        std::lock_guard guard(state.mutex);
        // Ending by itself still cancels and destroys the device handle, after exactly one read.
        EXPECT_TRUE(state.destroyed);
        EXPECT_TRUE(state.cancelled);
        EXPECT_EQ(state.reads, 1);
    }
}

TEST_F(PacketSourceTest, CloseEndsABlockedThreadAndClosingTwiceIsHarmless) {
    CPacketSource source(device, registry, 1.0);
    ASSERT_TRUE(source.StartCaptureThread(finder));
    // No record is queued, so the thread blocks in its first read.
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard guard(shared.mutex);
        return shared.reads == 1;
    })) << "the thread waits inside its read";
    EXPECT_TRUE(source.Close());
    // Close has already waited for the thread, so a zero timeout is enough.
    EXPECT_TRUE(source.WaitForCaptureEnd(0ms));
    EXPECT_FALSE(source.IsOpen());
    EXPECT_FALSE(source.HasEnded()) << "closed, not ended";
    EXPECT_FALSE(device.IsOpen());
    EXPECT_TRUE(shared.cancelled);
    // A second Close on a closed source still returns true.
    EXPECT_TRUE(source.Close());
    EXPECT_FALSE(source.StartCaptureThread(finder));  // a closed source reads no more
}

// A device whose read ignores the cancel until the test lets it end, so the
// capture thread outlasts the 10 s that Close waits for it.
class StubbornDeviceHandle : public platform::CaptureDeviceHandle {
  public:
    struct State {
        std::atomic<bool> reading{false};
        std::atomic<bool> released{false};
        std::atomic<bool> readEnded{false};
    };
    explicit StubbornDeviceHandle(State& state) : state_(state) {}

    // Answers the idle-time query with a fixed value in bytes 4 to 7, and reports every control as
    // fully done.
    platform::CaptureResult Control(uint32_t code, std::span<uint8_t> buffer) override {
        if (code == platform::kIoctlIdleTime) {
            const uint32_t idle = 0xFFFFFFFE;
            std::memcpy(&buffer[4], &idle, 4);
        }
        return {CaptureStatus::kOk, static_cast<uint32_t>(buffer.size())};
    }
    // Blocks until the test sets `released`, whatever cancel the source sends, and then reports
    // the read cancelled with 0 bytes.
    platform::CaptureResult Read(std::span<uint8_t>, int) override {
        state_.reading = true;
        while (!state_.released) std::this_thread::sleep_for(10ms);
        state_.readEnded = true;
        return {CaptureStatus::kCancelled, 0};
    }
    std::string ErrorText() const override { return {}; }

  private:
    State& state_;
};

// A capture thread that does not end in time is reported, but the source (and
// so the device it reads) goes only once the thread has ended.
TEST(PacketSourceLifetime, TheSourceOutlivesACaptureThreadThatEndsLate) {
    StubbornDeviceHandle::State state;
    CDevice device{std::make_unique<StubbornDeviceHandle>(state)};
    device.Info().mediumName = "Ethernet";
    device.Info().bufferSize = 1530;
    CFilterBitRegistry registry;
    TestFinder finder;
    auto source = std::make_unique<CPacketSource>(device, registry, 1.0);
    ASSERT_TRUE(source->StartCaptureThread(finder));
    ASSERT_TRUE(WaitUntil([&] { return state.reading.load(); }));
    // The read ends once the source has given up waiting for the thread.
    const uint64_t abandoned = platform::AbandonedThreadCount();
    // Releases the read only once the source has counted the thread as abandoned, so the timeout
    // is sure to pass first.
    std::thread release([&state, abandoned] {
        WaitUntil([&] { return platform::AbandonedThreadCount() > abandoned; }, 60s);
        state.released = true;
    });
    testing::internal::CaptureStderr();
    // Blocks until the late thread has ended, and warns on stderr that it did not end within the
    // 10000 ms that Close waits.
    source.reset();
    const std::string said = testing::internal::GetCapturedStderr();
    // Checked right after reset returns: the read must already be over.
    EXPECT_TRUE(state.readEnded) << "the source went while its thread still read";
    EXPECT_NE(said.find("did not end within 10000 ms"), std::string::npos) << said;
    release.join();
}

TEST_F(PacketSourceTest, SourceOverAClosedDeviceIsNotOpenAndCloseDoesNothing) {
    // A device without a handle gives a source that is not open and cannot start a thread.
    CDevice closed(nullptr);
    CPacketSource source(closed, registry, 1.0);
    EXPECT_FALSE(source.IsOpen());
    EXPECT_FALSE(source.StartCaptureThread(finder));
    EXPECT_TRUE(source.Close());
}

// The whole road over a real capture file: replay back end, device, source,
// capture thread, dispatch, sink.
TEST(PacketSourceReplay, EveryFrameOfAFileReachesTheSinkInOrder) {
    ASSERT_TRUE(SharedCapturesPresent());
    const std::string path = SharedCapture("dns_tcp.pcap");
    std::string error;
    std::shared_ptr<const platform::ReplayFile> file = platform::ReplayFile::Load(path, &error);
    ASSERT_NE(file, nullptr) << error;
    ASSERT_GT(file->FrameCount(), 1u);

    CountingLink::Reset();
    platform::CaptureOptions options;
    options.replayFiles = {path};
    CDriverNT driver(options);
    // The driver replays the listed file as its adapter.
    ASSERT_TRUE(driver.Open()) << driver.StatusText();
    CDevice device(driver.OpenDevice(0, &error));
    ASSERT_TRUE(device.IsOpen()) << error;
    ASSERT_TRUE(device.QueryAdapter(nullptr));
    CFilterBitRegistry registry;
    RecordingSink sink(registry.AllocateSinkBit());
    registry.ActivateBits(sink.FilterBit());
    TestFinder finder;
    CTimeReference time;
    time.Calibrate();
    // The calibrated scale converts replayed ticks into microseconds.
    CPacketSource source(device, registry, time.Scale());
    ASSERT_TRUE(source.StartCaptureThread(finder));
    ASSERT_TRUE(source.Subscribe(&sink));  // reception starts: the file is replayed
    ASSERT_TRUE(source.WaitForCaptureEnd(kLongWait));
    EXPECT_FALSE(source.IsOpen());
    EXPECT_TRUE(source.Unsubscribe(&sink));

    // Every frame reached the sink, byte for byte and in file order.
    ASSERT_EQ(sink.received.size(), file->FrameCount());
    for (size_t i = 0; i < file->FrameCount(); ++i) {
        const platform::ReplayFile::Frame& frame = file->FrameAt(i);
        const uint8_t* bytes = file->Bytes(frame);
        EXPECT_EQ(sink.received[i].frame, std::vector<uint8_t>(bytes, bytes + frame.length));
        if (i > 0) {
            EXPECT_GE(sink.received[i].timestamp, sink.received[i - 1].timestamp);
        }
    }
    // Each frame was classified exactly once.
    EXPECT_EQ(CountingLink::calls, static_cast<int>(file->FrameCount()));
}

// Without a sink the replayed adapter delivers nothing and the capture thread
// waits in its read; closing wakes it and the driver reports itself idle for
// good, so Close does not wait out the drain period.
TEST(PacketSourceReplay, CloseEndsAThreadThatWaitsForReception) {
    ASSERT_TRUE(SharedCapturesPresent());
    platform::CaptureOptions options;
    options.replayFiles = {SharedCapture("dns_udp.pcap")};
    CDriverNT driver(options);
    ASSERT_TRUE(driver.Open()) << driver.StatusText();
    std::string error;
    CDevice device(driver.OpenDevice(0, &error));
    ASSERT_TRUE(device.QueryAdapter(nullptr)) << error;
    CFilterBitRegistry registry;
    TestFinder finder;
    CPacketSource source(device, registry, 1.0);
    // No sink is subscribed, so reception never starts and the thread waits in its read.
    ASSERT_TRUE(source.StartCaptureThread(finder));

    EXPECT_TRUE(source.Close());
    EXPECT_TRUE(source.WaitForCaptureEnd(0ms));
    EXPECT_FALSE(device.IsOpen());
    EXPECT_TRUE(source.Close());
}

// A device whose link question waits until the test lets it answer.
class SlowLinkHandle : public QueuedDeviceHandle {
  public:
    struct Gate {
        std::atomic<bool> asking{false};
        std::atomic<bool> answered{false};
        std::atomic<bool> released{false};
    };
    SlowLinkHandle(Shared& shared, Gate& gate) : QueuedDeviceHandle(shared), gate_(gate) {}

    // Only the media-connect-status query, with its OID in bytes 4 to 7, is held back. Every other
    // control goes to the queued handle.
    platform::CaptureResult Control(uint32_t code, std::span<uint8_t> buffer) override {
        uint32_t oid = 0;
        if (buffer.size() >= 8) std::memcpy(&oid, &buffer[4], 4);
        if (code != platform::kIoctlQueryOid || oid != platform::kOidGenMediaConnectStatus) {
            return QueuedDeviceHandle::Control(code, buffer);
        }
        gate_.asking = true;
        while (!gate_.released) std::this_thread::sleep_for(1ms);
        const uint32_t connected = platform::kMediaStateConnected;
        // The answer goes into bytes 12 to 15 once the test releases the gate.
        std::memcpy(&buffer[12], &connected, 4);
        gate_.answered = true;
        return {CaptureStatus::kOk, static_cast<uint32_t>(buffer.size())};
    }

  private:
    Gate& gate_;
};

// The watch asks without the source's device lock: a link answer that does
// not come holds up neither the start and stop of reception nor the close of
// the source; the adapter's handle stays while it is asked, and the watch's
// Stop waits for the question, so the source may go right after it.
TEST(AdapterWatch, ASlowLinkAnswerHoldsUpNothingAndStopWaitsForIt) {
    QueuedDeviceHandle::Shared shared;
    SlowLinkHandle::Gate gate;
    auto device = std::make_unique<CDevice>(std::make_unique<SlowLinkHandle>(shared, gate));
    device->Info().mediumName = "Ethernet";
    device->Info().bufferSize = 1530;
    CFilterBitRegistry registry;
    TestFinder finder;
    auto source = std::make_unique<CPacketSource>(*device, registry, 1.0);
    ASSERT_TRUE(source->StartCaptureThread(finder));
    // The watch asks the adapter's link state on a thread of its own.
    CAdapterWatch watch({source.get()});
    ASSERT_TRUE(watch.Start());
    ASSERT_TRUE(WaitUntil([&] { return gate.asking.load(); }));

    // Reception starts and stops, and the source closes, while the link question is still
    // unanswered.
    auto work = std::async(std::launch::async, [&] {
        source->OnFirstSink();
        source->OnLastSink();
        return source->Close();
    });
    ASSERT_EQ(work.wait_for(kLongWait), std::future_status::ready);
    EXPECT_TRUE(work.get());
    EXPECT_FALSE(gate.answered) << "all of it while the question waited";
    {
        std::lock_guard guard(shared.mutex);
        // The start and the stop each wrote a filter to the device, so at least two were recorded.
        EXPECT_GE(shared.filters.size(), 2u);
        EXPECT_FALSE(shared.destroyed) << "the handle stays while it is asked";
    }

    auto stopped = std::async(std::launch::async, [&] { watch.Stop(); });
    // Stop must wait for the pending question, so after 100 ms it has not returned yet.
    EXPECT_EQ(stopped.wait_for(100ms), std::future_status::timeout)
        << "Stop came back while the question was still asked";
    gate.released = true;
    ASSERT_EQ(stopped.wait_for(kLongWait), std::future_status::ready);
    EXPECT_TRUE(gate.answered);
    {
        std::lock_guard guard(shared.mutex);
        // The watch held the handle last, and let it go once the question was answered.
        EXPECT_TRUE(shared.destroyed) << "the last holder of the handle let it go";
    }
    // The source refers to the device, so it goes first.
    source.reset();
    device.reset();
}

}  // namespace
