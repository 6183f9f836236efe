// Every TCP segment and UDP datagram of the shared capture files (many of
// them deliberately malformed) is classified and dumped from its transport
// header on, through the TCP/UDP library and the application libraries the
// port files hand over to (DHCP, DNS, LLMNR, NetBIOS-NS), whole and cut
// short at every length; the sanitizers watch every read.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "decode/bounded_reader.h"
#include "decode/libraries/tcp_udp.h"
#include "name_learning_fixture.h"
#include "platform/capture/capture_contract.h"
#include "platform/capture/replay_file.h"
#include "tests/shared_captures.h"

namespace {

using decode_test::TestPacket;

// Cuts end inside every header and well into the messages after them (the
// fixed BOOTP part alone is 236 bytes); longer segments are cut up to here.
constexpr size_t kCutLengths = 600;
// Cut segments are dumped for this many segments of each file.
constexpr size_t kDumpedCutsPerFile = 4;

constexpr uint16_t kIp4Type = 0x0800;
constexpr uint16_t kIp6Type = 0x86DD;
constexpr uint16_t kVlanType = 0x8100;
constexpr uint8_t kTcp = 6;
constexpr uint8_t kUdp = 17;

struct Transport {
    size_t offset;
    bool tcp;
};

// Where the TCP or UDP header of an Ethernet frame starts: IPv4 without
// fragment offset, or IPv6 whose first next header is TCP or UDP.
std::optional<Transport> FindTransport(std::span<const uint8_t> frame) {
    BoundedReader in(frame);
    uint16_t type = 0;
    if (!in.Skip(12) || !in.ReadU16(type)) return std::nullopt;
    while (type == kVlanType) {
        if (!in.Skip(2) || !in.ReadU16(type)) return std::nullopt;
    }
    const size_t ipStart = frame.size() - in.Left();
    uint8_t protocol = 0;
    size_t headerLength = 0;
    if (type == kIp4Type) {
        uint8_t versionAndLength = 0;
        uint16_t fragment = 0;
        if (!in.PeekU8(0, versionAndLength) || !in.PeekU16(6, fragment) ||
            !in.PeekU8(9, protocol)) {
            return std::nullopt;
        }
        if ((fragment & 0x1FFF) != 0) return std::nullopt;
        headerLength = 4u * (versionAndLength & 0x0F);
    } else if (type == kIp6Type) {
        if (!in.PeekU8(6, protocol)) return std::nullopt;
        headerLength = 40;
    } else {
        return std::nullopt;
    }
    if ((protocol != kTcp && protocol != kUdp) || headerLength == 0) return std::nullopt;
    if (ipStart + headerLength >= frame.size()) return std::nullopt;
    return Transport{ipStart + headerLength, protocol == kTcp};
}

class TcpUdpCaptureFiles : public decode_test::NameLearningTest {
  protected:
    // Classification from the transport header, then the detail decode.
    void Decode(std::span<const uint8_t> segment, bool tcp, bool dump) {
        TestPacket packet(segment, 0xFFFFFFFFu);
        Classify(packet, tcp);
        if (dump) panes_.Run(*packet, tcp ? DecodeTCP_UDP::dump_TCP : DecodeTCP_UDP::dump_UDP);
    }
};

TEST_F(TcpUdpCaptureFiles, EverySegmentDecodesWithinItsBytes) {
    ASSERT_TRUE(SharedCapturesPresent());
    size_t segments = 0;
    for (const std::string& path : SharedCaptureFiles()) {
        SCOPED_TRACE(path);
        std::string error;
        const auto file = platform::ReplayFile::Load(path, &error);
        if (!file || file->Medium() != platform::kMediumEthernet) continue;
        size_t dumpedCuts = 0;
        for (size_t i = 0; i < file->FrameCount(); ++i) {
            const auto& record = file->FrameAt(i);
            const std::span<const uint8_t> frame(file->Bytes(record), record.length);
            const std::optional<Transport> transport = FindTransport(frame);
            if (!transport) continue;
            const std::span<const uint8_t> segment = frame.subspan(transport->offset);
            Decode(segment, transport->tcp, true);
            const bool dumpCuts = dumpedCuts++ < kDumpedCutsPerFile;
            for (size_t cut = 0; cut < std::min(segment.size(), kCutLengths); ++cut) {
                Decode(segment.first(cut), transport->tcp, dumpCuts);
            }
            ++segments;
        }
    }
    EXPECT_GT(segments, 0u);
}

}  // namespace
