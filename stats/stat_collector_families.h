#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "capture/device_info.h"
#include "capture/packet_source_base.h"
#include "decode/packet.h"
#include "decode/packet_decode_info.h"
#include "stats/protocol_selector.h"
#include "stats/stat_address_order.h"
#include "stats/stat_address_sides.h"
#include "stats/stat_arrays.h"
#include "stats/stat_collector_base.h"

// A packet as a collector counts it: its key parts (their meaning is the
// family's), its frame length and the lookups of the one or two entries it
// updates, with the cache lines of an entry the lookups read.
struct StatFrame {
    const void* key1;
    const void* key2;
    const void* key3;
    uint32_t bytes;
    uint16_t lookups;  // 1 or 2: how many of the probes are used
    uint16_t lines;
    omHashRecordStore::Probe probes[2];
};

// What duplex and non-duplex collectors share: closing intervals, totals,
// batching and the lookup of entries.
//
// Packets are counted in batches: a family's CountPacket<Traits> (the body of the
// collect function of every type of the family; Traits supplies the layer, the
// group substitution and the protocol selector of the type) turns the packet
// into a StatFrame and hands it to Take. Once a batch is full, the first
// records of every frame's hash chains are fetched from memory together, then
// the family's CountFrame counts each frame in the order the packets came. With
// many entries nearly every lookup misses the cache; a batch waits for memory
// once instead of once per packet. Frames still waiting are counted before an
// interval closes, so every interval, row and order is as if each packet had
// been counted on arrival; a new entry's row notice comes with its batch.
template <class Entry, class Array, class Family>
class CStatCollectorOf : public CStatCollectorBase {
  public:
    using Total = std::conditional_t<std::is_same_v<Entry, StatDuplexEntry>, omDirDuplexStatData,
                                     omDirNonDuplexStatData>;
    static constexpr StatColumnTable kColumnTable = std::is_same_v<Entry, StatDuplexEntry>
                                                        ? StatColumnTable::kDuplex
                                                        : StatColumnTable::kNonDuplex;
    static constexpr uint32_t kBatchFrames = 32;

    const omValArrayBase& EntryArray() const override { return entries_; }
    const omValBaseData& TotalRecord() const override { return total_; }

    void CountWaitingFrames() override {
        const omHashRecordStore& store = entries_.Store();
        for (uint32_t i = 0; i < waiting_; ++i) {
            const StatFrame& f = frames_[i];
            for (uint32_t h = 0; h < f.lookups; ++h) store.PrefetchFirst(f.probes[h], f.lines);
        }
        for (uint32_t i = 0; i < waiting_; ++i) {
            const StatFrame& f = frames_[i];
            for (uint32_t h = 0; h < f.lookups; ++h) store.PrefetchSecond(f.probes[h], f.lines);
        }
        for (uint32_t i = 0; i < waiting_; ++i) static_cast<Family*>(this)->CountFrame(frames_[i]);
        waiting_ = 0;
    }

    void Tick() override {
        CountWaitingFrames();
        const int slot = slot_;
        entries_.ForEachEntry([slot](Entry& e) { e.RotateInterval(slot); });
        slot_ = (slot + 1) % Entry::kRingSlots;
    }

    void UpdateTotals() override {
        total_.ClearTotalsAndWindows();
        entries_.ForEachEntry([this](const Entry& e) { e.AddInto(total_); });
    }

    int RingSlot() const { return slot_; }
    // False when the entry array could not get its first memory.
    bool IsReady() const { return entries_.Store().IsInitialised(); }

  protected:
    explicit CStatCollectorOf(const StatArrayParams& params) { entries_.Init(params); }

    // Queues a frame of one entry (hash2 unused) or two: the buckets start
    // loading now, the records when the batch is counted. The frame is written
    // in place, field by field.
    void Take(const void* k1, const void* k2, const void* k3, uint32_t bytes, uint16_t lines,
              uint32_t hash1) {
        StatFrame& f = Queue(k1, k2, k3, bytes, 1, lines);
        f.probes[0] = entries_.Store().StartProbe(hash1);
        Queued();
    }
    void Take(const void* k1, const void* k2, const void* k3, uint32_t bytes, uint16_t lines,
              uint32_t hash1, uint32_t hash2) {
        StatFrame& f = Queue(k1, k2, k3, bytes, 2, lines);
        f.probes[0] = entries_.Store().StartProbe(hash1);
        f.probes[1] = entries_.Store().StartProbe(hash2);
        Queued();
    }

