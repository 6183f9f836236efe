// The shared capture files (many of them deliberately malformed) through the
// Text, Telnet, TFTP, RIP and Microsoft-DS entry points: the frames of the
// captures that carry these protocols from the link layer, whole and cut
// short, and the first frame of every capture through each entry point on
// its own at the offsets where these payloads may start, whatever the bytes
// there hold. The sanitizers watch every read.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "capture_replay_fixture.h"
#include "decode/libraries/microsoft_ds.h"
#include "decode/libraries/rip.h"
#include "decode/libraries/telnet.h"
#include "decode/libraries/text.h"
#include "decode/libraries/tftp.h"
#include "platform/capture/replay_file.h"
#include "tests/shared_captures.h"

namespace {

// Captures whose frames are cut short and dumped each time.
constexpr std::string_view kCarrierFiles[] = {
    "tftp.pcap",
    "telnet-iac-check-oobr.pcap",
    "mptcp-dss-oobr.pcap",
    "rip_error_hexdump.pcap",
    "ripv2-invalid-length.pcap",
    "smb_data_print-oobr.pcapng",
    "ipv4_tcp_http_xml_tso.pcap",
    "accecn_handshake.pcap",
    "tcp_rst_data-trunc.pcap",
    "babel_update_oobr.pcap",
};
// Frames of each carrier capture that are cut short: at every length up to
// kCutLengths, and at the last kTailCuts lengths of a longer frame (one
// capture holds a Telnet frame of 64 KiB).
constexpr size_t kCutFrames = 8;
constexpr size_t kCutLengths = 400;
constexpr size_t kTailCuts = 8;
// Frames of every other file that every entry point reads on its own.
constexpr size_t kEntryPointFrames = 1;
// After Ethernet, IPv4 and UDP; after Ethernet, IPv4 and TCP, without and
// with timestamps; after the length header of SMB over TCP.
constexpr size_t kEntryOffsets[] = {42, 54, 66, 70};

constexpr omInfoFunc kInfos[] = {
    DecodeTFTP::info_TFTP,
    DecodeMicrosoftDS::info_Microsoft_DS,
};
constexpr omDumpFunc kDumps[] = {
    DecodeTelnet::dump_Telnet, DecodeText::dump_SMTP,
    DecodeText::dump_NNTP,     DecodeText::dump_ws_discovery,
    DecodeText::dump_HTTP,     DecodeTFTP::dump_TFTP,
    DecodeRIP::dump_RIP,       DecodeMicrosoftDS::dump_Microsoft_DS,
};

class TextTelnetTftpRipMicrosoftDsCaptureFiles : public decode_test::CaptureReplayTest {};

TEST_F(TextTelnetTftpRipMicrosoftDsCaptureFiles, EveryFrameDecodesWithinItsBytes) {
    ASSERT_TRUE(SharedCapturesPresent());
    const omDecodeDataElem* ethernet = manager_.FindProtocol("Ethernet", true);
    ASSERT_NE(ethernet, nullptr);
    ASSERT_EQ(manager_.FindProtocol("Telnet", false)->dump, DecodeTelnet::dump_Telnet);
    ASSERT_EQ(manager_.FindProtocol("Microsoft-DS", false)->info,
              DecodeMicrosoftDS::info_Microsoft_DS);

    const decode_test::SharedCaptureReplay plan{
        kCarrierFiles,     kCutFrames,    kCutLengths, kTailCuts,
        kEntryPointFrames, kEntryOffsets, kInfos,      kDumps};
    EXPECT_GT(ReplaySharedCaptures(*ethernet, plan), 0u);
}

// SMB over TCP port 445 reaches the library that decodes "SMB" by name, which
// puts the command into the highest slot.
TEST_F(TextTelnetTftpRipMicrosoftDsCaptureFiles, SmbOverTcpReachesTheSmbLibrary) {
    ASSERT_TRUE(SharedCapturesPresent());
    const omDecodeDataElem* ethernet = manager_.FindProtocol("Ethernet", true);
    ASSERT_NE(ethernet, nullptr);
    std::string error;
    const auto file = platform::ReplayFile::Load(
        std::string(VEXA_CAPTURES_DIR) + "/smb_data_print-oobr.pcapng", &error);
    ASSERT_TRUE(file) << error;
    ASSERT_GT(file->FrameCount(), 0u);
    for (size_t i = 0; i < file->FrameCount(); ++i) {
        const auto& record = file->FrameAt(i);
        decode_test::TestPacket packet({file->Bytes(record), record.length}, 0xFFFFFFFFu);
        ethernet->info(packet.get());
        EXPECT_EQ(packet.LayerName(kLayerHigher), "SMB") << i;
        EXPECT_EQ(packet.LayerName(kLayerHighest).rfind("SMB - ", 0), 0u) << i;
    }
}

}  // namespace
