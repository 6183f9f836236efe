#include <gtest/gtest.h>
#include <linux/capability.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <sys/syscall.h>

#include <atomic>
#include <fstream>
#include <optional>
#include <thread>

#include "capture_test_util.h"
#include "platform/capture/live_capture_adapter.h"
#include "platform/clock.h"
#include "test_network.h"
#include "tests/wait_until.h"

using namespace platform;

namespace {

constexpr uint16_t kTestEtherType = 0x88B5;  // local experimental
constexpr const char* kSender = "vxsend";
constexpr const char* kReceiver = "vxrecv";

// Sends numbered test frames out of one interface through a packet socket.
class FrameSender {
  public:
    explicit FrameSender(const char* name)
        : fd_(socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0)), index_(if_nametoindex(name)) {}
    ~FrameSender() {
        if (fd_ >= 0) close(fd_);
    }
    bool Send(uint32_t sequence, size_t length = 60) {
        std::vector<uint8_t> frame(length, 0);
        std::memset(frame.data(), 0xFF, 6);  // broadcast destination
        frame[6] = 0x02;                     // local source address
        frame[12] = kTestEtherType >> 8;
        frame[13] = kTestEtherType & 0xFF;
        std::memcpy(&frame[14], &sequence, sizeof sequence);
        sockaddr_ll to{};
        to.sll_family = AF_PACKET;
        to.sll_ifindex = static_cast<int>(index_);
        to.sll_halen = 6;
        std::memset(to.sll_addr, 0xFF, 6);
        return sendto(fd_, frame.data(), frame.size(), 0, reinterpret_cast<sockaddr*>(&to),
                      sizeof to) == static_cast<ssize_t>(frame.size());
    }

  private:
    int fd_;
    unsigned index_;
};

bool IsTestFrame(const ReadRecord& r) {
    return r.frame.size() >= 18 && r.frame[12] == (kTestEtherType >> 8) &&
           r.frame[13] == (kTestEtherType & 0xFF);
}

uint32_t SequenceOf(const ReadRecord& r) {
    uint32_t sequence;
    std::memcpy(&sequence, &r.frame[14], sizeof sequence);
    return sequence;
}

// Frames the kernel dropped before any capture could see them (its per-CPU
// input queues were full), over all CPUs and namespaces.
uint64_t InputQueueDrops() {
    std::ifstream stats("/proc/net/softnet_stat");
    uint64_t drops = 0;
    std::string processed, dropped, rest;
    while (stats >> processed >> dropped && std::getline(stats, rest)) {
        drops += std::stoull(dropped, nullptr, 16);
    }
    return drops;
}

bool MakeTestLink() {
    if (!CreateVethPair(kSender, kReceiver)) return false;
    QuietIpv6(kSender);
    QuietIpv6(kReceiver);
    return SetInterfaceUp(kSender) && SetInterfaceUp(kReceiver);
}

constexpr const char* kNoNamespace =
    "no privilege to make a network namespace: live capture not tested";

// False, with the reason, when this process may not capture; the test is
// then skipped.
bool MayCapture(const CaptureBackend& backend, std::string* skip) {
    if (backend.Status() == CaptureBackendStatus::kNoPrivilege) {
        *skip = "live capture not tested: " + backend.StatusText();
        return false;
    }
    skip->clear();
    EXPECT_EQ(backend.Status(), CaptureBackendStatus::kReady) << backend.StatusText();
    return true;
}

// The device number the back end gave to an interface, by its adapter record.
std::unique_ptr<CaptureDeviceHandle> OpenByName(const CaptureBackend& backend, const char* name) {
    for (int n = 0; n < backend.AdapterCount(); ++n) {
        std::string error;
        std::unique_ptr<CaptureDeviceHandle> device = backend.OpenDevice(n, &error);
        if (!device) continue;
        std::vector<uint8_t> record(kAdapterRecordBytes);
        if (device->Control(kIoctlAdapterRecord, record).Ok() &&
            std::string(reinterpret_cast<const char*>(&record[8])) == name) {
            return device;
        }
    }
    return nullptr;
}

// Collects what arrives until the receiver stays quiet for a moment.
std::vector<ReadRecord> Drain(CaptureDeviceHandle& device) {
    std::vector<ReadRecord> records;
    std::vector<uint8_t> buffer(1514 + 16);
    for (;;) {
        const CaptureResult r = device.Read(buffer, 200);
        if (!r.Ok()) break;
        records.push_back(SplitRecord({buffer.data(), r.bytes}));
    }
    return records;
}