    // The entry that `match` accepts among those of the probe's hash, made by
    // `init` (and announced to the owner) when new; null when the array cannot
    // grow.
    template <class Match, class Init>
    Entry* Lookup(const omHashRecordStore::Probe& probe, Match&& match, Init&& init) {
        bool created = false;
        Entry* e = entries_.FindOrAdd(probe, match, init, created);
        if (created) NotifyNewRow(entries_.OffsetOf(e));
        return e;
    }

    // The entry whose key parts are these, in this order. Whether a collector's
    // entries have a key 3 is fixed by its type, so without one (null) it is
    // not compared: for duplex entries it lies beyond the first cache line.
    Entry* LookupKey(const omHashRecordStore::Probe& probe, const void* k1, const void* k2,
                     const void* k3) {
        return Lookup(
            probe,
            [=](const Entry& e) { return e.key1 == k1 && e.key2 == k2 && (!k3 || e.key3 == k3); },
            [=](Entry& e) {
                e.key1 = k1;
                e.key2 = k2;
                e.key3 = k3;
            });
    }

    // Cache lines of an entry a lookup reads: the first, and with a key 3 the
    // line that holds it.
    static constexpr uint16_t LinesRead(const void* k3) {
        return k3 ? (omHashRecordStore::kHeaderBytes + offsetof(Entry, key3)) / 64 + 1 : 1;
    }
    // Takes a frame of one entry whose key parts are these, in this order.
    void TakeOneEntry(const void* k1, const void* k2, const void* k3, uint32_t bytes) {
        Take(k1, k2, k3, bytes, LinesRead(k3), omPointerHash(k1, k2, k3));
    }
    // The entry of a frame TakeOneEntry took.
    Entry* LookupOneEntry(const StatFrame& f) {
        return LookupKey(f.probes[0], f.key1, f.key2, f.key3);
    }
    // Takes a frame of the entries of a source (key 1) and a destination (key
    // 2), each keyed with the protocol (key 3) when there is one; the protocol
    // becomes the entries' key 2.
    void TakeTwoEnds(const void* src, const void* dst, const void* protocol, uint32_t bytes) {
        Take(src, dst, protocol, bytes, 1, omPointerHash(src, protocol),
             omPointerHash(dst, protocol));
    }

    // Counts a two-ended frame for its source (sent) and its destination
    // (received). A missing end is skipped; when the source's entry cannot be
    // made the packet ends there.
    void CountEnds(const StatFrame& f) {
        if (f.key1) {
            Entry* e = LookupKey(f.probes[0], f.key1, f.key3, nullptr);
            if (!e) return;
            e->CountSent(f.bytes);
        }
        if (f.key2) {
            if (Entry* e = LookupKey(f.probes[1], f.key2, f.key3, nullptr))
                e->CountReceived(f.bytes);
        }
    }

    template <class Traits>
    static const omDecodeDataElem* ProtocolOf(CPacketDecodeInfo& info) {
        if constexpr (Traits::kSelector == StatSelector::kNone) {
            return nullptr;
        } else {
            return SelectProtocol<Traits::kSelector>(info);
        }
    }
    template <class Traits>
    static constexpr bool kCountsProtocol = Traits::kSelector != StatSelector::kNone;

    // The two ends (or their groups) and the protocol of a packet that counts
    // for a pair or connection: both ends known and, for a type that counts
    // protocols, a protocol.
    struct StatEnds {
        IF_AddressInfo* src;
        IF_AddressInfo* dst;
        const omDecodeDataElem* protocol;
    };
    template <class Traits>
    static bool EndsOf(CPacket& packet, StatEnds& ends) {
        CPacketDecodeInfo* info = packet.decodeInfo;
        if (!info) return false;
        ends.protocol = ProtocolOf<Traits>(*info);
        if (kCountsProtocol<Traits> && !ends.protocol) return false;
        ends.src = StatSourceOf<Traits::kLayer, Traits::kGroups>(*info);
        ends.dst = StatDestinationOf<Traits::kLayer, Traits::kGroups>(*info);
        return ends.src && ends.dst;
    }

  private:
    StatFrame& Queue(const void* k1, const void* k2, const void* k3, uint32_t bytes,
                     uint16_t lookups, uint16_t lines) {
        StatFrame& f = frames_[waiting_];
        f.key1 = k1;
        f.key2 = k2;
        f.key3 = k3;
        f.bytes = bytes;
        f.lookups = lookups;
        f.lines = lines;
        return f;
    }
    void Queued() {
        if (++waiting_ == kBatchFrames) CountWaitingFrames();
    }

