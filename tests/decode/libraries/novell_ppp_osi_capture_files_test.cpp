// The shared capture files (many of them deliberately malformed) through the
// Novell, PPP, PPPoE, PPTP, ISO network layer and CLNP entry points: the frames of the captures
// that carry these protocols from the link layer, cut short at every length, and the first frames
// of every capture through each entry point on its own at the offsets where these headers may
// start, whatever the bytes there hold. The sanitizers watch every read.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "capture_replay_fixture.h"
#include "decode/libraries/clnp.h"
#include "decode/libraries/novell.h"
#include "decode/libraries/osi_network.h"
#include "decode/libraries/ppp.h"
#include "decode/libraries/pppoe.h"
#include "decode/libraries/pptp.h"
#include "platform/capture/replay_file.h"
#include "tests/shared_captures.h"

namespace {

// Captures whose frames are cut at every length and dumped each time.
constexpr std::string_view kCarrierFiles[] = {
    "ipx-invalid-length.pcap",
    "pppoe.pcap",
    "pptp.pcap",
    "hoobr_lookup_nsap.pcap",
    "isoclns-heapoverflow.pcap",
    "isoclns-heapoverflow-2.pcap",
};
// Frames of each carrier capture that are cut short, at every length up to
// kCutLengths (past the control messages of PPTP, the largest header here).
constexpr size_t kCutFrames = 24;
constexpr size_t kCutLengths = 260;
// Frames of every other file that every entry point reads on its own.
constexpr size_t kEntryPointFrames = 1;
// After Ethernet, after 802.3 with LLC, after a PPPoE header and its PPP
// protocol field, after IPv4 and an enhanced GRE header, after a TCP header.
constexpr size_t kEntryOffsets[] = {14, 17, 22, 42, 54};

constexpr omInfoFunc kInfos[] = {
    DecodeNovell::info_IPX,
    DecodePPP::info_PPP,
    DecodePPP::info_IPCP,
    DecodePPPoE::info_PPPoE_Session,
    DecodePPTP::info_PPTP,
    DecodeIsoNetwork::info_ISO_Network_Layer,
    DecodeIsoNetwork::info_ISO_Network_Subsequent_Protocol,
    DecodeX233::info_CLNP,
    DecodeX233::info_CLNP___Data,
};
constexpr omDumpFunc kDumps[] = {
    DecodeNovell::dump_IPX,
    DecodeNovell::dump_IPX_RIP,
    DecodePPP::dump_PPP,
    DecodePPP::dump_LCP,
    DecodePPP::dump_IPCP,
    DecodePPP::dump_CCP,
    DecodePPP::dump_CHAP,
    DecodePPP::dump_CBCP,
    DecodePPPoE::dump_PPPoE_Discovery,
    DecodePPPoE::dump_PPPoE_Session,
    DecodePPTP::dump_PPTP,
    DecodePPTP::dump_PPTP___StartCCRQ,
    DecodePPTP::dump_PPTP___StopCCRQ,
    DecodePPTP::dump_PPTP___EchoRQ,
    DecodePPTP::dump_PPTP___OCallRQ,
    DecodePPTP::dump_PPTP___OCallRP,
    DecodePPTP::dump_PPTP___ICallRQ,
    DecodePPTP::dump_PPTP___ICallRP,
    DecodePPTP::dump_PPTP___ICallCN,
    DecodePPTP::dump_PPTP___CallClRQ,
    DecodePPTP::dump_PPTP___CallDisNf,
    DecodePPTP::dump_PPTP___WANErrNf,
    DecodePPTP::dump_PPTP___SetLnkInf,
    DecodeIsoNetwork::dump_ISO_Network_Layer,
    DecodeIsoNetwork::dump_ISO_Network_Subsequent_Protocol,
    DecodeX233::dump_CLNP,
};

class NovellPppOsiCaptureFiles : public decode_test::CaptureReplayTest {};

TEST_F(NovellPppOsiCaptureFiles, EveryFrameDecodesWithinItsBytes) {
    ASSERT_TRUE(SharedCapturesPresent());
    const omDecodeDataElem* ethernet = manager_.FindProtocol("Ethernet", true);
    ASSERT_NE(ethernet, nullptr);
    ASSERT_EQ(manager_.FindProtocol("PPP", false)->info, DecodePPP::info_PPP);

    size_t carrierFrames = 0;
    for (const std::string& path : SharedCaptureFiles()) {
        SCOPED_TRACE(path);
        std::string error;
        const auto file = platform::ReplayFile::Load(path, &error);
        if (!file) continue;  // not a capture file at all: nothing to decode
        bool carrier = false;
        for (const std::string_view name : kCarrierFiles) {
            carrier = carrier || path.ends_with("/" + std::string(name));
        }
        for (size_t i = 0; i < file->FrameCount(); ++i) {
            const auto& record = file->FrameAt(i);
            const std::span<const uint8_t> frame(file->Bytes(record), record.length);
            if (carrier) {
                Decode(frame, *ethernet);
                ++carrierFrames;
            }
            if (carrier && i < kCutFrames) {
                const size_t cuts = std::min(frame.size(), kCutLengths);
                for (size_t cut = 1; cut < cuts; ++cut) Decode(frame.first(cut), *ethernet);
            }
            if (i < kEntryPointFrames) {
                for (const size_t offset : kEntryOffsets)
                    DecodeWithEntryPoints(frame, offset, kInfos, kDumps);
            }
        }
    }
    EXPECT_GT(carrierFrames, 0u);
}

}  // namespace
