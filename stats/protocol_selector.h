#pragma once

#include "decode/decode_data_elem.h"
#include "decode/packet_decode_info.h"

// How a protocol statistics picks the protocol of a packet. The selector is
// part of the collector type, so nothing is decided per packet.
enum class StatSelector {
    kNone,  // the type counts no protocol
    kL2Basic,
    kL2Detailed,
    kL3Basic,
    kL3Detailed,
    kL4Basic,
    kL4Detailed,
    kHighestBasic,
    kHighestDetailed,
};

// Basic rule: climb at most two parents (to the grandparent when there is one),
// then take the representative; null when it has none.
inline const omDecodeDataElem* BasicProtocol(const omDecodeDataElem* d) {
    if (const omDecodeDataElem* parent = d->parent) d = parent->parent ? parent->parent : parent;
    return d->representative;
}

// Detailed rule: the descriptor's own representative.
inline const omDecodeDataElem* DetailedProtocol(const omDecodeDataElem* d) {
    return d->representative;
}

// The protocol under which a packet counts, or null when it does not count.
// An unrecognised layer ("?") counts as a protocol of its own.
template <StatSelector S>
const omDecodeDataElem* SelectProtocol(CPacketDecodeInfo& info) {
    constexpr bool kBasic =
        S == StatSelector::kL2Basic || S == StatSelector::kL3Basic || S == StatSelector::kL4Basic;
    if constexpr (S == StatSelector::kHighestBasic) {
        if (info.higher != NoneDescriptor()) return DetailedProtocol(info.higher);
        const omDecodeDataElem* top = info.TopLayer();
        return top == UnrecognisedDescriptor() ? nullptr : BasicProtocol(top);
    } else if constexpr (S == StatSelector::kHighestDetailed) {
        const omDecodeDataElem* top = info.TopLayer();
        return top == UnrecognisedDescriptor() ? nullptr : DetailedProtocol(top);
    } else {
        static_assert(S != StatSelector::kNone);
        const omDecodeDataElem* d =
            S == StatSelector::kL2Basic || S == StatSelector::kL2Detailed   ? info.link
            : S == StatSelector::kL3Basic || S == StatSelector::kL3Detailed ? info.network
                                                                            : info.transport;
        if (d == NoneDescriptor()) return nullptr;
        return kBasic ? BasicProtocol(d) : DetailedProtocol(d);
    }
}