    Array entries_;
    Total total_;
    int slot_ = 0;
    uint32_t waiting_ = 0;
    StatFrame frames_[kBatchFrames];
};

// Per address (or group), in the with-protocol family keyed with the protocol
// too: the source side counts as sent, the destination side as received. A
// host sending to itself counts both ways in one entry.
template <class Array>
class CAddrEndsStatCollector
    : public CStatCollectorOf<StatDuplexEntry, Array, CAddrEndsStatCollector<Array>> {
    using Base = CStatCollectorOf<StatDuplexEntry, Array, CAddrEndsStatCollector<Array>>;
    friend Base;

  protected:
    explicit CAddrEndsStatCollector(const StatArrayParams& params) : Base(params) {}

    template <class Traits>
    void CountPacket(CPacket& packet) {
        CPacketDecodeInfo* info = packet.decodeInfo;
        if (!info) return;
        const omDecodeDataElem* protocol = Base::template ProtocolOf<Traits>(*info);
        if (Base::template kCountsProtocol<Traits> && !protocol) return;
        this->TakeTwoEnds(StatSourceOf<Traits::kLayer, Traits::kGroups>(*info),
                          StatDestinationOf<Traits::kLayer, Traits::kGroups>(*info), protocol,
                          packet.FrameLength());
    }

  private:
    void CountFrame(const StatFrame& f) { this->CountEnds(f); }
};

class CAddrStatCollector : public CAddrEndsStatCollector<CAddrStatArray> {
  protected:
    using CAddrEndsStatCollector::CAddrEndsStatCollector;
};

class CAddrProtStatCollector : public CAddrEndsStatCollector<CAddrProtStatArray> {
  protected:
    using CAddrEndsStatCollector::CAddrEndsStatCollector;
};

// Per directed pair (source, destination), optionally with the protocol.
class CAddrPairStatCollector
    : public CStatCollectorOf<StatNonDuplexEntry, CAddrPairStatArray, CAddrPairStatCollector> {
    friend CStatCollectorOf;

  protected:
    explicit CAddrPairStatCollector(const StatArrayParams& params) : CStatCollectorOf(params) {}

    template <class Traits>
    void CountPacket(CPacket& packet) {
        StatEnds ends;
        if (EndsOf<Traits>(packet, ends)) {
            TakeOneEntry(ends.src, ends.dst, ends.protocol, packet.FrameLength());
        }
    }

  private:
    void CountFrame(const StatFrame& f) {
        if (StatNonDuplexEntry* e = LookupOneEntry(f)) e->Count(f.bytes);
    }
};

class CAddrPairProtStatCollector : public CAddrPairStatCollector {
  protected:
    using CAddrPairStatCollector::CAddrPairStatCollector;
};

class CAddrGroupPairProtStatCollector : public CAddrPairStatCollector {
  protected:
    using CAddrPairStatCollector::CAddrPairStatCollector;
};

// Per connection: the two ends (or their groups) in one entry, whichever way a
// packet goes. Address A is the end this collector met first (the source when
// both are new), B the other; a packet from A to B (or to itself) counts as
// sent, one from B to A as received.
class CConnStatCollector
    : public CStatCollectorOf<StatDuplexEntry, CConnStatArray, CConnStatCollector> {
    friend CStatCollectorOf;

  public:
    bool IsDirected() const override { return false; }

  protected:
    explicit CConnStatCollector(const StatArrayParams& params) : CStatCollectorOf(params) {}

    template <class Traits>
    void CountPacket(CPacket& packet) {
        StatEnds e;
        if (!EndsOf<Traits>(packet, e)) return;
        // The hash must not depend on the direction; the entry's own order is
        // decided when it is made.
        const bool srcLow = reinterpret_cast<uintptr_t>(e.src) < reinterpret_cast<uintptr_t>(e.dst);
        Take(e.src, e.dst, e.protocol, packet.FrameLength(), LinesRead(e.protocol),
             omPointerHash(srcLow ? e.src : e.dst, srcLow ? e.dst : e.src, e.protocol));
    }

  private:
    void CountFrame(const StatFrame& f) {
        const void* src = f.key1;
        const void* dst = f.key2;
        const void* protocol = f.key3;
        StatDuplexEntry* e = Lookup(
            f.probes[0],
            [=](const StatDuplexEntry& r) {
                return ((r.key1 == src && r.key2 == dst) || (r.key1 == dst && r.key2 == src)) &&
                       (!protocol || r.key3 == protocol);
            },
            [=, this](StatDuplexEntry& r) {
                const bool srcFirst = order_.NumberOf(src) <= order_.NumberOf(dst);
                r.key1 = srcFirst ? src : dst;
                r.key2 = srcFirst ? dst : src;
                r.key3 = protocol;
            });
        if (!e) return;
        if (e->key1 == src) {
            e->CountSent(f.bytes);
        } else {
            e->CountReceived(f.bytes);
        }
    }

    StatAddressOrder order_;
};

