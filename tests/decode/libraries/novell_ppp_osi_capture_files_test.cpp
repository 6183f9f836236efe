// The shared capture files (many of them deliberately malformed) through the
// Novell, PPP, PPPoE, PPTP, ISO network layer and CLNP entry points, and on to
// the ISO transport, X.224, ES-IS and IS-IS ones: the frames of the captures
// that carry these protocols from the link layer, cut short at every length, and the first frames
// of every capture through each entry point on its own at the offsets where these headers may
// start, whatever the bytes there hold. The sanitizers watch every read.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "capture_replay_fixture.h"
#include "decode/libraries/clnp.h"
#include "decode/libraries/esis.h"
#include "decode/libraries/isis.h"
#include "decode/libraries/iso_transport.h"
#include "decode/libraries/novell.h"
#include "decode/libraries/osi_network.h"
#include "decode/libraries/ppp.h"
#include "decode/libraries/pppoe.h"
#include "decode/libraries/pptp.h"
#include "decode/libraries/x224.h"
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

// Captures of the OSI routeing protocols, cut like the carriers above.
constexpr std::string_view kOsiRouteingFiles[] = {
    "ISIS_level1_adjacency.pcap",
    "isis-areaaddr-oobr-2.pcap",
    "isis-seg-fault-1.pcapng",
    "isis_cap_tlv.pcap",
    "spb.pcap",
};
constexpr size_t kOsiCutFrames = 8;
// Behind LLC and an NLPID (routeing PDUs), behind CLNP's fixed part and two
// 20-byte NSAPs (a transport PDU), behind IPv4 (protocol 29).
constexpr size_t kOsiEntryOffsets[] = {18, 68, 34};
// Bytes from each offset that the entry points read: whole headers, and a
// short remainder for the detail decode to dump.
constexpr size_t kOsiEntryBytes = 96;

constexpr omInfoFunc kOsiInfos[] = {
    DecodeIsoTransport::info_ISO_Transport_Layer,
    DecodeX224::info_OSI_TP,
    DecodeIso9542::info_ES_IS,
    DecodeIso9542::info_ES_IS___ES_Hello,
    DecodeIso9542::info_ES_IS___IS_Hello,
    DecodeIso9542::info_ES_IS___Redirect,
    DecodeIso10589::info_IS_IS,
};
constexpr omDumpFunc kOsiDumps[] = {
    DecodeIsoTransport::dump_ISO_Transport_Layer,
    DecodeX224::dump_OSI_TP,
    DecodeX224::dump_OSI_TP___Connect_request,
    DecodeX224::dump_OSI_TP___Disconnect_request,
    DecodeX224::dump_OSI_TP___Disconnect_confirm,
    DecodeX224::dump_OSI_TP___Data,
    DecodeX224::dump_OSI_TP___Expedited_data,
    DecodeX224::dump_OSI_TP___Data_ack,
    DecodeX224::dump_OSI_TP___Expedited_data_ack,
    DecodeX224::dump_OSI_TP___Reject,
    DecodeX224::dump_OSI_TP___Error,
    DecodeIso9542::dump_ES_IS,
    DecodeIso9542::dump_ES_IS___ES_Hello,
    DecodeIso9542::dump_ES_IS___IS_Hello,
    DecodeIso9542::dump_ES_IS___Redirect,
    DecodeIso10589::dump_IS_IS,
    DecodeIso10589::dump_IS_IS___L1_IS_Hello,
    DecodeIso10589::dump_IS_IS___PtP_IS_Hello,
    DecodeIso10589::dump_IS_IS___L1_Link_State,
    DecodeIso10589::dump_IS_IS___L1_CSN,
    DecodeIso10589::dump_IS_IS___L1_PSN,
};

class NovellPppOsiCaptureFiles : public decode_test::CaptureReplayTest {};

TEST_F(NovellPppOsiCaptureFiles, EveryFrameDecodesWithinItsBytes) {
    ASSERT_TRUE(SharedCapturesPresent());
    const omDecodeDataElem* ethernet = manager_.FindProtocol("Ethernet", true);
    ASSERT_NE(ethernet, nullptr);
    ASSERT_EQ(manager_.FindProtocol("PPP", false)->info, DecodePPP::info_PPP);

    const decode_test::SharedCaptureReplay plan{
        kCarrierFiles,     kCutFrames,    kCutLengths, 0,
        kEntryPointFrames, kEntryOffsets, kInfos,      kDumps};
    EXPECT_GT(ReplaySharedCaptures(*ethernet, plan), 0u);
}

TEST_F(NovellPppOsiCaptureFiles, OsiTransportAndRouteingFramesDecodeWithinTheirBytes) {
    ASSERT_TRUE(SharedCapturesPresent());
    const omDecodeDataElem* ethernet = manager_.FindProtocol("Ethernet", true);
    ASSERT_NE(ethernet, nullptr);
    ASSERT_EQ(manager_.FindProtocol("IS-IS", false)->info, DecodeIso10589::info_IS_IS);

    const decode_test::SharedCaptureReplay plan{
        kOsiRouteingFiles, kOsiCutFrames, kCutLengths,   0, kEntryPointFrames, kOsiEntryOffsets,
        kOsiInfos,         kOsiDumps,     kOsiEntryBytes};
    EXPECT_GT(ReplaySharedCaptures(*ethernet, plan), 0u);
}

}  // namespace
