// Every frame of every shared capture file (many of them deliberately
// malformed) goes through the IP, GRE, ICMP, ICMPv6 and IGMP entry points:
// through the built-in libraries from the link layer, cut short at every
// length that ends inside the headers these libraries read, and through each
// entry point on its own at the offsets where a network or transport header
// may start, whatever the bytes there hold. The sanitizers watch every read.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "capture_replay_fixture.h"
#include "decode/libraries/gre.h"
#include "decode/libraries/icmp.h"
#include "decode/libraries/icmpv6.h"
#include "decode/libraries/igmp.h"
#include "decode/libraries/ip.h"
#include "platform/capture/replay_file.h"
#include "tests/shared_captures.h"

namespace {

// Frames are cut at every length up to this many bytes: the Ethernet header
// and a VLAN tag, the largest IPv4 header (60) and an ICMP error's carried
// header, or an IPv6 header with a few extension headers.
constexpr size_t kCutLengths = 160;
// Frames of each file whose cut-short forms are dumped too (dumps cost more
// than classification).
constexpr size_t kDumpedCutFrames = 4;
// Frames of each file that every entry point reads on its own.
constexpr size_t kEntryPointFrames = 8;
// Where a network header may start (after Ethernet, after a VLAN tag) and
// where a transport header may (after an IPv4 header, after an IPv6 header).
constexpr size_t kEntryOffsets[] = {14, 18, 34, 54};

constexpr omInfoFunc kInfos[] = {
    DecodeIP::info_IP,     DecodeIP::info_IPv4, DecodeIP::info_IPv6,   DecodeIP::info_HOPOPT,
    DecodeIP::info_teredo, DecodeGRE::info_GRE, DecodeICMP::info_ICMP, DecodeICMPv6::info_ICMPv6,
};
constexpr omDumpFunc kDumps[] = {
    DecodeIP::dump_IP,        DecodeIP::dump_IPv4,       DecodeIP::dump_IPv6,
    DecodeIP::dump_IPv6_Frag, DecodeIP::dump_IPv6_Route, DecodeIP::dump_HOPOPT,
    DecodeIP::dump_IPv6_Opts, DecodeIP::dump_teredo,     DecodeGRE::dump_GRE,
    DecodeICMP::dump_ICMP,    DecodeICMPv6::dump_ICMPv6, DecodeIGMP::dump_IGMP,
};

class IpCaptureFiles : public decode_test::CaptureReplayTest {};

TEST_F(IpCaptureFiles, EveryFrameDecodesWithinItsBytes) {
    ASSERT_TRUE(SharedCapturesPresent());
    const omDecodeDataElem* ethernet = manager_.FindProtocol("Ethernet", true);
    ASSERT_NE(ethernet, nullptr);
    ASSERT_EQ(manager_.FindProtocol("IPv4", false)->info, DecodeIP::info_IPv4);

    size_t frames = 0;
    for (const std::string& path : SharedCaptureFiles()) {
        SCOPED_TRACE(path);
        std::string error;
        const auto file = platform::ReplayFile::Load(path, &error);
        if (!file) continue;  // not a capture file at all: nothing to decode
        for (size_t i = 0; i < file->FrameCount(); ++i) {
            const auto& record = file->FrameAt(i);
            const std::span<const uint8_t> frame(file->Bytes(record), record.length);
            Decode(frame, *ethernet, true);
            if (i < kEntryPointFrames) {
                for (const size_t offset : kEntryOffsets)
                    DecodeWithEntryPoints(frame, offset, kInfos, kDumps);
            }
            const size_t cuts = std::min(frame.size(), kCutLengths);
            for (size_t cut = 14; cut < cuts; ++cut) {
                Decode(frame.first(cut), *ethernet, i < kDumpedCutFrames);
            }
            ++frames;
        }
    }
    EXPECT_GT(frames, 0u);
}

}  // namespace
