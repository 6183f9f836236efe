#pragma once

#include "addressdb/addr_group_info.h"
#include "addressdb/address_info.h"
#include "decode/packet_decode_info.h"

// Which addresses a collector reads from the decode record.
enum class StatLayer { kL2, kL3 };

// An address info, or its group's info when the collector counts groups and
// the address has a group. Every address info of the program is a CAddrInfo
// (the placeholders too). Null stays null: an interface without a MAC address
// has no info.
template <bool kGroups>
IF_AddressInfo* StatAddressOf(IF_AddressInfo* info) {
    if constexpr (kGroups) {
        if (!info) return nullptr;
        if (CAddrGroupInfo* group = static_cast<CAddrInfo*>(info)->Group()) return group;
    }
    return info;
}

template <StatLayer L, bool kGroups>
IF_AddressInfo* StatSourceOf(const CPacketDecodeInfo& info) {
    return StatAddressOf<kGroups>(L == StatLayer::kL2 ? info.l2Source : info.l3Source);
}

template <StatLayer L, bool kGroups>
IF_AddressInfo* StatDestinationOf(const CPacketDecodeInfo& info) {
    return StatAddressOf<kGroups>(L == StatLayer::kL2 ? info.l2Destination : info.l3Destination);
}