class CConnProtStatCollector : public CConnStatCollector {
  protected:
    using CConnStatCollector::CConnStatCollector;
};

class CGroupConnProtStatCollector : public CConnStatCollector {
  protected:
    using CConnStatCollector::CConnStatCollector;
};

// Per protocol: every packet counts as sent under its selected protocol.
class CProtStatCollector
    : public CStatCollectorOf<StatDuplexEntry, CProtStatArray, CProtStatCollector> {
    friend CStatCollectorOf;

  protected:
    explicit CProtStatCollector(const StatArrayParams& params) : CStatCollectorOf(params) {}

    template <class Traits>
    void CountPacket(CPacket& packet) {
        CPacketDecodeInfo* info = packet.decodeInfo;
        if (!info) return;
        if (const omDecodeDataElem* protocol = ProtocolOf<Traits>(*info)) {
            TakeOneEntry(protocol, nullptr, nullptr, packet.FrameLength());
        }
    }

  private:
    void CountFrame(const StatFrame& f) {
        if (StatDuplexEntry* e = LookupOneEntry(f)) e->CountSent(f.bytes);
    }
};

// Per packet source (network interface); the entry also names the adapter's
// own address, which may be null.
//
// A waiting frame may be counted after its packet source is gone (a replay
// ends its source before the final interval closes), so the adapter's address
// is read while the packet is in hand and the frame keeps it; the source
// itself is only compared, never read, once the frame waits.
class CPSourceStatCollectorBase
    : public CStatCollectorOf<StatNonDuplexEntry, CPSourceStatArray, CPSourceStatCollectorBase> {
    friend CStatCollectorOf;

  protected:
    explicit CPSourceStatCollectorBase(const StatArrayParams& params) : CStatCollectorOf(params) {}

    template <class Traits>
    void CountPacket(CPacket& packet) {
        CPacketDecodeInfo* info = packet.decodeInfo;
        if (!info || !info->source) return;
        const CPacketSourceBase* source = info->source;
        Take(source, AdapterAddressOf(*source), nullptr, packet.FrameLength(), 1,
             omPointerHash(source));
    }

  private:
    // Entries are found by the source alone.
    void CountFrame(const StatFrame& f) {
        StatNonDuplexEntry* e = Lookup(
            f.probes[0], [=](const StatNonDuplexEntry& r) { return r.key1 == f.key1; },
            [=](StatNonDuplexEntry& r) {
                r.key1 = f.key1;
                r.key2 = f.key2;
            });
        if (e) e->Count(f.bytes);
    }

    // The adapter's own address info (its MAC address); null when the adapter
    // has none.
    static IF_AddressInfo* AdapterAddressOf(const CPacketSourceBase& source) {
        const CDeviceInfo* adapter = source.GetDeviceInfo();
        return adapter ? adapter->macAddressInfo : nullptr;
    }
};

// Per VLAN (or VLAN group), optionally with the protocol.
class CVLanStatCollectorBase
    : public CStatCollectorOf<StatNonDuplexEntry, CVLanStatArray, CVLanStatCollectorBase> {
    friend CStatCollectorOf;

  protected:
    explicit CVLanStatCollectorBase(const StatArrayParams& params) : CStatCollectorOf(params) {}

    template <class Traits>
    void CountPacket(CPacket& packet) {
        CPacketDecodeInfo* info = packet.decodeInfo;
        if (!info) return;
        const omDecodeDataElem* protocol = ProtocolOf<Traits>(*info);
        if (kCountsProtocol<Traits> && !protocol) return;
        if (IF_AddressInfo* vlan = StatAddressOf<Traits::kGroups>(info->vlan)) {
            TakeOneEntry(vlan, protocol, nullptr, packet.FrameLength());
        }
    }

  private:
    void CountFrame(const StatFrame& f) {
        if (StatNonDuplexEntry* e = LookupOneEntry(f)) e->Count(f.bytes);
    }
};
