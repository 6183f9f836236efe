/*
 * Tests the replay capture backend, which turns pcap files into capture devices that behave like
 * live adapters. Files come from WriteTestPcap or the shared capture set, are opened through
 * ReplayBackend or ChainedReplayHandle, and are then driven only through Read and Control. Each
 * delivered record is a 16-byte header followed by the frame, with the lost count at offset 8 and
 * a zero word at offset 12. Frames shorter than the link header are never delivered but counted as
 * lost. Frames flow only after SetPacketFilter sets a non-zero filter. Two tests check ReplayFile
 * against libpcap reading the same path.
 */
#include <gtest/gtest.h>
#include <pcap/pcap.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <thread>

#include "capture_test_util.h"
#include "platform/capture/capture_file_damage.h"
#include "platform/capture/chained_replay_handle.h"
#include "platform/capture/frame_time.h"
#include "platform/capture/replay_file.h"
#include "test_pcap_file.h"
#include "tests/shared_captures.h"

using namespace platform;

namespace {

// Link-layer type values written into the pcap file header: Ethernet, and raw IP with no link
// header.
constexpr uint32_t kDltEthernet = 1;
constexpr uint32_t kDltRaw = 101;

// EXPECT rather than ASSERT, so a failed open is reported with the backend's message but the
// helper still returns; callers ASSERT on the null result themselves.
std::unique_ptr<CaptureDeviceHandle> OpenOnly(const CaptureBackend& backend, int number = 0) {
    std::string error;
    std::unique_ptr<CaptureDeviceHandle> device = backend.OpenDevice(number, &error);
    EXPECT_TRUE(device) << error;
    return device;
}

// Five records: a whole 60-byte frame, a 10-byte runt, a 2000-byte frame, then a 13-byte and an
// empty runt after it. Only the 60-byte and 2000-byte frames can be delivered.
TEST(ReplayCaptureTest, DeliversRecordsWithSpacingTruncationAndRuntsAsLost) {
    const std::string path = WriteTestPcap("replay_basic.pcap", kDltEthernet,
                                           {{100, 5, TestFrame(60, 1)},
                                            {100, 6, TestFrame(10, 7)},  // runt: no link header
                                            {102, 500'006, TestFrame(2000, 3)},
                                            {103, 0, TestFrame(13, 1)},
                                            {103, 1, TestFrame(0, 1)}});
    auto backend = ReplayBackend({path});
    ASSERT_EQ(backend->Status(), CaptureBackendStatus::kReady) << backend->StatusText();
    ASSERT_EQ(backend->AdapterCount(), 1);
    auto device = OpenOnly(*backend);
    ASSERT_TRUE(device);
    ASSERT_TRUE(SetPacketFilter(*device, kPacketFilterPromiscuous).Ok());

    // Room for the 16-byte record header plus a 1514-byte frame, so the first read returns 16 + 60
    // bytes.
    std::vector<uint8_t> buffer(16 + 1514);
    CaptureResult r = device->Read(buffer, -1);
    ASSERT_TRUE(r.Ok());
    ASSERT_EQ(r.bytes, 16u + 60);
    const ReadRecord first = SplitRecord({buffer.data(), r.bytes});
    EXPECT_EQ(first.lost, 0u);
    EXPECT_EQ(first.reserved, 0u);
    EXPECT_EQ(first.frame, TestFrame(60, 1));

    // The 10-byte runt is skipped, so this read brings the 2000-byte frame cut to fill the buffer,
    // with lost = 1 in its header.
    r = device->Read(buffer, -1);
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(r.bytes, buffer.size()) << "a frame longer than the read is cut to it";
    const ReadRecord third = SplitRecord({buffer.data(), r.bytes});
    EXPECT_EQ(third.lost, 1u) << "the runt before it was not delivered";
    std::vector<uint8_t> cut = TestFrame(2000, 3);
    cut.resize(1514);
    EXPECT_EQ(third.frame, cut);
    // Seconds and microseconds from the file become nanoseconds: 100 s and 5 µs give 100·10^9 +
    // 5·1000 = 100'000'005'000; 102 s and 500'006 µs give 102'500'006'000.
    EXPECT_EQ(first.ticks, 100'000'005'000) << "the file's own time, in nanoseconds";
    EXPECT_EQ(third.ticks, 102'500'006'000);

    // No record follows the two runts at 103 s, so their count rides on the kEndOfData result; the
    // read after it reports 0.
    r = device->Read(buffer, -1);
    EXPECT_EQ(r.status, CaptureStatus::kEndOfData);
    EXPECT_EQ(r.lost, 2u) << "the runts after the last record come with the end";
    r = device->Read(buffer, 0);
    EXPECT_EQ(r.status, CaptureStatus::kEndOfData);
    EXPECT_EQ(r.lost, 0u) << "counted once";
}

// Files chained into one capture: the runts at the end of one file are lost
// before the next file's first record, those of the last file at the end.
TEST(ReplayCaptureTest, AChainCountsTheRuntsAtTheEndOfEveryFile) {
    std::string error;
    std::vector<std::shared_ptr<const ReplayFile>> files;
    // Each file holds one whole 60-byte frame, then runts of 5 and 9 bytes.
    for (const char* name : {"chain_a.pcap", "chain_b.pcap"}) {
        files.push_back(ReplayFile::Load(
            WriteTestPcap(
                name, kDltEthernet,
                {{1, 0, TestFrame(60, 1)}, {2, 0, TestFrame(5, 1)}, {3, 0, TestFrame(9, 1)}}),
            &error));
        ASSERT_TRUE(files.back()) << error;
    }
    std::atomic<uint64_t> records{0};
    // records is shared with the chain and read after the loop. With 2 passed here, four records
    // arrive although the two files hold one whole frame each.
    auto chain = ChainedReplayHandle::Open(files, 2, records, &error);
    ASSERT_TRUE(chain) << error;
    ASSERT_TRUE(SetPacketFilter(*chain, kPacketFilterPromiscuous).Ok());
    std::vector<uint8_t> buffer(16 + 1514);
    std::vector<uint32_t> lost;
    CaptureResult r;
    while ((r = chain->Read(buffer, -1)).Ok()) lost.push_back(LoadU32At(buffer, 8));
    EXPECT_EQ(r.status, CaptureStatus::kEndOfData);
    // The first frame has no runt before it; each later one follows the two runts that ended the
    // file before it; the last file's two runts come with kEndOfData.
    EXPECT_EQ(lost, (std::vector<uint32_t>{0, 2, 2, 2}));
    EXPECT_EQ(r.lost, 2u);
    EXPECT_EQ(records.load(), 4u);
}

TEST(ReplayCaptureTest, AnswersTheAdapterRequests) {
    // An empty file with raw-IP link type, so no answer can depend on its frames.
    const std::string path = WriteTestPcap("replay_requests.pcap", kDltRaw, {});
    auto backend = ReplayBackend({path});
    auto device = OpenOnly(*backend);
    ASSERT_TRUE(device);

    // Filled with 0xEE so each check sees what the device wrote. Fields: zero word at 0, medium at
    // 4, file name without directory at 8, the string "0" at 264, largest frame at 272.
    std::vector<uint8_t> record(kAdapterRecordBytes, 0xEE);
    ASSERT_TRUE(device->Control(kIoctlAdapterRecord, record).Ok());
    EXPECT_EQ(LoadU32At(record, 0), 0u);
    EXPECT_EQ(LoadU32At(record, 4), kMediumOther) << "raw IP is no medium the program names";
    EXPECT_STREQ(reinterpret_cast<const char*>(&record[8]), "replay_requests.pcap");
    EXPECT_STREQ(reinterpret_cast<const char*>(&record[264]), "0");
    EXPECT_EQ(LoadU32At(record, 272), 1514u) << "an empty file still reads whole frames";

    // Whatever the caller put in, the reply is 0 in the first word and 1 in the second.
    std::vector<uint8_t> small = {9, 9, 9, 9, 123, 0, 0, 0};
    ASSERT_TRUE(device->Control(kIoctlFramesPerRead, small).Ok());
    EXPECT_EQ(LoadU32At(small, 0), 0u);
    EXPECT_EQ(LoadU32At(small, 4), 1u);

    // Query layout: OID at 4, data length at 8, data from 12. The description reply is "Replay of
    // " plus the full path, null-terminated within the buffer.
    std::vector<uint8_t> query(kOidRequestHeaderBytes + kVendorDescriptionBytes + 3);
    StoreU32At(query, 4, kOidGenVendorDescription);
    StoreU32At(query, 8, kVendorDescriptionBytes);
    ASSERT_TRUE(device->Control(kIoctlQueryOid, query).Ok());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&query[12])), "Replay of " + path);

    // A replayed file has no hardware address and no link speed.
    std::vector<uint8_t> mac(kMacRequestBytes);
    EXPECT_EQ(device->Control(kIoctlCurrentMac, mac).status, CaptureStatus::kFailed);
    EXPECT_EQ(device->Control(kIoctlPermanentMac, mac).status, CaptureStatus::kFailed);
    // The same buffer reused for a link-speed query, which replay cannot answer.
    StoreU32At(query, 4, kOidGenLinkSpeed);
    StoreU32At(query, 8, 4);
    EXPECT_EQ(device->Control(kIoctlQueryOid, query).status, CaptureStatus::kFailed);
}

// Each case must give kInvalidRequest, unlike the known but unanswerable requests above, which
// give kFailed.
TEST(ReplayCaptureTest, RefusesUnknownRequestsAndShortBuffers) {
    auto backend = ReplayBackend({WriteTestPcap("replay_refuse.pcap", kDltEthernet, {})});
    auto device = OpenOnly(*backend);
    ASSERT_TRUE(device);
    std::vector<uint8_t> big(512);
    std::vector<uint8_t> setOid(16);
    StoreU32At(setOid, 4, kOidGenCurrentPacketFilter);
    // After the 12-byte header only 4 bytes of the 16 remain, so a length of 5 overruns the
    // buffer.
    StoreU32At(setOid, 8, 5);  // claims more data than the buffer holds
    std::vector<uint8_t> otherOid(16);
    StoreU32At(otherOid, 4, kOidGenLinkSpeed);
    StoreU32At(otherOid, 8, 4);
    struct Case {
        uint32_t code;
        std::span<uint8_t> buffer;
    } cases[] = {
        {0x93002044, big},                                 // a read request: not in the contract
        {0x93002018, big},                                 // not in the contract
        {kIoctlAdapterRecord, std::span(big).first(275)},  // record needs 276
        {kIoctlCurrentMac, std::span(big).first(11)},      // MAC needs 12
        {kIoctlIdleTime, std::span(big).first(7)},         // needs 8
        {kIoctlQueryOid, std::span(big).first(11)},        // no room for the header
        {kIoctlSetOid, setOid},                            // length beyond the buffer
        {kIoctlSetOid, otherOid},                          // only the filter can be set
    };
    for (const Case& c : cases) {
        EXPECT_EQ(device->Control(c.code, c.buffer).status, CaptureStatus::kInvalidRequest)
            << std::hex << c.code << " with " << std::dec << c.buffer.size() << " bytes";
    }
    // A read buffer one byte under kMinReadBytes is refused whatever the timeout.
    std::vector<uint8_t> tooShort(kMinReadBytes - 1);
    EXPECT_EQ(device->Read(tooShort, 0).status, CaptureStatus::kInvalidRequest);
}

// The filter is zero after opening, so the read times out while the frame stays queued; once the
// filter is set, the same frame arrives.
TEST(ReplayCaptureTest, DeliversNothingWhileTheFilterIsZero) {
    auto backend = ReplayBackend(
        {WriteTestPcap("replay_filter.pcap", kDltEthernet, {{1, 0, TestFrame(60, 0)}})});
    auto device = OpenOnly(*backend);
    ASSERT_TRUE(device);
    std::vector<uint8_t> buffer(1530);
    EXPECT_EQ(device->Read(buffer, 10).status, CaptureStatus::kTimedOut);
    ASSERT_TRUE(SetPacketFilter(*device, kPacketFilterPromiscuous).Ok());
    EXPECT_TRUE(device->Read(buffer, 10).Ok()) << "the frame waited for reception to start";
}

// The reader blocks with no timeout because the filter is zero. If the cancel lands before the
// reader reaches Read, the result is the same, since cancelled reads stay cancelled.
TEST(ReplayCaptureTest, CancelWakesABlockedReaderAndEndsLaterReads) {
    auto backend = ReplayBackend({WriteTestPcap("replay_cancel.pcap", kDltEthernet, {})});
    auto device = OpenOnly(*backend);
    ASSERT_TRUE(device);
    std::atomic<int> status{-1};
    std::thread reader([&] {
        std::vector<uint8_t> buffer(1530);
        status = static_cast<int>(device->Read(buffer, -1).status);  // filter 0: blocks
    });
    // 123 in the second word is overwritten by the idle-time reply checked below.
    std::vector<uint8_t> idle = {0, 0, 0, 0, 123, 0, 0, 0};
    ASSERT_TRUE(device->Control(kIoctlCancelReads, {}).Ok());
    reader.join();
    EXPECT_EQ(status, static_cast<int>(CaptureStatus::kCancelled));

    std::vector<uint8_t> buffer(1530);
    EXPECT_EQ(device->Read(buffer, -1).status, CaptureStatus::kCancelled);
    // With the reads cancelled and no reader left, a closing caller need not wait.
    ASSERT_TRUE(device->Control(kIoctlIdleTime, idle).Ok());
    EXPECT_GE(LoadU32At(idle, 4), 10'000u);
}

// Pace 1.0 replays at recorded speed: the first frame, at 1000 s, is due at once; the second, at
// 2000 s, is 1000 s later, far beyond the 20 timeout.
TEST(ReplayCaptureTest, PacingHoldsAFrameUntilItsRecordedTime) {
    auto backend =
        ReplayBackend({WriteTestPcap("replay_paced.pcap", kDltEthernet,
                                     {{1000, 0, TestFrame(60, 0)}, {2000, 0, TestFrame(60, 1)}})},
                      1.0);
    auto device = OpenOnly(*backend);
    ASSERT_TRUE(device);
    ASSERT_TRUE(SetPacketFilter(*device, kPacketFilterPromiscuous).Ok());
    std::vector<uint8_t> buffer(1530);
    EXPECT_TRUE(device->Read(buffer, 0).Ok()) << "the first frame is due at once";
    EXPECT_EQ(device->Read(buffer, 20).status, CaptureStatus::kTimedOut)
        << "the second is due 1000 s later";
}

TEST(ReplayCaptureTest, ReportsUnreadableAndDamagedFiles) {
    const std::string good = WriteTestPcap("replay_good.pcap", kDltEthernet,
                                           {{1, 0, TestFrame(60, 0)}, {2, 0, TestFrame(60, 1)}});
    // The same file cut inside its second frame.
    const std::string cut = ::testing::TempDir() + "replay_cut.pcap";
    std::filesystem::copy_file(good, cut, std::filesystem::copy_options::overwrite_existing);
    // Dropping the last 10 bytes cuts into the second frame's 60 bytes, leaving one whole frame
    // before the damage.
    std::filesystem::resize_file(cut, std::filesystem::file_size(good) - 10);
    const std::string missing = ::testing::TempDir() + "replay_missing.pcap";

    // The missing file gives no adapter but is still named in StatusText; the damaged file still
    // yields an adapter for its whole frame.
    auto backend = ReplayBackend({missing, cut});
    ASSERT_EQ(backend->Status(), CaptureBackendStatus::kReady);
    EXPECT_EQ(backend->AdapterCount(), 1);
    EXPECT_NE(backend->StatusText().find("replay_missing.pcap"), std::string::npos);
    EXPECT_NE(backend->StatusText().find("replay_cut.pcap is damaged after 1 frames"),
              std::string::npos)
        << backend->StatusText();

    // With no readable file there are no adapters, and opening adapter 0 fails with a message.
    auto none = ReplayBackend({missing});
    EXPECT_EQ(none->Status(), CaptureBackendStatus::kNoAdapters);
    EXPECT_EQ(none->AdapterCount(), 0);
    std::string error;
    EXPECT_FALSE(none->OpenDevice(0, &error));
    EXPECT_FALSE(error.empty());
}

TEST(ReplayCaptureTest, OptionsComeFromTheEnvironment) {
    // Colons separate files; the empty entries from "::" and the trailing colon are dropped.
    setenv("VEXA_REPLAY", "a.pcap::b.pcapng:", 1);
    setenv("VEXA_REPLAY_PACE", "2.5", 1);
    CaptureOptions options = CaptureOptions::FromEnvironment();
    EXPECT_EQ(options.replayFiles, (std::vector<std::string>{"a.pcap", "b.pcapng"}));
    EXPECT_EQ(options.replaySpeed, 2.5);
    EXPECT_TRUE(options.settingProblem.empty());

    // A pace that is not a number leaves speed 0 and a setting problem naming the variable.
    setenv("VEXA_REPLAY_PACE", "fast", 1);
    options = CaptureOptions::FromEnvironment();
    EXPECT_EQ(options.replaySpeed, 0);
    EXPECT_NE(options.settingProblem.find("VEXA_REPLAY_PACE"), std::string::npos);
    // Unset so later tests do not see these settings; with none set, the file list is empty.
    unsetenv("VEXA_REPLAY");
    unsetenv("VEXA_REPLAY_PACE");
    EXPECT_TRUE(CaptureOptions::FromEnvironment().replayFiles.empty());
}

// A file read whole from memory holds what the capture library reads from it
// by its path, record by record: the frames and their times, the same damage
// at the same place, the same complaint for a file it cannot read at all.
TEST(ReplayCaptureTest, FilesHoldWhatTheCaptureLibraryReadsFromThePath) {
    ASSERT_TRUE(SharedCapturesPresent());
    std::vector<std::string> paths = SharedCaptureFiles();
    // Three extra paths libpcap refuses: a zero-byte file, an absent file, and the temporary
    // directory itself.
    const std::string empty = ::testing::TempDir() + "replay_empty.pcap";
    std::ofstream(empty, std::ios::binary).flush();
    paths.insert(paths.end(), {empty, ::testing::TempDir() + "replay_absent.pcap",
                               std::filesystem::path(empty).parent_path().string()});
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        std::string error;
        const std::shared_ptr<const ReplayFile> file = ReplayFile::Load(path, &error);
        // Nanosecond precision makes libpcap fill ts.tv_usec with nanoseconds, which is what
        // FrameRealtimeNanos receives here.
        char errbuf[PCAP_ERRBUF_SIZE] = {};
        pcap_t* pcap = pcap_open_offline_with_tstamp_precision(path.c_str(),
                                                               PCAP_TSTAMP_PRECISION_NANO, errbuf);
        if (!pcap) {
            EXPECT_FALSE(file);
            const std::string reason(errbuf);
            // The error must be libpcap's message prefixed with "path: ", unless that message
            // already starts with it.
            EXPECT_EQ(error, reason.starts_with(path + ": ") ? reason : path + ": " + reason);
            continue;
        }
        ASSERT_TRUE(file) << error;
        EXPECT_EQ(file->LinkType(), pcap_datalink(pcap));
        pcap_pkthdr* header = nullptr;
        const u_char* data = nullptr;
        size_t frames = 0;
        // Tracks the FILE offset after the last good record, which is where a failing record
        // starts.
        long recordStart = std::ftell(pcap_file(pcap));
        int got;
        while ((got = pcap_next_ex(pcap, &header, &data)) == 1) {
            ASSERT_LT(frames, file->FrameCount());
            const ReplayFile::Frame& frame = file->FrameAt(frames++);
            ASSERT_EQ(frame.length, header->caplen);
            ASSERT_EQ(frame.realtimeNanos,
                      FrameRealtimeNanos(header->ts.tv_sec, header->ts.tv_usec));
            ASSERT_EQ(std::memcmp(file->Bytes(frame), data, frame.length), 0);
            recordStart = std::ftell(pcap_file(pcap));
        }
        EXPECT_EQ(frames, file->FrameCount());
        // PCAP_ERROR_BREAK marks a clean end of file. Any other result is damage, which must match
        // DescribeCaptureDamage given the whole file, the failing record's offset and libpcap's
        // message.
        if (got == PCAP_ERROR_BREAK) {
            EXPECT_EQ(file->DamageReason(), "");
        } else {
            std::ifstream in(path, std::ios::binary);
            const std::vector<uint8_t> whole((std::istreambuf_iterator<char>(in)),
                                             std::istreambuf_iterator<char>());
            EXPECT_EQ(file->DamageReason(),
                      DescribeCaptureDamage(whole, uint64_t(recordStart), pcap_geterr(pcap)));
        }
        pcap_close(pcap);
    }
}

// Every shared capture, malformed ones included, replays through the same
// contract: whole records, frames as the file holds them, runts counted lost.
TEST(ReplayCaptureTest, ReplaysEverySharedCapture) {
    ASSERT_TRUE(SharedCapturesPresent());
    const std::vector<std::string> paths = SharedCaptureFiles();
    size_t replayed = 0;
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        std::string error;
        std::shared_ptr<const ReplayFile> file = ReplayFile::Load(path, &error);
        // Built even when Load fails, to check that such a file yields no adapter and is named in
        // StatusText.
        auto backend = ReplayBackend({path});
        if (!file) {
            EXPECT_EQ(backend->Status(), CaptureBackendStatus::kNoAdapters);
            EXPECT_NE(backend->StatusText().find(path), std::string::npos);
            continue;
        }
        auto device = OpenOnly(*backend);
        ASSERT_TRUE(device);
        std::vector<uint8_t> record(kAdapterRecordBytes);
        ASSERT_TRUE(device->Control(kIoctlAdapterRecord, record).Ok());
        // Sized from the largest-frame field at 272 plus the 16-byte header, so no frame is cut
        // and r.bytes can be compared with 16 + length.
        std::vector<uint8_t> buffer(LoadU32At(record, 272) + 16);
        ASSERT_TRUE(SetPacketFilter(*device, kPacketFilterPromiscuous).Ok());
        size_t delivered = 0;
        uint64_t lost = 0;
        for (;;) {
            const CaptureResult r = device->Read(buffer, -1);
            if (r.status == CaptureStatus::kEndOfData) {
                lost += r.lost;
                break;
            }
            ASSERT_TRUE(r.Ok()) << CaptureStatusText(r.status);
            ASSERT_GE(r.bytes, kMinReadBytes);
            // Lost frames lie before this one, so its index in the file is delivered + lost; a
            // runt at index 0 gives lost 1 and frame index 1.
            lost += LoadU32At(buffer, 8);
            ASSERT_LT(delivered + lost, file->FrameCount());
            const ReplayFile::Frame& frame = file->FrameAt(delivered + lost);
            ++delivered;
            // The word at offset 12 is reserved and always zero.
            ASSERT_EQ(LoadU32At(buffer, 12), 0u);
            ASSERT_EQ(r.bytes, 16 + frame.length);
            ASSERT_EQ(std::memcmp(buffer.data() + 16, file->Bytes(frame), frame.length), 0);
        }
        // Every frame is delivered or counted lost, the runts at the end with the end.
        size_t whole = 0;
        for (size_t i = 0; i < file->FrameCount(); ++i) {
            // A frame counts as whole when it holds at least a link header; only these are
            // delivered.
            whole += file->FrameAt(i).length >= kLinkHeaderBytes;
        }
        EXPECT_EQ(delivered, whole);
        EXPECT_EQ(delivered + lost, file->FrameCount());
        ++replayed;
    }
    // More than half of the shared files must load and replay, so a set where most fail to load
    // fails here.
    EXPECT_GT(replayed, paths.size() / 2);
}

}  // namespace
