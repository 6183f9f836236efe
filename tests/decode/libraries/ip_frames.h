#pragma once

// IP frames for the decode-library tests, as hex text (decode_test::Bytes).

#include <string>

namespace decode_test {

inline const std::string kEthernetIp4 = "FFFFFFFFFFFF 001122334455 0800 ";
inline const std::string kEthernetIp6 = "FFFFFFFFFFFF 001122334455 86DD ";

// An IPv4 header of 20 bytes from 192.168.0.1 to 192.168.0.2: total length,
// protocol and flags/fragment offset given.
inline std::string Ip4(const std::string& totalLength, const std::string& protocol,
                       const std::string& fragmentation = "0000") {
    return "4500" + totalLength + "0001" + fragmentation + "40" + protocol +
           "0000 C0A80001 C0A80002 ";
}

// An IPv6 header from fe80::1 to ff02::1: payload length and next header given.
inline std::string Ip6(const std::string& payloadLength, const std::string& nextHeader) {
    return "60000000" + payloadLength + nextHeader + "40" +
           "FE800000000000000000000000000001 FF020000000000000000000000000001 ";
}

}  // namespace decode_test
