/*
 * Decode records are placement-constructed in a fixed pool that is never deleted, and each starts
 * with one reference and every layer slot at the none descriptor. Release returns a record to the
 * pool when the last reference goes. GetTopLayer and GetBackColor scan the slots from highest down
 * and store their results in the caches the header's readers consult.
 */
#include "decode/packet_decode_info.h"

#include <new>

#include "foundation/values/fixed_pool.h"

namespace {

omFixedPool& DecodeInfoPool() {
    // Outlives every holder: records may still be released during exit.
    static omFixedPool* pool = new omFixedPool(sizeof(CPacketDecodeInfo));
    return *pool;
}

}  // namespace

CPacketDecodeInfo::CPacketDecodeInfo()
    : link(NoneDescriptor()),
      network(NoneDescriptor()),
      transport(NoneDescriptor()),
      higher(NoneDescriptor()),
      highest(NoneDescriptor()) {}

// One record per frame: the pool's free list is safe for concurrent use on its
// own, so the pool's re-entrant lock is not taken on this path.
CPacketDecodeInfo* CPacketDecodeInfo::Create() {
    void* memory = DecodeInfoPool().Alloc();
    return memory ? new (memory) CPacketDecodeInfo : nullptr;
}

void CPacketDecodeInfo::Release() {
    // fetch_sub returns the count before the decrement, so only the holder that takes it from 1 to
    // 0 destroys the record. The destructor is run by hand because the memory came from the pool.
    if (refCount_.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    this->~CPacketDecodeInfo();
    DecodeInfoPool().Free(this);
}

const omDecodeDataElem*& CPacketDecodeInfo::Layer(int level) {
    switch (level) {
        case kLayerLink:
            return link;
        case kLayerNetwork:
            return network;
        case kLayerTransport:
            return transport;
        case kLayerHigher:
            return higher;
        // Level 6 and any value outside 2 to 5 select the highest slot.
        default:
            return highest;
    }
}

const omDecodeDataElem* CPacketDecodeInfo::Layer(int level) const {
    return const_cast<CPacketDecodeInfo*>(this)->Layer(level);
}

void CPacketDecodeInfo::ResetLayersFrom(int level, const omDecodeDataElem* placeholder) {
    switch (level) {
        case kLayerNetwork:
            l3Destination = l3Source = nullptr;
            network = transport = higher = highest = placeholder;
            break;
        case kLayerTransport:
            transport = higher = highest = placeholder;
            break;
        case kLayerHigher:
            higher = highest = placeholder;
            break;
        case kLayerHighest:
            highest = placeholder;
            break;
        // Level 7 leaves every slot as it is. Level 2 and any unlisted level reset the link slot,
        // every layer above it and all five address pointers.
        case 7:
            break;
        default:
            vlan = l2Destination = l2Source = l3Destination = l3Source = nullptr;
            link = network = transport = higher = highest = placeholder;
            break;
    }
}

const omDecodeDataElem* CPacketDecodeInfo::GetTopLayer() {
    const omDecodeDataElem* top = UnrecognisedDescriptor();
    // With highest and higher at none and transport set, transport is returned; if all five slots
    // are none, the unrecognised descriptor is returned.
    for (const omDecodeDataElem* layer : {highest, higher, transport, network, link}) {
        if (layer != NoneDescriptor()) {
            top = layer;
            break;
        }
    }
    topLayer_.store(top, std::memory_order_relaxed);
    return top;
}

omColor CPacketDecodeInfo::GetBackColor() {
    omColor color = kDefaultPacketBackColor;
    for (const omDecodeDataElem* layer : {highest, higher, transport, network, link}) {
        const omColor c = layer->InheritedBackColor();
        if (c != kNoBackColor) {
            color = c;
            break;
        }
    }
    backColor_.store(color, std::memory_order_relaxed);
    return color;
}