TEST(LiveCaptureTest, FramesArriveInOrderWithWallClockTimestamps) {
    std::string skip = kNoNamespace;
    RunInOwnNetworkNamespace([&] {
        ASSERT_TRUE(MakeTestLink());
        auto backend = CaptureBackend::Create({});
        if (!MayCapture(*backend, &skip)) return;
        EXPECT_EQ(backend->AdapterCount(), 3) << "loopback and both ends of the pair";
        auto device = OpenByName(*backend, kReceiver);
        ASSERT_TRUE(device);

        std::vector<uint8_t> record(kAdapterRecordBytes);
        ASSERT_TRUE(device->Control(kIoctlAdapterRecord, record).Ok());
        EXPECT_EQ(LoadU32At(record, 4), kMediumEthernet);
        EXPECT_EQ(LoadU32At(record, 272), 1514u) << "MTU 1500 + 14";
        std::vector<uint8_t> mac(kMacRequestBytes);
        EXPECT_TRUE(device->Control(kIoctlCurrentMac, mac).Ok());
        EXPECT_TRUE(device->Control(kIoctlPermanentMac, mac).Ok());

        FrameSender sender(kSender);
        ASSERT_TRUE(sender.Send(999)) << "sent before reception starts";
        EXPECT_EQ(Promiscuity(kReceiver), 0);
        ASSERT_TRUE(SetPacketFilter(*device, kPacketFilterPromiscuous).Ok());
        EXPECT_EQ(Promiscuity(kReceiver), 1);

        const int64_t before = RealtimeNow();
        constexpr uint32_t kFrames = 50;
        for (uint32_t i = 0; i < kFrames; ++i) ASSERT_TRUE(sender.Send(i));
        std::vector<ReadRecord> got = Drain(*device);
        const int64_t after = RealtimeNow();

        std::vector<uint32_t> sequences;
        for (const ReadRecord& r : got) {
            EXPECT_EQ(r.lost, 0u);
            EXPECT_EQ(r.reserved, 0u);
            if (!IsTestFrame(r)) continue;
            sequences.push_back(SequenceOf(r));
            EXPECT_EQ(r.frame.size(), 60u);
            // Stamped by the kernel with the wall clock, taken as it is (a
            // stamp of microseconds may lie below `before` by the rest).
            EXPECT_GE(r.ticks, before - 1000);
            EXPECT_LE(r.ticks, after);
        }
        std::vector<uint32_t> expected(kFrames);
        for (uint32_t i = 0; i < kFrames; ++i) expected[i] = i;
        EXPECT_EQ(sequences, expected);

        ASSERT_TRUE(SetPacketFilter(*device, kPacketFilterNone).Ok());
        EXPECT_EQ(Promiscuity(kReceiver), 0);
        ASSERT_TRUE(sender.Send(1000));
        std::vector<uint8_t> buffer(1530);
        EXPECT_EQ(device->Read(buffer, 50).status, CaptureStatus::kTimedOut)
            << "nothing is delivered while the filter is 0";
    });
    if (!skip.empty()) GTEST_SKIP() << skip;
}

TEST(LiveCaptureTest, KernelDropsArriveAsLostCounts) {
    std::string skip = kNoNamespace;
    RunInOwnNetworkNamespace([&] {
        ASSERT_TRUE(MakeTestLink());
        CaptureOptions options;
        options.kernelBufferBytes = 64 * 1024;  // a few dozen frames
        auto backend = CaptureBackend::Create(options);
        if (!MayCapture(*backend, &skip)) return;
        auto device = OpenByName(*backend, kReceiver);
        ASSERT_TRUE(device);
        ASSERT_TRUE(SetPacketFilter(*device, kPacketFilterPromiscuous).Ok());

        FrameSender sender(kSender);
        const uint64_t queueDropsBefore = InputQueueDrops();
        constexpr uint32_t kFrames = 2000;
        for (uint32_t i = 0; i < kFrames; ++i) ASSERT_TRUE(sender.Send(i));
        uint64_t lost = 0;
        uint32_t received = 0;
        for (const ReadRecord& r : Drain(*device)) {
            lost += r.lost;
            received += IsTestFrame(r);
        }
        // A frame after the overflow carries the count.
        ASSERT_TRUE(sender.Send(kFrames));
        for (const ReadRecord& r : Drain(*device)) {
            lost += r.lost;
            received += IsTestFrame(r);
        }
        EXPECT_GT(lost, 0u);
        EXPECT_LT(received, kFrames);
        // Every frame that reached the interface is either delivered or counted.
        const uint64_t unseen = InputQueueDrops() - queueDropsBefore;
        EXPECT_LE(received + lost, kFrames + 1);
        EXPECT_GE(received + lost + unseen, kFrames + 1);
    });
    if (!skip.empty()) GTEST_SKIP() << skip;
}

TEST(LiveCaptureTest, CancelWakesABlockedLiveReader) {
    std::string skip = kNoNamespace;
    RunInOwnNetworkNamespace([&] {
        ASSERT_TRUE(SetInterfaceUp("lo"));
        auto backend = CaptureBackend::Create({});
        if (!MayCapture(*backend, &skip)) return;
        ASSERT_EQ(backend->AdapterCount(), 1);
        auto device = OpenByName(*backend, "lo");
        ASSERT_TRUE(device);
        std::vector<uint8_t> record(kAdapterRecordBytes);
        ASSERT_TRUE(device->Control(kIoctlAdapterRecord, record).Ok());
        EXPECT_EQ(LoadU32At(record, 272), 65536u + 14) << "loopback MTU + 14";
        ASSERT_TRUE(SetPacketFilter(*device, kPacketFilterPromiscuous).Ok());
        std::atomic<int> status{-1};
        std::thread reader([&] {
            std::vector<uint8_t> buffer(65536 + 30);
            status = static_cast<int>(device->Read(buffer, -1).status);
        });
        ASSERT_TRUE(device->Control(kIoctlCancelReads, {}).Ok());
        reader.join();
        EXPECT_EQ(status, static_cast<int>(CaptureStatus::kCancelled));
    });
    if (!skip.empty()) GTEST_SKIP() << skip;
}

