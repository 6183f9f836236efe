#pragma once

// Frames for the NetBIOS and SMB tests, as hex text: Ethernet carriers, the
// NetBIOS headers and SMB messages.

#include <cstdint>
#include <cstdio>
#include <string>

#include "decode_library_fixture.h"
#include "name_learning_fixture.h"

namespace netbios_test {

using decode_test::Bytes;
using decode_test::Hex;

inline size_t Length(const std::string& hex) { return Bytes(hex).size(); }

inline std::string Hex8(unsigned v) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X", v & 0xFF);
    return text;
}
inline std::string Be16(unsigned v) { return Hex8(v >> 8) + Hex8(v); }
inline std::string Le16(unsigned v) { return Hex8(v) + Hex8(v >> 8); }
inline std::string Le32(uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }

// A 16-byte NetBIOS name: 15 characters padded with blanks and the suffix.
inline std::string NetbiosName(const std::string& name, unsigned suffix) {
    return Hex((name + std::string(15, ' ')).substr(0, 15)) + Hex8(suffix);
}
// The same name in the first-level encoding of RFC 1001, as a label.
inline std::string EncodedName(const std::string& name, unsigned suffix) {
    const std::string bytes = (name + std::string(15, ' ')).substr(0, 15) + char(suffix);
    std::string label;
    for (const char c : bytes) {
        label += char('A' + (static_cast<uint8_t>(c) >> 4));
        label += char('A' + (static_cast<uint8_t>(c) & 0x0F));
    }
    return "20" + Hex(label) + "00";
}

const std::string kWorkgroup = NetbiosName("WORKGROUP", 0x1D);
const std::string kHost = NetbiosName("HOST1", 0x00);

// Ethernet 802.3 with the NetBIOS SAP.
inline std::string Nbf(const std::string& frame) {
    return "030000000001 001122334455 " + Be16(3 + Length(frame)) + " F0F003 " + frame;
}
// An NBF header of a connectionless command (44 bytes).
inline std::string NbfConnectionless(unsigned command, const std::string& data2 = "0000",
                                     const std::string& dest = kWorkgroup,
                                     const std::string& src = kHost) {
    return "2C00 FFEF " + Hex8(command) + " 00 " + data2 + " 0000 0000 " + dest + src;
}
// An NBF header of a session command (14 bytes).
inline std::string NbfSession(unsigned command, const std::string& fields = "00 0000 0000 0000") {
    return "0E00 FFEF " + Hex8(command) + " " + fields + " 05 06";
}

// Ethernet II, IPv4 from 10.0.0.1 to 10.0.0.2, and a TCP or UDP header.
inline std::string Ip4(unsigned protocol, const std::string& transport) {
    return "FFFFFFFFFFFF 001122334455 0800 45 00 " + Be16(20 + Length(transport)) +
           " 0000 0000 40 " + Hex8(protocol) + " 0000 0A000001 0A000002 " + transport;
}
inline std::string Tcp(unsigned source, unsigned destination, const std::string& payload) {
    return Ip4(
        6, Be16(source) + Be16(destination) + " 00000001 00000000 5018 FFFF 0000 0000 " + payload);
}
inline std::string Udp(unsigned source, unsigned destination, const std::string& payload) {
    return Ip4(17,
               Be16(source) + Be16(destination) + Be16(8 + Length(payload)) + "0000 " + payload);
}
// A session message around a payload.
inline std::string SessionMessage(const std::string& payload) {
    return "00 00 " + Be16(Length(payload)) + " " + payload;
}

constexpr uint16_t kFlags2Unicode = 0x8000;
constexpr uint16_t kFlags2Status = 0x4000;

// An SMB message: the 32-byte header, the parameter words and the buffer.
inline std::string Smb(unsigned command, bool response, uint16_t flags2, const std::string& words,
                       const std::string& buffer, const std::string& error = "00000000") {
    return "FF534D42 " + Hex8(command) + " " + error + (response ? " 98 " : " 18 ") + Le16(flags2) +
           " 0000 00000000000000000000 0100 0200 0300 0400 " +
           Hex8(static_cast<unsigned>(Length(words) / 2)) + " " + words + " " +
           Le16(static_cast<unsigned>(Length(buffer))) + " " + buffer;
}
// An SMB message over TCP port 139.
inline std::string SmbOverSession(const std::string& smb) {
    return Tcp(1030, 139, SessionMessage(smb));
}

}  // namespace netbios_test
