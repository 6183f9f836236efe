/*
 * Tests the SMB library on frames built with the netbios_smb_frames.h helpers. It covers info_SMB
 * choosing the highest layer name, the header dump with its NT status or DOS error fields, the
 * walk along an AndX chain, and the printing of single command bodies. Most cases are DumpCase
 * rows handed to ExpectDump, which compares the dump result and the fragments that must or must
 * not appear. The fixture learns names through NameLearningTest.
 */
#include "decode/libraries/smb.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decode/libraries/lan.h"
#include "netbios_smb_frames.h"

namespace {

using decode_test::DumpCase;
using decode_test::ExpectDump;
using decode_test::TestPacket;
using namespace netbios_test;

class SmbLibrary : public decode_test::NameLearningTest {
  protected:
    // The corrupted-descriptor name is set before the base SetUp runs, so that setup already sees
    // it.
    void SetUp() override {
        SetCorruptedDescriptorName("Corrupted");
        NameLearningTest::SetUp();
    }
};

// A UTF-16 text with its terminator.
std::string Utf16(const std::string& text) {
    // Each ASCII character becomes its byte followed by a zero byte, that is little-endian UTF-16,
    // and four zero hex digits add the two-byte terminator; "ab" becomes the bytes 61 00 62 00 00
    // 00.
    std::string out;
    for (const char c : text) out += Hex(std::string(1, c)) + "00";
    return out + "0000";
}
// A null-terminated ANSI string in hex.
std::string Z(const std::string& text) { return Hex(text) + "00"; }

TEST_F(SmbLibrary, PutsTheCommandIntoTheHighestLayer) {
    struct Case {
        const char* what;
        std::string smb;
        int result;
        const char* highest;
    };
    const Case cases[] = {
        {"a known command", Smb(0x2E, true, 0, "", ""), 1, "SMB - Read AndX"},
        {"a command the map does not know", Smb(0x36, false, 0, "", ""), 1, "L6 ?"},
        {"nothing behind the signature", "FF534D42", 0, "?"},
    };
    for (const Case& c : cases) {
        // The carriers call the info behind the signature.
        TestPacket packet(Bytes(c.smb.substr(8)));
        // substr(8) drops the eight hex digits of the four-byte FF 'SMB' signature. A known
        // command gives 1 and its name, the unknown 0x36 gives 1 and "L6 ?", and an empty
        // remainder gives 0 and "?".
        EXPECT_EQ(DecodeSMB::info_SMB(packet.get()), c.result) << c.what;
        EXPECT_EQ(packet.LayerName(kLayerHighest), c.highest) << c.what;
    }
    // A whole frame then goes through the Ethernet info, which has to reach SMB by itself and fill
    // both the higher and the highest layer names.
    TestPacket packet(Bytes(SmbOverSession(Smb(0x2E, true, 0, "", ""))));
    DecodeLan::info_Ethernet(packet.get());
    EXPECT_EQ(packet.LayerName(kLayerHigher), "SMB");
    EXPECT_EQ(packet.LayerName(kLayerHighest), "SMB - Read AndX");
}

TEST_F(SmbLibrary, DumpsTheHeaderWithItsErrorInformation) {
    // Signature, command 0x72, four status bytes, flags 0x98, flags2, twelve zero bytes and four
    // 16-bit words: 32 bytes in all.
    const std::string header32 =
        "FF534D42 72 00000000 98 0000 0000 00000000000000000000 0100 0200 0300 0400 ";
    // No words and no buffer: 35 bytes.
    const std::string header35 = header32 + "00 0000";
    // Status bytes are little-endian. With kFlags2Status, 22 00 00 C0 reads as C0000022; without
    // it the same four bytes split into error class, reserved byte and 16-bit code, so 01 00 02 00
    // is class 1 with code 2, "File not found". The unknown class 7 prints neither a code name nor
    // "Unknown Code". The 34-byte case drops the last byte of header35's byte count, and word
    // count 05 promises ten bytes where two follow.
    const DumpCase cases[] = {
        {"an NT status",
         SmbOverSession(Smb(0x73, true, kFlags2Status, "", "", "220000C0")),
         kDumpLevelAll,
         1,
         {"SMB - Server Message Block", "Delimiter", "ID", "SMB", "Command",
          "SMB - Session Setup AndX", "Status", "C0000022", "STATUS_ACCESS_DENIED", "Flags",
          "Response", "Flags2", "Status code", "Multiplex ID", "Parameter Word Count",
          "Buffer Byte Count"},
         {"Error class"}},
        {"a status the table does not know",
         SmbOverSession(Smb(0x73, true, kFlags2Status, "", "", "EFBEADDE")),
         kDumpLevelAll,
         1,
         {"Status", "Unknown Status"}},
        {"a DOS error",
         SmbOverSession(Smb(0x2D, true, 0, "", "", "01000200")),
         kDumpLevelAll,
         1,
         {"Error class", "DOS Error", "Reserved", "Error code", "File not found"},
         {"Status"}},
        {"an unknown error class",
         SmbOverSession(Smb(0x2D, true, 0, "", "", "07000200")),
         kDumpLevelAll,
         1,
         {"Unknown Class", "Error code"},
         {"File not found", "Unknown Code"}},
        {"below the highest level the ID and reserved bytes are skipped",
         SmbOverSession(Smb(0x2D, true, 0, "", "")),
         kDumpLevelCommon,
         1,
         {"SMB - Server Message Block", "Command", "High part of PID"},
         {"Delimiter", "Multiplex ID"}},
        // 34 bytes from the 0xFF byte are not enough, 35 are.
        {"34 bytes",
         Tcp(1030, 139, SessionMessage(header35.substr(0, header35.size() - 2))),
         kDumpLevelAll,
         kDumpResultError,
         {"ERROR - Unexpected end of packet"},
         {"Command"}},
        {"35 bytes",
         Tcp(1030, 139, SessionMessage(header35)),
         kDumpLevelAll,
         1,
         {"Command", "Multiplex ID", "Parameter Word Count", "Buffer Byte Count"}},
        {"an unknown command as hex",
         SmbOverSession(Smb(0x36, false, 0, "4142 4344", "5859")),
         kDumpLevelAll,
         1,
         {"Unknown Command", "Parameter Words:", "ABCD", "Buffer:", "XY"}},
        {"parameter words beyond the frame",
         Tcp(1030, 139, SessionMessage(header32 + "05 0100")),
         kDumpLevelAll,
         kDumpResultError,
         {"Parameter Word Count", "ERROR - Unexpected end of packet"}},
    };
    for (const DumpCase& c : cases) ExpectDump(c);
}

// Account name, primary domain, native OS and native LanMan, in the order the dump labels them.
const std::string kSetupBuffer = Z("user") + Z("DOMAIN") + Z("Unix") + Z("Samba");

// Session Setup AndX (13 words) whose AndX offset names where the Tree
// Connect AndX that follows starts.
std::string SetupAndTreeConnect(unsigned offset, const std::string& gap) {
    // Thirteen words, 26 bytes: AndX command 0x75 (printed as Tree Connect AndX), a reserved byte,
    // the little-endian AndX offset, then the remaining setup words with zero password lengths.
    const std::string setupWords =
        "75 00 " + Le16(offset) + " 0411 3200 0000 00000000 0000 0000 00000000 00000000";
    // No further AndX command (0xFF), offset 0, flags 0 and password length 1, which the single 00
    // byte opening treeBuffer supplies.
    const std::string treeWords = "FF 00 0000 0000 0100";
    const std::string treeBuffer = "00" + Z("\\\\SERVER\\IPC$") + Z("?????");
    // The chained command follows the setup's buffer after `gap`, with word count 04 and a byte
    // count taken from treeBuffer, so only the offset decides whether it is reached.
    return SmbOverSession(Smb(0x73, false, 0, setupWords, kSetupBuffer) + gap + "04" + treeWords +
                          Le16(static_cast<unsigned>(Length(treeBuffer))) + treeBuffer);
}

TEST_F(SmbLibrary, WalksTheAndXChainAndEndsItOnABadOffset) {
    // Header, word count, 13 words, byte count and buffer.
    const unsigned kEndOfSetup = static_cast<unsigned>(32 + 1 + 26 + 2 + Length(kSetupBuffer));
    // Offset 40 falls inside the Session Setup's own words and is rejected as AndX offset trouble,
    // while 0xFFF0 lies past the frame. In the Logoff chain the first command's two words point to
    // 39. Each chained block is 7 bytes (word count, 74 00, offset, zero byte count), so the
    // blocks start at 39 and 46. The last offset, 53, equals the frame's end, so the walk stops
    // with an unexpected end instead of going round again.
    const DumpCase cases[] = {
        {"the next command where the first one ends",
         SetupAndTreeConnect(kEndOfSetup, ""),
         kDumpLevelAll,
         1,
         {"SMB - Session Setup AndX", "AndX Cmd", "SMB - Tree Connect AndX",
          "Account Name:", "user", "Native LanMan:", "Samba",
          "Chained command  (SMB - Tree Connect AndX):", "Password Length",
          "Path:", "\\\\SERVER\\IPC$", "Service:", "?????"},
         {"Unused:", "ERROR"}},
        {"two unused bytes between the commands",
         SetupAndTreeConnect(kEndOfSetup + 2, "5A5A"),
         kDumpLevelAll,
         1,
         {"Chained command", "Unused:", "ZZ", "Path:"}},
        {"an offset pointing back into the first command",
         SetupAndTreeConnect(40, ""),
         kDumpLevelAll,
         kDumpResultError,
         {"Chained command", "ERROR - Decode error - AndX Offset trouble"},
         {"Path:"}},
        {"an offset past the frame",
         SetupAndTreeConnect(0xFFF0, ""),
         kDumpLevelAll,
         kDumpResultError,
         {"Chained command", "ERROR - Unexpected end of packet"},
         {"Path:"}},
        // A chain that names itself again and again still ends at the frame.
        {"a chain naming Logoff AndX again at each step",
         SmbOverSession(Smb(0x74, false, 0, "74 00 " + Le16(32 + 1 + 4 + 2), "") + "02 74 00 " +
                        Le16(32 + 1 + 4 + 2 + 7) + "0000 02 74 00 " + Le16(32 + 1 + 4 + 2 + 14) +
                        "0000"),
         kDumpLevelAll,
         kDumpResultError,
         {"Chained command  (SMB - Logoff AndX):", "Chained command  (SMB - Logoff AndX):",
          "ERROR - Unexpected end of packet"}},
    };
    for (const DumpCase& c : cases) ExpectDump(c);
}

// In the negotiate request each dialect carries format byte 02; the 04 before the second one
// yields "Unexpected buffer format" and an error result, so no second dialect index is printed.
// Both transactions start with setup word 1, yet it is named Write mailslot with three setup words
// and Set pipe handle state with two. A setup count of 9 with no setup words present ends in an
// unexpected end.
TEST_F(SmbLibrary, PrintsTheCommandBodies) {
    // The AndX fields and one more word; the byte after it is the lock type, where 0x10 selects
    // the large-file range layout.
    const std::string lockHeader = "FF 00 0000 0040 ";
    // Oplock level, timeout, zero unlocks and one lock, so the buffer holds one range: 20 bytes in
    // large-file form (PID, pad, offset high and low, length high and low), 10 bytes otherwise
    // (PID, offset, length).
    const std::string lockRest = " 00 FFFFFFFF 0000 0100";
    // Password lengths 2 ANSI and 0 Unicode; capabilities D4000000 is little-endian 0x000000D4,
    // which the dump shows with Unicode on.
    const std::string setup13Unicode =
        "FF 00 0000 0411 3200 0000 00000000 0200 0000 00000000 D4000000";
    // Seventeen words, 34 bytes: dialect 5, security mode 3, the sizes and session key,
    // capabilities FCF30080 (0x8000F3FC), eight time bytes that print a 2022 time, timezone C4FF
    // (0xFFC4, signed -60) and key length 0. The buffer is therefore a 16-byte GUID followed by
    // the security blob.
    const std::string negotiate17 =
        "0500 03 3200 0100 04410000 00000100 00000000 FCF30080 "
        "00D67B9D5C55D801 C4FF 00";
    // The second negotiate response has capabilities FC030000 without the top bit set, and a key
    // length of 8. Its buffer is therefore an 8-byte encryption key and a UTF-16 domain name, with
    // no GUID. Password lengths of 16 and 16 against a one-byte buffer give "Length mismatch" and
    // an error result.
    const DumpCase cases[] = {
        {"a large-file lock",
         SmbOverSession(Smb(0x24, false, 0, lockHeader + "10" + lockRest,
                            "0100 0000 00000000 00100000 00000000 00020000")),
         kDumpLevelAll,
         1,
         {"Lock Type", "Large Files on", "Number of Locks", "Lock ranges:", "PID", "Pad",
          "Offset High", "Offset Low", "Length High", "Length Low"}},
        {"a small lock",
         SmbOverSession(
             Smb(0x24, false, 0, lockHeader + "00" + lockRest, "0100 00100000 00020000")),
         kDumpLevelAll,
         1,
         {"Lock ranges:", "PID", "Offset", "Length"},
         {"Offset High", "Pad"}},
        // The account name would start at an odd offset from the 0xFF byte.
        {"a Unicode session setup",
         SmbOverSession(
             Smb(0x73, false, kFlags2Unicode, setup13Unicode,
                 "4142 00" + Utf16("user") + Utf16("DOM") + Utf16("Unix") + Utf16("Samba"))),
         kDumpLevelAll,
         1,
         {"Password Length ANSI", "Password Length Unicode", "Client Capabilities", "Unicode on",
          "Password ANSI:", "AB", "Padding", "Account Name:", "user", "Primary Domain:", "DOM",
          "Native OS:", "Unix", "Native LanMan:", "Samba"}},
        {"passwords longer than the buffer",
         SmbOverSession(Smb(0x73, false, 0,
                            "FF 00 0000 0411 3200 0000 00000000 1000 1000 00000000 D4000000",
                            "00")),
         kDumpLevelAll,
         kDumpResultError,
         {"Buffer:", "ERROR - Length mismatch"}},
        {"an NT negotiate response with extended security",
         SmbOverSession(Smb(0x72, true, 0, negotiate17,
                            "00112233445566778899AABBCCDDEEFF 604806062B0601050502")),
         kDumpLevelAll,
         1,
         {"Dialect Index", "Security Mode", "Max transmit buffer size", "Session Key",
          "Server Capabilities", "Extended Security on", "Server Time", "2022",
          "Server Timezone [min]", "-60", "GUID:", "Security Blob:"},
         {"Domain Name:"}},
        {"an NT negotiate response naming its domain",
         SmbOverSession(Smb(0x72, true, 0,
                            "0500 03 3200 0100 04410000 00000100 00000000 FC030000 "
                            "0000000000000000 0000 08",
                            "0102030405060708" + Utf16("DOM"))),
         kDumpLevelAll,
         1,
         {"Encryption Key:", "Domain Name:", "DOM"},
         {"GUID:"}},
        {"a negotiate request offering a format 4 dialect",
         SmbOverSession(
             Smb(0x72, false, 0, "", "02" + Z("PC NETWORK PROGRAM 1.0") + "04" + Z("NT LM 0.12"))),
         kDumpLevelAll,
         kDumpResultError,
         {"Dialect #0", "PC NETWORK PROGRAM 1.0", "Buffer Format", "Unexpected buffer format",
          "NT LM 0.12"},
         {"Dialect #1"}},
        {"a mailslot transaction",
         SmbOverSession(
             Smb(0x25, false, 0,
                 "0000 0400 0000 0000 00 00 0000 00000000 0000 0000 0000 0400 5600 03 00 "
                 "0100 0100 0200",
                 "00")),
         kDumpLevelAll,
         1,
         {"Setup Words", "Setup[0]", "Write mailslot", "Setup[1]", "Setup[2]"}},
        {"a pipe transaction with two setup words",
         SmbOverSession(
             Smb(0x25, false, 0,
                 "0000 0400 0000 0000 00 00 0000 00000000 0000 0000 0000 0400 5600 02 00 "
                 "0100 0040",
                 "00")),
         kDumpLevelAll,
         1,
         {"Setup[0]", "Set pipe handle state", "Setup[1]"},
         {"Write mailslot"}},
        {"setup words beyond the parameter words",
         SmbOverSession(
             Smb(0x25, false, 0,
                 "0000 0400 0000 0000 00 00 0000 00000000 0000 0000 0000 0400 5600 09 00", "00")),
         kDumpLevelAll,
         kDumpResultError,
         {"Setup Words", "ERROR - Unexpected end of packet"}},
        {"an NT create request",
         SmbOverSession(Smb(0xA2, false, kFlags2Unicode,
                            "FF 00 0000 00 0A00 16000000 00000000 "
                            "9F011200 0000000000000000 80000000 "
                            "07000000 01000000 40000000 02000000 03",
                            "00" + Utf16("a.txt").substr(0, 20))),
         kDumpLevelAll,
         1,
         {"Name Length", "Desired Access", "GENERIC_READ off", "READ_CONTROL on", "Share Access",
          "Create Disposition", "Open existing", "Create Impersonation", "Impersonation",
          "Name:", "Padding", "a.txt"}},
        {"a read response with its data",
         SmbOverSession(Smb(0x2E, true, 0,
                            "FF 00 0000 FFFF 0000 0000 0300 3C00 0000 00000000 00000000",
                            "00 414243")),
         kDumpLevelAll,
         1,
         {"Data Length", "Data Offset", "Padding", "Data:", "ABC"}},
        {"a word count the printer does not expect",
         SmbOverSession(Smb(0x73, false, 0, "FF 00 0000 0000 0000", "")),
         kDumpLevelAll,
         1,
         {"Unexpected word count"},
         {"AndX Cmd"}},
        {"an old and a new name",
         SmbOverSession(Smb(0x07, false, 0, "1600", "04" + Z("old.txt") + "04" + Z("new.txt"))),
         kDumpLevelAll,
         1,
         {"Search Attributes", "Old Filename:", "old.txt", "New Filename:", "new.txt"}},
        {"a name without its terminator",
         SmbOverSession(Smb(0x01, false, 0, "", "04" + Hex("dir"))),
         kDumpLevelAll,
         1,
         {"Directory Name:", "End of string not found", "dir"}},
    };
    // In the NT create request, name length 10 is five UTF-16 characters after one pad byte, and
    // substr(0, 20) keeps just those ten bytes without a terminator. The read response's data
    // offset 0x3C is 60 = 32 + 1 + 24 + 2 + one pad byte, where the three data bytes start. Five
    // words in a Session Setup request are unexpected, so its AndX fields are not printed. The
    // directory name has no zero byte.
    for (const DumpCase& c : cases) ExpectDump(c);
}

}  // namespace
