#pragma once

#include <atomic>
#include <cstdint>

#include "decode/decode_data_elem.h"

class IF_AddressInfo;
class CDeviceInfo;
class CPacketSourceBase;

inline constexpr omColor kDefaultPacketBackColor = 0xFFFFFF;

// Layer levels of the decode record.
enum DecodeLayer : int {
    kLayerLink = 2,
    kLayerNetwork = 3,
    kLayerTransport = 4,
    kLayerHigher = 5,
    kLayerHighest = 6,
};

// Everything the decoders found out about one frame, shared by every packet,
// copy and row made over it. Pooled; reference counted.
//
// Classification writes the record before it is shared, so the layer and
// address slots are plain. flags and the two caches are written later by
// whoever shows the packet, hence atomic.
class CPacketDecodeInfo {
  public:
    // A fresh record from the pool (refCount 1, layers none), or null when the
    // pool is exhausted.
    static CPacketDecodeInfo* Create();

    void AddRef() { refCount_.fetch_add(1, std::memory_order_relaxed); }
    // Returns the record to its pool when the last reference goes.
    void Release();
    int32_t RefCount() const { return refCount_.load(std::memory_order_relaxed); }

    // Reset from a layer upward to the none / the unrecognised descriptor.
    void ClearLayersFrom(int level) { ResetLayersFrom(level, NoneDescriptor()); }
    void MarkLayersUnknownFrom(int level) { ResetLayersFrom(level, UnrecognisedDescriptor()); }

    // The descriptor slot of a layer level 2..6.
    const omDecodeDataElem*& Layer(int level);
    const omDecodeDataElem* Layer(int level) const;

    const omDecodeDataElem* GetTopLayer();
    omColor GetBackColor();
    // Readers take the caches and compute only what is not cached yet.
    const omDecodeDataElem* TopLayer() {
        const omDecodeDataElem* top = topLayer_.load(std::memory_order_relaxed);
        return top ? top : GetTopLayer();
    }
    omColor BackColor() {
        const omColor c = backColor_.load(std::memory_order_relaxed);
        return c != -1 ? c : GetBackColor();
    }
    // Protocol colours changed: the next BackColor() recomputes.
    void ResetBackColor() { backColor_.store(-1, std::memory_order_relaxed); }

    // The adapter description of the source that produced the frame; null
    // when the record has no source.
    CDeviceInfo* GetDeviceInfo() const;

    // Bit of Flags(): the user bookmarked the frame (kept in packet-list files).
    static constexpr uint32_t kBookmarkFlag = 1;
    uint32_t Flags() const { return flags_.load(std::memory_order_relaxed); }
    void SetFlags(uint32_t f) { flags_.store(f, std::memory_order_relaxed); }
    void ToggleFlags(uint32_t bits) { flags_.fetch_xor(bits, std::memory_order_relaxed); }
    void ClearFlags(uint32_t bits) { flags_.fetch_and(~bits, std::memory_order_relaxed); }

    uint32_t recordLength = 0;
    IF_AddressInfo* vlan = nullptr;
    IF_AddressInfo* l2Destination = nullptr;
    IF_AddressInfo* l2Source = nullptr;
    IF_AddressInfo* l3Destination = nullptr;
    IF_AddressInfo* l3Source = nullptr;
    const omDecodeDataElem* link;
    const omDecodeDataElem* network;
    const omDecodeDataElem* transport;
    const omDecodeDataElem* higher;
    const omDecodeDataElem* highest;
    CPacketSourceBase* source = nullptr;

  private:
    CPacketDecodeInfo();
    ~CPacketDecodeInfo() = default;
    void ResetLayersFrom(int level, const omDecodeDataElem* placeholder);

    std::atomic<int32_t> refCount_{1};
    std::atomic<uint32_t> flags_{0};
    std::atomic<omColor> backColor_{-1};
    std::atomic<const omDecodeDataElem*> topLayer_{nullptr};
};
