#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "addressdb/addr_database.h"

// Messages of the string table that a rejected address text shows.
inline constexpr uint32_t kMsgAddressLength = 166;   // "exactly %d characters"
inline constexpr uint32_t kMsgOsiSysIdLength = 186;  // even number of characters, 2 to 16
inline constexpr uint32_t kMsgVLanIdRange = 292;     // VLAN id 1 to 4095
// The text is not an address of the family (a heading line of a file, a word
// typed into the wrong page, a line of a file in another encoding).
inline constexpr uint32_t kMsgAddressNotParsed = 23010;

// Releases the key's reference when the owner goes.
struct AddrKeyRelease {
    void operator()(const omDirBaseAddrName* key) const {
        if (key) key->Release();
    }
};
using AddrKeyPtr = std::unique_ptr<omDirBaseAddrName, AddrKeyRelease>;

// What an address text gave: a key of the family (one reference), or the
// message (and its number argument) that tells why there is none.
struct AddrKeyParse {
    AddrKeyPtr key;
    uint32_t messageId = 0;
    int messageArg = 0;

    bool Accepted() const { return key != nullptr; }
};

// The key an address text stands for in a family, without the database. The
// whole text must be the address: a text with anything else in it is refused
// (kMsgAddressNotParsed unless the family has a message of its own), so that
// garbage never names the all-zero address or a prefix of itself.
//  - MAC: exactly 12 hex digits (other lengths: 166 with 12);
//  - IPv4: four decimal numbers of 0 to 255 separated by "." (inet_pton's
//    form: no leading zeros);
//  - IPv6: the text forms of RFC 4291 (eight groups of 1 to 4 hex digits,
//    one "::" for a run of zero groups, the last 32 bits optionally dotted);
//  - OSI system id: an even number of 2 to 16 hex digits (else 186);
//  - Novell: network ":" node of up to 8 and 12 hex digits, each left-padded
//    with "0"; without ":" the whole text is the node;
//  - NetBIOS: exactly 32 hex digits (other lengths: 166 with 32);
//  - VLAN: a decimal number from 1 to 4095 (else 292);
//  - group: the text is the group name (an empty name is refused).
// A key that no pool had room for is refused with message 0.
AddrKeyParse ParseAddressKey(AddrFamily family, std::string_view text);

// The same, and the database entry of the key found or added (lent); null
// when the text is refused or no memory was left.
struct AddrParse : AddrKeyParse {
    CAddrInfo* info = nullptr;
};
AddrParse ParseAddress(AddrFamily family, std::string_view text, CAddrDatabase& database);

// The text without any white-space character (how typed addresses are read).
std::string RemoveWhiteSpace(std::string_view text);
// The text without leading and trailing white space.
std::string_view TrimWhiteSpace(std::string_view text);
