/*
 * Exercises ring-buffered packet sinks between a CPacketSource and a document. The sinks keep
 * frames, carry the losses they missed into the next stored record, refuse records larger than
 * their ring, and drop records oldest first when the ring is cleared or destroyed. Further tests
 * follow the "psources" settings when attaching, subscribing and detaching, and check the note on
 * sources that deliver nothing. They also check how sink types allocate filter bits and size their
 * buffers, and the 32-slot sink array. The Document struct collects what the packet and drop
 * callbacks report, and the fixture dispatches synthetic records through a queued device. The last
 * test runs shared capture files through the real capture road.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "addressdb/filter_bit_registry.h"
#include "capture/device.h"
#include "capture/driver_nt.h"
#include "capture/packet_sink_array.h"
#include "capture/packet_sink_type.h"
#include "capture/packet_source.h"
#include "capture/ring_buffer_iterator.h"
#include "capture/ring_buffered_sink.h"
#include "foundation/values/time_reference.h"
#include "hub_test_support.h"
#include "packet_source_test_support.h"
#include "platform/capture/replay_file.h"
#include "replayed_device_road.h"
#include "resources/string_table.h"
#include "tests/shared_captures.h"

using namespace sourcetest;
using namespace std::chrono_literals;

namespace {

// The document side of a sink: what its two callbacks saw.
struct Document {
    // A snapshot of one kept packet, taken inside the packet callback.
    struct Kept {
        uint8_t* record;
        uint32_t lostCount;
        uint32_t storedLost;  // as the stored record's header says
        uint32_t filterMask;
    };
    std::vector<Kept> kept;
    std::vector<uint8_t*> dropped;

    // The callbacks are static and get the document back through the owner pointer, so the owner
    // must outlive the sink or be reset to null first.
    void Attach(CPacketSink& sink) {
        sink.SetOwner(this);
        sink.SetPacketCallback(&Document::OnPacket);
        sink.SetDropCallback(&Document::OnDrop);
    }
    // Reads the lost count both from the packet and from the stored record's header, so the tests
    // can check that the header was rewritten too.
    static void OnPacket(void* owner, CPacket* packet) {
        static_cast<Document*>(owner)->kept.push_back({packet->Record(), packet->lostCount,
                                                       ReadRecordHeader(packet->Record()).lostCount,
                                                       packet->filterMask});
    }
    // For a ring sink `item` is the stored record, and it is compared with the kept records'
    // pointers to check the drop order.
    static void OnDrop(void* owner, void* item, CPacketDecodeInfo* info) {
        EXPECT_NE(info, nullptr);
        static_cast<Document*>(owner)->dropped.push_back(static_cast<uint8_t*>(item));
    }
};

class PacketSinkTest : public ::testing::Test {
  protected:
    // Adapter number 3 and this MAC text form the settings key "03: 00A0C9123456" that the attach
    // and note tests mark as active.
    PacketSinkTest() {
        CountingLink::Reset();
        CLanDeviceInfo& info = device.Info();
        info.mediumName = "Ethernet";
        info.largestFrame = 1514;
        info.bufferSize = 1530;
        info.adapterNumber = 3;
        info.currentMacText = "00A0C9123456";
        // The tests set CountingLink::narrow to choose which sink bits a frame's classification
        // keeps, and CountingLink::calls counts the classifications.
        source.SetLinkProtocol(&CountingLink::Descriptor());
    }

    // A ring-buffered sink with a collecting sink bit, subscribed to the source
    // unless told not to.
    std::unique_ptr<CRingBufferedSink> MakeSink(uint32_t ringBytes, bool subscribe = true) {
        auto sink = std::make_unique<CRingBufferedSink>();
        // Fails the test if no sink bit is left or the ring cannot be made.
        EXPECT_TRUE(CollectInRing(*sink, registry, ringBytes));
        if (subscribe) {
            EXPECT_TRUE(source.Subscribe(sink.get()));
            // A subscription takes effect on the hub thread. Flushing the hub here means the next
            // Dispatch already reaches the sink.
            hubtest::FlushHub(source);
        }
        return sink;
    }

    void Dispatch(uint32_t lost, size_t frameBytes = 60) {
        // The first argument is the record's timestamp in ticks, and `lost` is the loss count
        // stored in its header.
        std::vector<uint8_t> record = MakeRecord(1000, lost, frameBytes);
        CPacket* packet = device.Info().CreatePacket(record.data(),
                                                     static_cast<uint32_t>(record.size()), nullptr);
        ASSERT_NE(packet, nullptr);
        source.Dispatch(packet);
    }

    QueuedDeviceHandle::Shared shared;
    CDevice device{std::make_unique<QueuedDeviceHandle>(shared)};
    CFilterBitRegistry registry;
    // A scale of 1.0 leaves timestamps equal to the ticks.
    CPacketSource source{device, registry, 1.0};
};

TEST_F(PacketSinkTest, StoredRecordsCarryTheLossesThisSinkMissed) {
    // Losses are counted per source index, so they show up as LostCount(2).
    ASSERT_TRUE(source.SetSourceIndex(2));
    Document document;
    auto sink = MakeSink(1 << 20);
    auto other = MakeSink(1 << 20);
    document.Attach(*sink);

    // Three frames lost before a packet that only the other sink keeps.
    CountingLink::narrow = other->FilterBit();
    // The sink stores nothing, but it still counts the 3 frames lost before this packet.
    Dispatch(3);
    EXPECT_TRUE(document.kept.empty());
    EXPECT_EQ(sink->LostCount(2), 3u);

    CountingLink::narrow = 0xFFFFFFFF;
    // This first kept packet carries the 3 losses the sink saw earlier. The second carries none,
    // because those losses went out with the first.
    Dispatch(0);
    Dispatch(0);
    ASSERT_EQ(document.kept.size(), 2u);
    EXPECT_EQ(document.kept[0].lostCount, 3u);
    EXPECT_EQ(document.kept[0].storedLost, 3u) << "the stored header is rewritten";
    EXPECT_EQ(document.kept[0].filterMask & sink->FilterBit(), sink->FilterBit());
    EXPECT_EQ(document.kept[1].lostCount, 0u);
    // Once the losses have been delivered with a kept record, no source is left marked as changed.
    EXPECT_EQ(sink->ChangedSources(), 0u);
    // The first kept record is the oldest in the ring.
    EXPECT_EQ(sink->GetFirstRecord(), document.kept[0].record);
    EXPECT_TRUE(source.Unsubscribe(sink.get()));
    EXPECT_TRUE(source.Unsubscribe(other.get()));
}

TEST_F(PacketSinkTest, LossesBeforeAFrameEverySinkFiltersOutReachTheNextKeptRecords) {
    ASSERT_TRUE(source.SetSourceIndex(2));
    Document first;
    Document second;
    auto sink = MakeSink(1 << 20);
    auto other = MakeSink(1 << 20);
    first.Attach(*sink);
    second.Attach(*other);

    // Four frames are lost before a frame with an empty mask. The next frame brings 1 more, so
    // each sink's kept record carries 4 + 1 = 5.
    CountingLink::narrow = 0;  // nobody keeps it
    Dispatch(4);
    CountingLink::narrow = 0xFFFFFFFF;
    Dispatch(1);
    for (const Document* document : {&first, &second}) {
        ASSERT_EQ(document->kept.size(), 1u);
        EXPECT_EQ(document->kept[0].lostCount, 5u);
        EXPECT_EQ(document->kept[0].storedLost, 5u);
    }
    // The source counts all five as well, even though the first frame went to nobody.
    EXPECT_EQ(source.LostTotal(), 5u);
    EXPECT_TRUE(source.Unsubscribe(sink.get()));
    EXPECT_TRUE(source.Unsubscribe(other.get()));
}

TEST_F(PacketSinkTest, ARecordLargerThanTheRingIsCountedAsLost) {
    Document document;
    auto sink = MakeSink(4096);
    document.Attach(*sink);
    // A 5000-byte frame cannot fit a 4096-byte ring. It is neither kept nor dropped, only counted
    // as refused.
    Dispatch(0, 5000);
    EXPECT_TRUE(document.kept.empty());
    EXPECT_TRUE(document.dropped.empty());
    EXPECT_EQ(sink->RefusedRecords(), 1u);
    Dispatch(0);
    ASSERT_EQ(document.kept.size(), 1u);
    // The refused record counts as one loss, carried by the next record the sink keeps.
    EXPECT_EQ(document.kept[0].lostCount, 1u);
    EXPECT_TRUE(source.Unsubscribe(sink.get()));
}

TEST_F(PacketSinkTest, ClearAndDestructionDropEveryRecordAndReleaseItsDecodeRecord) {
    Document document;
    auto sink = MakeSink(4096);
    document.Attach(*sink);
    for (int i = 0; i < 3; ++i) Dispatch(0);
    // Unsubscribing first means no new record can land in the ring while the test inspects and
    // clears it.
    ASSERT_TRUE(source.Unsubscribe(sink.get()));

    std::unique_ptr<CCookieIterator> cookies(sink->CreateCookieIterator());
    CPacketDecodeInfo* first = cookies->Next();
    ASSERT_NE(first, nullptr);
    // Holding a second reference to the first record's decode info shows that clearing gives back
    // only the ring's reference.
    first->AddRef();
    EXPECT_EQ(first->RefCount(), 2);
    int percent = -1;
    EXPECT_TRUE(sink->GetFillPercent(&percent));
    // The fill percent is three slots for 76-byte records, times 101, divided by the ring's 4096
    // bytes, in integer arithmetic.
    EXPECT_EQ(percent, 3 * sink->Ring().SlotSize(76) * 101 / 4096);
    // A second query with nothing changed since the last report returns false.
    EXPECT_FALSE(sink->GetFillPercent(&percent)) << "reported once";

    sink->ClearBuffer();
    EXPECT_EQ(document.dropped.size(), 3u);
    // Clearing drops records oldest first, so the first drop is the first record kept.
    EXPECT_EQ(document.dropped[0], document.kept[0].record);
    EXPECT_EQ(first->RefCount(), 1);
    first->Release();
    EXPECT_EQ(sink->GetFirstRecord(), nullptr);
    // Clearing counts as a change, so the now-empty ring is reported once more, at 0 percent.
    EXPECT_TRUE(sink->GetFillPercent(&percent));
    EXPECT_EQ(percent, 0);
}

TEST_F(PacketSinkTest, AttachFollowsTheActiveMarksOfTheSettings) {
    auto sink = std::make_unique<CRingBufferedSink>();
    CPacketSourceBase* sources[] = {&source};
    // Without settings no source is chosen, and attaching fails.
    EXPECT_FALSE(sink->AttachToSources(sources, false)) << "no settings";

    omDir settings = omDir::NewMap(7);
    omDir adapters = settings.GetOrCreateSubDir("psources");
    EXPECT_EQ(SinkSourceKey(3, "00A0C9123456"), "03: 00A0C9123456");
    adapters.GetOrCreateSubDir("03: 00A0C9123456").SetInt("active", 0);
    // A mark for an adapter that is not in the list counts for nothing.
    adapters.GetOrCreateSubDir("07: 00A0C9FFFFFF").SetInt("active", 1);  // no such adapter
    sink->SetSettings(settings);
    EXPECT_FALSE(sink->AttachToSources(sources, false)) << "no adapter marked active";
    // An empty source list also attaches nothing.
    EXPECT_FALSE(sink->AttachToSources({}, false));

    adapters.GetSubDir("03: 00A0C9123456").SetInt("active", 1);
    EXPECT_TRUE(sink->AttachToSources(sources, false));
    hubtest::FlushHub(source);
    // Attaching again with `true` must not subscribe the sink a second time, as the node check
    // below shows.
    EXPECT_TRUE(sink->AttachToSources(sources, true)) << "applying touches every listed source";
    hubtest::FlushHub(source);
    {
        // The source's node list is read under the hub lock.
        std::lock_guard guard(CNotificationHub::Lock());
        ASSERT_NE(source.FirstNode(), nullptr);
        EXPECT_EQ(source.FirstNode()->sink, sink.get());
        EXPECT_EQ(source.FirstNode()->next.load(), nullptr) << "subscribed once";
    }
    // These losses and their changed mark must be gone after the detach.
    sink->AddLost(0, 4);
    EXPECT_TRUE(sink->DetachFromSources(sources));
    EXPECT_EQ(sink->ChangedSources(), 0u);
    EXPECT_EQ(sink->LostCount(0), 0u);
    std::lock_guard guard(CNotificationHub::Lock());
    // After the detach no node of the source is active, although a node may still be linked.
    EXPECT_EQ(CNotificationSourceBase::FirstActiveNode(source.FirstNode()), nullptr);
}

// The user hears of a source the settings choose while it is down and once it
// has ended, and only then.
TEST_F(PacketSinkTest, NoteNamesTheChosenSourcesThatDeliverNothing) {
    device.Info().adapterName = "dns.pcap";
    omDir settings = omDir::NewMap(7);
    omDir adapter = settings.GetOrCreateSubDir("psources").GetOrCreateSubDir("03: 00A0C9123456");
    adapter.SetInt("active", 1);
    CRingBufferedSink sink;
    sink.SetSettings(settings);
    CPacketSourceBase* sources[] = {&source};
    // A chosen source that is open and up needs no note.
    EXPECT_EQ(sink.SourcesNotDeliveringNote(sources), "") << "still open";
    // A link that went down: the note says so, and nothing once it is up again.
    for (const bool down : {true, false}) {
        {
            std::lock_guard guard(shared.mutex);
            shared.linkDown = down;
        }
        // WatchAdapter reads the queued device's link state and updates the source's condition
        // from it.
        source.WatchAdapter();
        EXPECT_EQ(sink.SourcesNotDeliveringNote(sources),
                  down ? "Packet source 1 (dns.pcap) went down: it delivers no packets until it "
                         "is up again."
                       : "");
    }
    {
        std::lock_guard guard(shared.mutex);
        shared.statuses.push_back(platform::CaptureStatus::kEndOfData);
    }
    TestFinder finder;
    // The queued kEndOfData status ends the capture thread, and with it the source.
    ASSERT_TRUE(source.StartCaptureThread(finder));
    ASSERT_TRUE(source.WaitForCaptureEnd(20s));
    EXPECT_EQ(sink.SourcesNotDeliveringNote(sources),
              "Packet source 1 (dns.pcap) has ended: it delivers no more packets.");
    // Once the adapter's mark is cleared its ended source is no longer named.
    adapter.SetInt("active", 0);
    EXPECT_EQ(sink.SourcesNotDeliveringNote(sources), "") << "not chosen";
}

// A device whose read says the adapter was removed ends its source as a
// replay's end does, the view hears of it at once, and the note gives the reason.
TEST_F(PacketSinkTest, ARemovedAdapterEndsItsSourceAndTheNoteSaysSo) {
    // Records only condition-changed messages, with the source mask each one names.
    class PostRecorder : public IF_PacketSourceView {
      public:
        void PostSourceMessage(uint32_t message, uint32_t mask) override {
            if (message == kMsgSourceConditionChanged) masks.push_back(mask);
        }
        void MarkSourcesChanged(uint32_t) override {}
        std::vector<uint32_t> masks;  // under the hub lock
    } view;
    device.Info().adapterName = "eth1";
    source.SetView(&view);
    omDir settings = omDir::NewMap(7);
    settings.GetOrCreateSubDir("psources")
        .GetOrCreateSubDir("03: 00A0C9123456")
        .SetInt("active", 1);
    CRingBufferedSink sink;
    sink.SetSettings(settings);
    // The settings choose this source by its adapter key.
    EXPECT_TRUE(sink.ChoosesSource(source));
    {
        std::lock_guard guard(shared.mutex);
        shared.statuses.push_back(platform::CaptureStatus::kRemoved);
    }
    TestFinder finder;
    ASSERT_TRUE(source.StartCaptureThread(finder));
    ASSERT_TRUE(source.WaitForCaptureEnd(20s));
    // The removal is kept as the source's condition, and the source counts as ended and closed.
    EXPECT_EQ(source.Condition(), SourceCondition::kRemoved);
    EXPECT_TRUE(source.HasEnded());
    EXPECT_FALSE(source.IsOpen());
    CPacketSourceBase* sources[] = {&source};
    EXPECT_EQ(sink.SourcesNotDeliveringNote(sources),
              "Packet source 1 (eth1) was removed: it delivers no more packets.");
    // The view's vector is written under the hub lock, so it is read under it too.
    std::lock_guard guard(CNotificationHub::Lock());
    // Exactly one condition-changed message was posted, for mask 1.
    EXPECT_EQ(view.masks, std::vector<uint32_t>{1u});
    // The view is a local of this test while the source belongs to the fixture, so the view is
    // unset before it goes.
    source.SetView(nullptr);
}

// Attach posts the subscription; a detach before the hub thread makes it must
// keep the sink out, since its owner deletes it at once and packets go on.
TEST_F(PacketSinkTest, DetachRightAfterAttachKeepsADeletedSinkOutOfTheDispatch) {
    Document document;
    CPacketSourceBase* sources[] = {&source};
    {
        // While the hold lasts, the hub thread runs none of the posted work, so the attach and the
        // detach are both still pending.
        hubtest::HubHold hold;
        ASSERT_TRUE(hold.Held());
        auto sink = MakeSink(4096, false);
        document.Attach(*sink);
        omDir settings = omDir::NewMap(7);
        settings.GetOrCreateSubDir("psources")
            .GetOrCreateSubDir("03: 00A0C9123456")
            .SetInt("active", 1);
        sink->SetSettings(settings);
        ASSERT_TRUE(sink->AttachToSources(sources, false));
        // The sink is deleted at the end of this block. The pending subscription must never reach
        // it.
        EXPECT_TRUE(sink->DetachFromSources(sources));
    }
    hubtest::FlushHub(source);
    // If the stale subscription had been made, this dispatch would call into the deleted sink.
    Dispatch(0);
    EXPECT_TRUE(document.kept.empty());
    std::lock_guard guard(CNotificationHub::Lock());
    EXPECT_EQ(source.FirstNode(), nullptr);
}

// Takes ownership at RemoveSink and deletes the sink, as the list a closed sink reports to is
// expected to.
class RecordingList : public IF_PacketSinkList {
  public:
    void RemoveSink(CPacketSink* sink) override {
        removed.push_back(sink);
        delete sink;
    }
    std::vector<CPacketSink*> removed;
};

TEST(PacketSinkType, CreationTakesABitAndMakesTheBufferTheSettingsAsk) {
    CFilterBitRegistry registry;
    const PacketSinkEngines engines{&registry, nullptr};
    CPacketSinkTypeList types;
    // The type list holds the ring-buffer type alone, at index 0. The memory-buffer type is
    // reached only through MemoryBufferSinkType.
    const CPacketSinkType* ring = types.FindSinkType(kSinkTypeRingBufferName);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->Name(), "Packet List (Ring Buffer)");
    EXPECT_EQ(types.At(0), ring);
    EXPECT_EQ(types.At(1), nullptr);
    EXPECT_EQ(types.FindSinkType(kSinkTypeMemoryBufferName), nullptr);
    EXPECT_EQ(MemoryBufferSinkType().Name(), "Memory Buffer");

    struct Case {
        const char* name;
        // Megabytes under "bsz". A missing, zero or negative value falls back to 4 MB.
        std::optional<int32_t> megabytes;  // "bsz"; nullopt: not set
        uint32_t capacity;                 // 0: refused with 3007
    };
    // 4096 MB is 2^32 bytes, one more than a uint32_t holds, so that value and anything larger is
    // refused.
    for (const Case& c : {Case{"missing", std::nullopt, 4u << 20}, Case{"zero", 0, 4u << 20},
                          Case{"negative", -3, 4u << 20}, Case{"one", 1, 1u << 20},
                          Case{"beyond 32 bits", 4096, 0}, Case{"far beyond", 9999, 0}}) {
        omDir settings = omDir::NewMap(7);
        if (c.megabytes) settings.GetOrCreateSubDir("psources").SetInt("bsz", *c.megabytes);
        // Preset to a value that is neither 0 nor an error, so the test sees the call overwrite it
        // on both paths.
        uint32_t message = 99;
        std::unique_ptr<CPacketSink> sink(
            CreateSinkWithSettings(*ring, settings, engines, &message));
        if (c.capacity == 0) {
            EXPECT_EQ(sink, nullptr) << c.name;
            EXPECT_EQ(message, kMsgBufferNotCreated) << c.name;
            // A refused sink must not keep the filter bit it took.
            EXPECT_EQ(registry.SinkBits(), 0u) << c.name << ": the bit is given back";
            continue;
        }
        ASSERT_NE(sink, nullptr) << c.name;
        EXPECT_EQ(message, 0u);
        EXPECT_NE(sink->FilterBit(), 0u);
        // The new sink holds the only allocated bit.
        EXPECT_EQ(registry.SinkBits(), sink->FilterBit());
        EXPECT_EQ(static_cast<CRingBufferedSink&>(*sink).Ring().Capacity(), c.capacity) << c.name;
    }
    // Each loop pass destroys its sink through the unique_ptr.
    EXPECT_EQ(registry.SinkBits(), 0u) << "deleted sinks give their bits back";

    // A file-buffered sink needs no bit.
    uint32_t message = 0;
    std::unique_ptr<CPacketSink> memory(
        CreateSinkWithSettings(MemoryBufferSinkType(), omDir(), engines, &message));
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory->FilterBit(), 0u);
}

TEST(PacketSinkType, WithoutAFreeBitNoSinkIsMade) {
    CFilterBitRegistry registry;
    // Takes bits until AllocateSinkBit returns 0, which means none are left.
    while (registry.AllocateSinkBit() != 0) {
    }
    CPacketSinkTypeList types;
    uint32_t message = 0;
    // With no free bit the ring type makes no sink and reports kMsgNoFilterBitLeft.
    EXPECT_EQ(types.At(0)->CreateSink({&registry, nullptr}, &message), nullptr);
    EXPECT_EQ(message, kMsgNoFilterBitLeft);
}

TEST(PacketSinkType, CloseGivesTheBitBackAndHasTheListDeleteTheSink) {
    CFilterBitRegistry registry;
    CPacketSinkTypeList types;
    CPacketSink* sink = types.At(0)->CreateSink({&registry, nullptr}, nullptr);
    ASSERT_NE(sink, nullptr);
    Document document;
    document.Attach(*sink);
    RecordingList list;
    // The view is the list the sink reports to on Close, under index 5.
    sink->SetView(&list, 5);
    sink->Close();
    EXPECT_EQ(registry.SinkBits(), 0u);
    // The pointer is only compared here. The list has already deleted the sink.
    EXPECT_EQ(list.removed, std::vector<CPacketSink*>{sink});
}

TEST(PacketSinkArray, AThirtyThirdSinkIsRefusedAndAClosedOneFreesItsIndex) {
    CPacketSinkArray sinks;
    std::vector<std::unique_ptr<CRingBufferedSink>> made;
    // Fills all 32 slots. FindFreeIndex hands them out from 0 upward.
    for (int32_t i = 0; i < 32; ++i) {
        made.push_back(std::make_unique<CRingBufferedSink>());
        const int32_t index = sinks.FindFreeIndex();
        ASSERT_EQ(index, i);
        ASSERT_TRUE(sinks.Set(index, made.back().get()));
    }
    EXPECT_EQ(sinks.FindFreeIndex(), -1);
    // Index 32 lies outside the array, and a taken slot cannot be set again.
    EXPECT_FALSE(sinks.Set(32, made[0].get()));
    EXPECT_FALSE(sinks.Set(5, made[0].get())) << "taken";
    EXPECT_EQ(sinks.Remove(7), made[7].get());
    EXPECT_EQ(sinks.At(7), nullptr);
    // The freed slot 7 is the only free one, so FindFreeIndex returns it.
    EXPECT_EQ(sinks.FindFreeIndex(), 7);
    EXPECT_TRUE(sinks.Set(7, made[7].get()));
}

// The real road over shared captures into a ring far smaller than each
// capture: every delivered record is kept or refused (larger than the ring),
// and every kept record is either still in the ring or was dropped exactly
// once, oldest first.
TEST(RingBufferedSinkReplay, EveryRecordIsKeptOrDroppedExactlyOnce) {
    ASSERT_TRUE(SharedCapturesPresent());
    for (const char* name : {"pim-packet-assortment.pcap", "of13_ericsson.pcapng", "spb.pcap"}) {
        SCOPED_TRACE(name);
        CountingLink::Reset();
        ReplayedDevice replayed(SharedCapture(name));
        ASSERT_TRUE(replayed.Open());
        CFilterBitRegistry registry;
        Document document;
        CRingBufferedSink sink;
        // An 8192-byte ring is far smaller than any of these captures, so records are dropped
        // along the way.
        ASSERT_TRUE(CollectInRing(sink, registry, 8192));
        document.Attach(sink);
        TestFinder finder;
        CPacketSource source(replayed.Device(), registry, 1.0);
        ASSERT_TRUE(source.StartCaptureThread(finder));
        // Subscribing starts reception, so the replay begins only now.
        ASSERT_TRUE(source.Subscribe(&sink));
        ASSERT_TRUE(source.WaitForCaptureEnd(20s));
        EXPECT_TRUE(source.Unsubscribe(&sink));

        // The callbacks ran under the hub lock, so the document is read under it too.
        std::lock_guard guard(CNotificationHub::Lock());
        ASSERT_GT(CountingLink::calls, 20);
        // Each delivered frame is classified once, so kept plus refused must equal the
        // classifications.
        EXPECT_EQ(document.kept.size() + sink.RefusedRecords(),
                  static_cast<size_t>(CountingLink::calls));
        ASSERT_FALSE(document.dropped.empty());
        std::vector<uint8_t*> remaining;
        CRingBufferIterator records(sink.Ring());
        while (uint8_t* record = records.Next(nullptr)) remaining.push_back(record);
        // Each kept record is either dropped or still in the ring, with no record in both.
        ASSERT_EQ(document.dropped.size() + remaining.size(), document.kept.size());
        for (size_t i = 0; i < document.dropped.size(); ++i) {
            // Drops happen in the order the records were kept.
            ASSERT_EQ(document.dropped[i], document.kept[i].record) << i;
        }
        for (size_t i = 0; i < remaining.size(); ++i) {
            ASSERT_EQ(remaining[i], document.kept[document.dropped.size() + i].record);
        }
        // The sink's destruction drops the records still in the ring. Clearing the owner keeps
        // those drops out of the document.
        sink.SetOwner(nullptr);
    }
}

}  // namespace
