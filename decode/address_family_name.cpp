#include "decode/address_family_name.h"

#include <array>

namespace {

constexpr std::array<const char*, 22> kNames = {
    "Unspecified",
    "local",
    "INET",
    "Arpanet",
    "PUP",
    "CHAOS",
    "IPX",
    "ISO",
    "ECMA",
    "DATAKIT",
    "CCITT",
    "SNA",
    "DECnet",
    "DLI",
    "LAT",
    "Hyperchannel",
    "AppleTalk",
    "NetBIOS",
    "INET6/VoiceView",
    "FireFox",
    "",
    "Banyan",
};

}  // namespace

const char* AddressFamilyName(uint32_t family) {
    return family < kNames.size() ? kNames[family] : "Unkown Address Family";
}
