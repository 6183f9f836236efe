// The shared capture files (many of them deliberately malformed) and crafted
// NetBIOS and SMB frames through the NetBIOS and SMB entry points: the frames
// that carry these protocols from the link layer, cut short at every length,
// and the first frames of every capture through each entry point on its own
// at the offsets where these headers may start, whatever the bytes there
// hold. The sanitizers watch every read.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "capture_replay_fixture.h"
#include "decode/libraries/netbios.h"
#include "decode/libraries/smb.h"
#include "netbios_smb_frames.h"
#include "platform/capture/replay_file.h"
#include "tests/shared_captures.h"

namespace {

using namespace netbios_test;

// Captures whose frames are cut at every length and dumped each time.
constexpr std::string_view kCarrierFiles[] = {
    "smb_data_print-oobr.pcapng",
    "smb_print_trans-oobr1.pcap",
};
// Limits on that cutting, handed to the replay plan: how many frames of each carrier file are cut,
// and how many lengths each frame is cut to.
constexpr size_t kCutFrames = 16;
constexpr size_t kCutLengths = 400;
// Frames of every other file that every entry point reads on its own.
constexpr size_t kEntryPointFrames = 1;
// After Ethernet, after IPv4 and UDP, after IPv4, TCP and a session header.
constexpr size_t kEntryOffsets[] = {14, 42, 58};

// NetBIOS and SMB classification functions, each run directly on the bytes that start at every
// offset in kEntryOffsets; a function left out of this list is not exercised in that way.
constexpr omInfoFunc kInfos[] = {
    DecodeNetBIOS::info_NetBIOS,
    DecodeNetBIOS::info_NetBIOS___Name_Query,
    DecodeNetBIOS::info_NetBIOS___Datagram,
    DecodeNetBIOS::info_NetBIOS___Datagram_Broadcast,
    DecodeNetBIOS::info_NetBIOS___Status_Query,
    DecodeNetBIOS::info_NetBIOS___Status_Response,
    DecodeNetBIOS::info_NMPI,
    DecodeNetBIOS::info_NetBIOS_SSN,
    DecodeNetBIOS::info_NetBIOS_SSN___Message,
    DecodeNetBIOS::info_NetBIOS_DGM,
    DecodeNetBIOS::info_NetBIOS_DGM___Direct_Unique,
    DecodeSMB::info_SMB,
};
// The dump functions run in the same way; many NBF commands have a dump function but no info
// function here, so this list holds 25 entries against 12.
constexpr omDumpFunc kDumps[] = {
    DecodeNetBIOS::dump_NetBIOS,
    DecodeNetBIOS::dump_NetBIOS___Add_Group_Name,
    DecodeNetBIOS::dump_NetBIOS___Add_Name_Response,
    DecodeNetBIOS::dump_NetBIOS___Name_in_Conflict,
    DecodeNetBIOS::dump_NetBIOS___Name_Query,
    DecodeNetBIOS::dump_NetBIOS___Name_Recognised,
    DecodeNetBIOS::dump_NetBIOS___Datagram,
    DecodeNetBIOS::dump_NetBIOS___Datagram_Broadcast,
    DecodeNetBIOS::dump_NetBIOS___Session_Alive,
    DecodeNetBIOS::dump_NetBIOS___Session_Confirm,
    DecodeNetBIOS::dump_NetBIOS___Session_End,
    DecodeNetBIOS::dump_NetBIOS___Session_Init,
    DecodeNetBIOS::dump_NetBIOS___Data_Ack,
    DecodeNetBIOS::dump_NetBIOS___Data_First_Middle,
    DecodeNetBIOS::dump_NetBIOS___Data_Only_Last,
    DecodeNetBIOS::dump_NetBIOS___No_Receive,
    DecodeNetBIOS::dump_NetBIOS___Receive_Outstanding,
    DecodeNetBIOS::dump_NetBIOS___Status_Query,
    DecodeNetBIOS::dump_NetBIOS___Status_Response,
    DecodeNetBIOS::dump_NetBIOS___Terminate_Trace,
    DecodeNetBIOS::dump_NMPI,
    DecodeNetBIOS::dump_NetBIOS_SSN,
    DecodeNetBIOS::dump_NetBIOS_SSN___Message,
    DecodeNetBIOS::dump_NetBIOS_DGM,
    DecodeSMB::dump_SMB,
};

// Crafted frames of every carrier and of the printed SMB commands, each of
// which is also cut at every length.
std::vector<std::string> CraftedFrames() {
    // A tree connect block appended straight after the session setup request below. That request's
    // first parameter byte 0x75 names tree connect as the next AndX command, so the decoder
    // follows the chain into these bytes.
    const std::string tree =
        "04 FF 00 0000 0000 0100 0F00 00" + Hex("\\\\S\\IPC$") + "00" + Hex("?????") + "00";
    // One message per command code: negotiate, session setup, locking, transaction and its
    // secondary, NT transact, NT create, read and write AndX, close, seek, rename, NT rename,
    // delete directory, echo and logoff. The order matters, because smbs[0] and smbs[6] are reused
    // by index below.
    const std::vector<std::string> smbs = {
        Smb(0x72, false, 0, "", "02" + Hex("NT LM 0.12") + "00 04 41"),
        Smb(0x72, true, 0,
            "0500 03 3200 0100 04410000 00000100 00000000 FCF30080 00D67B9D5C55D801 C4FF 00",
            "00112233445566778899AABBCCDDEEFF 6048"),
        Smb(0x72, true, 0, "0500 03 3200 0100 0441 0000 0100 00000000 0000 0000 0000 0800 0000",
            "0102030405060708" + Hex("DOM") + "00"),
        Smb(0x73, false, kFlags2Unicode,
            "75 00 5700 0411 3200 0000 00000000 0200 0000 00000000 D4000000",
            "4142 00 75007300000044004F000000") +
            tree,
        Smb(0x73, true, 0, "FF 00 0000 0000 0400", "6048" + Hex("Unix") + "00"),
        Smb(0x24, false, 0, "FF 00 0000 0040 10 00 FFFFFFFF 0100 0100",
            "0100 0000 00000000 00100000 00000000 00020000 0100 0000 00000000 00100000"),
        Smb(0x25, false, 0,
            "0000 0400 0000 0000 00 00 0000 00000000 0000 0000 0000 0400 5600 03 00 0100 0100 0200",
            "00 61626364"),
        Smb(0x26, false, 0, "0000 0400 0000 0000 0000 0400 5600 0000 0040", "00"),
        Smb(0xA0, false, 0,
            "01 0000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 01 "
            "0100 0000",
            ""),
        Smb(0xA0, true, 0,
            "000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00",
            ""),
        Smb(0xA2, false, kFlags2Unicode,
            "FF 00 0000 00 0A00 16000000 00000000 9F011200 0000000000000000 80000000 07000000 "
            "01000000 40000000 02000000 03",
            "00 61002E007400780074"),
        Smb(0xA2, true, 0,
            "FF 00 0000 00 0040 01000000 " + std::string(64, '0') +
                " 80000000 0000000000000000 0000000000000000 0000 0000 00",
            ""),
        Smb(0x2E, true, 0, "FF 00 0000 FFFF 0000 0000 0300 3C00 0000 00000000 00000000",
            "00 414243"),
        Smb(0x2F, false, 0, "FF 00 0000 0040 00000000 00000000 0000 0000 0000 0300 4000 00000000",
            "00 414243"),
        Smb(0x04, false, 0, "0040 FFFFFFFF", ""),
        Smb(0x12, false, 0, "0040 0100 00010000", ""),
        Smb(0x07, false, 0, "1600", "04" + Hex("a") + "00 04" + Hex("b") + "00"),
        Smb(0xA5, false, 0, "1600 0301 00000000", "04" + Hex("a") + "00 04" + Hex("b") + "00"),
        Smb(0x01, false, 0, "", "04" + Hex("dir") + "00"),
        Smb(0x2B, false, 0, "0100", "41"),
        Smb(0x74, false, 0, "74 00 2400", "") + "02 74 00 2000 0000",
    };
    // Each message travels over two carriers: a session message on TCP port 139 and NBF
    // connectionless command 0x08, which netbios_test classifies as a datagram.
    std::vector<std::string> frames;
    for (const std::string& smb : smbs) {
        frames.push_back(SmbOverSession(smb));
        frames.push_back(Nbf(NbfConnectionless(0x08) + smb));
    }
    // Each command byte from 0x00 to 0x1F goes out empty in both the 44-byte connectionless layout
    // and the 14-byte session layout, whichever layout the byte belongs to.
    for (unsigned command = 0; command <= 0x1F; ++command) {
        frames.push_back(Nbf(NbfConnectionless(command)));
        frames.push_back(Nbf(NbfSession(command)));
    }
    // A session request: 0x0044 = 68 is the two 34-byte encoded names, each one length byte, 32
    // letters and the terminating zero.
    frames.push_back(
        Tcp(1030, 139, "81 00 0044 " + EncodedName("SERVER", 0x20) + EncodedName("HOST1", 0)));
    frames.push_back(Tcp(139, 1030, "84 00 0006 0A000001 008B"));
    // A datagram whose length field reads 0 although two names and a transaction follow.
    frames.push_back(Udp(138, 138,
                         "11 06 0001 0A000001 008A 0000 0000 " + EncodedName("HOST1", 0) +
                             EncodedName("WORKGROUP", 0x1D) + smbs[6]));
    // A query request naming one encoded name, then an error datagram with code 0x82.
    frames.push_back(Udp(138, 138, "14 02 0001 0A000001 008A " + EncodedName("WORKGROUP", 0x1D)));
    frames.push_back(Udp(138, 138, "13 02 0001 0A000001 008A 82"));
    // The same 36-byte NMPI header as netbios_test's, then two plain 16-byte names and a negotiate
    // request, all carried as IPX over Ethernet II type 0x8137.
    const std::string nmpi = std::string(64, '0') + " 01 00 0000 " + kWorkgroup + kHost + smbs[0];
    frames.push_back("FFFFFFFFFFFF 001122334455 8137 FFFF " + Be16(30 + Length(nmpi)) +
                     " 00 04 00000001 FFFFFFFFFFFF 0553 00000002 001122334455 0553 " + nmpi);
    return frames;
}

// CaptureReplayTest supplies the manager, Decode and DecodeWithEntryPoints.
class NetBIOSSmbCaptureFiles : public decode_test::CaptureReplayTest {};

TEST_F(NetBIOSSmbCaptureFiles, EveryFrameDecodesWithinItsBytes) {
    // Fails rather than skips when the shared captures are absent.
    ASSERT_TRUE(SharedCapturesPresent());
    const omDecodeDataElem* ethernet = manager_.FindProtocol("Ethernet", true);
    ASSERT_NE(ethernet, nullptr);
    // The SMB protocol must dump with this library's function, or the replay would never reach the
    // code under test.
    ASSERT_EQ(manager_.FindProtocol("SMB", false)->dump, DecodeSMB::dump_SMB);

    // The capture files other than the carriers each give kEntryPointFrames frames to every entry
    // point at every offset.
    const decode_test::SharedCaptureReplay plan{
        kCarrierFiles,     kCutFrames,    kCutLengths, 0,
        kEntryPointFrames, kEntryOffsets, kInfos,      kDumps};
    // The count returned must be above zero, so that a replay which decodes nothing fails.
    EXPECT_GT(ReplaySharedCaptures(*ethernet, plan), 0u);
}

TEST_F(NetBIOSSmbCaptureFiles, CraftedFramesDecodeWithinTheirBytesAtEveryLength) {
    const omDecodeDataElem* ethernet = manager_.FindProtocol("Ethernet", true);
    ASSERT_NE(ethernet, nullptr);
    // SCOPED_TRACE puts the frame's hex into any failure message raised inside this loop.
    for (const std::string& hex : CraftedFrames()) {
        const std::vector<uint8_t> frame = Bytes(hex);
        SCOPED_TRACE(hex);
        // Lengths run from 1 byte up to the whole frame; a cut to 0 bytes is never tried.
        for (size_t cut = 1; cut <= frame.size(); ++cut) {
            Decode(std::span(frame).first(cut), *ethernet);
        }
        // Offset 14 is past Ethernet, 42 = 14 + 20 + 8 is past IPv4 and UDP, and 58 = 14 + 20 + 20
        // + 4 is past IPv4, TCP and the session header. For frames of the other carriers, the
        // bytes there are read whatever they hold.
        for (const size_t offset : kEntryOffsets) {
            DecodeWithEntryPoints(frame, offset, kInfos, kDumps);
        }
    }
}

}  // namespace
