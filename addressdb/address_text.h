#pragma once

#include <cstdint>
#include <span>
#include <string>

// Text forms of the address families. They are pure functions: the address
// infos, the dump writer, the packet lists and the statistics all print
// addresses through them.

// Two upper-case hex digits per byte, no separator.
std::string FormatHexBytes(std::span<const uint8_t> bytes);

// 12 upper-case hex digits.
std::string FormatMacAddress(std::span<const uint8_t, 6> bytes);

// Dotted decimal, first byte first.
std::string FormatIp4Address(std::span<const uint8_t, 4> bytes);

// Eight groups in upper-case hex without leading zeros; the first run of zero
// groups (even a single one) is compressed to "::".
std::string FormatIp6Address(std::span<const uint8_t, 16> bytes);

// Two upper-case hex digits per byte of a system id (1 to 8 bytes).
std::string FormatOsiSysId(std::span<const uint8_t> bytes);

// Network and node in hex, joined by ":" (21 characters).
std::string FormatNovellAddress(std::span<const uint8_t, 4> network,
                                std::span<const uint8_t, 6> node);

// The printable characters (0x21 to 0x7E) of the first 15 bytes, ":" and the
// hex suffix byte. With richText the result is escaped for the rich-text dump.
std::string FormatNetBIOSName(std::span<const uint8_t, 16> bytes, bool richText = false);

// The VLAN id in decimal.
std::string FormatVLanId(uint16_t id);