// The media connect status the adapter answers: connected, disconnected, or
// nullopt when the request fails.
std::optional<uint32_t> MediaState(CaptureDeviceHandle& device) {
    std::vector<uint8_t> request(kOidRequestHeaderBytes + 4 + kOidRequestSlack);
    StoreU32At(request, 4, kOidGenMediaConnectStatus);
    StoreU32At(request, 8, 4);
    if (!device.Control(kIoctlQueryOid, request).Ok()) return std::nullopt;
    return LoadU32At(request, kOidRequestHeaderBytes);
}

// The kernel raises the carrier of an interface put up a moment later: the
// state is asked for until it is the one expected.
bool MediaBecomes(CaptureDeviceHandle& device, uint32_t state) {
    return WaitUntil([&] { return MediaState(device) == state; });
}

// An interface taken down says so and delivers nothing, then captures again
// once it is up; removed, it ends the reads with its reason, whether it was
// up (the capture socket hears of it) or down (it does not).
TEST(LiveCaptureTest, AnInterfaceThatGoesDownSaysSoAndOneRemovedEndsTheReads) {
    struct Case {
        const char* name;
        bool downWhenRemoved;
    };
    const Case cases[] = {{"removed while up", false}, {"removed while down", true}};
    std::string skip = kNoNamespace;
    RunInOwnNetworkNamespace([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            ASSERT_TRUE(MakeTestLink());
            auto backend = CaptureBackend::Create({});
            if (!MayCapture(*backend, &skip)) return;
            auto device = OpenByName(*backend, kReceiver);
            ASSERT_TRUE(device);
            ASSERT_TRUE(SetPacketFilter(*device, kPacketFilterPromiscuous).Ok());
            EXPECT_TRUE(MediaBecomes(*device, kMediaStateConnected));

            ASSERT_TRUE(SetInterfaceDown(kReceiver));
            EXPECT_EQ(MediaState(*device), kMediaStateDisconnected);
            std::vector<uint8_t> buffer(1530);
            EXPECT_EQ(device->Read(buffer, 100).status, CaptureStatus::kTimedOut);

            ASSERT_TRUE(SetInterfaceUp(kReceiver));
            EXPECT_TRUE(MediaBecomes(*device, kMediaStateConnected));
            // The link may take a moment to carry frames again: a few tries.
            FrameSender sender(kSender);
            bool arrived = false;
            for (uint32_t i = 0; i < 20 && !arrived; ++i) {
                ASSERT_TRUE(sender.Send(i));
                for (const ReadRecord& r : Drain(*device)) arrived |= IsTestFrame(r);
            }
            EXPECT_TRUE(arrived) << "the same capture goes on once the interface is up";

            if (c.downWhenRemoved) {
                ASSERT_TRUE(SetInterfaceDown(kReceiver));
            }
            ASSERT_TRUE(DeleteInterface(kReceiver));
            // The first read that is not a frame says why: a removal that
            // went unnoticed would time out instead.
            CaptureResult read;
            do {
                read = device->Read(buffer, 500);
            } while (read.Ok());
            EXPECT_EQ(read.status, CaptureStatus::kRemoved) << CaptureStatusText(read.status);
            EXPECT_EQ(device->ErrorText(), "The network interface vxrecv was removed.");
            EXPECT_EQ(MediaState(*device), std::nullopt);
        }
    });
    if (!skip.empty()) GTEST_SKIP() << skip;
}

// Capabilities belong to a thread: dropping the capture right on one thread
// shows what the program meets when it runs without it.
TEST(LiveCaptureTest, WithoutThePrivilegeTheBackEndSaysSoAndOpensNothing) {
    std::thread worker([] {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2] = {};
        ASSERT_EQ(syscall(SYS_capget, &header, data), 0);
        data[CAP_NET_RAW / 32].effective &= ~(1u << (CAP_NET_RAW % 32));
        ASSERT_EQ(syscall(SYS_capset, &header, data), 0);

        auto backend = CaptureBackend::Create({});
        EXPECT_EQ(backend->Status(), CaptureBackendStatus::kNoPrivilege);
        EXPECT_EQ(backend->AdapterCount(), 0);
        // The way to capture is the starter, never capabilities on the program.
        const std::string said = backend->StatusText();
        EXPECT_NE(said.find("no permission to capture"), std::string::npos) << said;
        EXPECT_NE(said.find("scripts/install-starter"), std::string::npos) << said;
        EXPECT_EQ(said.find("setcap"), std::string::npos) << said;
        std::string error;
        EXPECT_FALSE(backend->OpenDevice(0, &error));
        EXPECT_FALSE(error.empty());
    });
    worker.join();
}

}  // namespace
