#pragma once

#include <cstdint>
#include <type_traits>

#include "capture/device_info.h"
#include "capture/packet.h"
#include "capture/packet_decode_info.h"
#include "capture/packet_source_base.h"
#include "stats/protocol_selector.h"
#include "stats/stat_address_order.h"
#include "stats/stat_address_sides.h"
#include "stats/stat_arrays.h"
#include "stats/stat_collector_base.h"

// What duplex and non-duplex collectors share: closing intervals, totals and
// the lookup of entries. A family's CountPacket<Spec> is the body of the
// collect function of every type of the family; Spec supplies the layer, the
// group substitution and the protocol selector of the type.
template <class Entry, class Array,
          class Total = std::conditional_t<std::is_same_v<Entry, StatDuplexEntry>,
                                           omDirDuplexStatData, omDirNonDuplexStatData>>
class CStatCollectorOf : public CStatCollectorBase {
  public:
    static constexpr StatColumnTable kColumnTable = std::is_same_v<Entry, StatDuplexEntry>
                                                        ? StatColumnTable::kDuplex
                                                        : StatColumnTable::kNonDuplex;

    const omValArrayBase& EntryArray() const override { return entries_; }
    const omValBaseData& TotalRecord() const override { return total_; }

    void Tick() override {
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

    // The entry that `match` accepts among those of the hash, made by `init`
    // (and announced to the owner) when new; null when the array cannot grow.
    template <class Match, class Init>
    Entry* Lookup(uint32_t hash, Match&& match, Init&& init) {
        bool created = false;
        Entry* e = entries_.FindOrAdd(hash, match, init, created);
        if (created) NotifyNewRow(entries_.OffsetOf(e));
        return e;
    }

    // The entry whose key parts are these, in this order.
    Entry* Lookup(const void* k1, const void* k2 = nullptr, const void* k3 = nullptr) {
        return LookupKey(omPointerHash(k1, k2, k3), k1, k2, k3);
    }
    Entry* LookupKey(uint32_t hash, const void* k1, const void* k2, const void* k3) {
        return Lookup(
            hash, [=](const Entry& e) { return e.key1 == k1 && e.key2 == k2 && e.key3 == k3; },
            [=](Entry& e) {
                e.key1 = k1;
                e.key2 = k2;
                e.key3 = k3;
            });
    }

    // Counts a packet for its source (sent) and its destination (received),
    // each keyed with the protocol when there is one. The destination's entry
    // is fetched from memory while the source's is looked up. When the source's
    // entry cannot be made the packet ends there.
    void CountEnds(IF_AddressInfo* src, IF_AddressInfo* dst, const void* protocol, uint32_t bytes) {
        const uint32_t dstHash = omPointerHash(dst, protocol);
        if (src && dst && src != dst) entries_.Store().Prefetch(dstHash);
        if (src) {
            Entry* e = LookupKey(omPointerHash(src, protocol), src, protocol, nullptr);
            if (!e) return;
            e->CountSent(bytes);
        }
        if (dst) {
            if (Entry* e = LookupKey(dstHash, dst, protocol, nullptr)) e->CountReceived(bytes);
        }
    }

    template <class Spec>
    static const omDecodeDataElem* ProtocolOf(CPacketDecodeInfo& info) {
        if constexpr (Spec::kSelector == StatSelector::kNone) {
            return nullptr;
        } else {
            return SelectProtocol<Spec::kSelector>(info);
        }
    }
    template <class Spec>
    static constexpr bool kCountsProtocol = Spec::kSelector != StatSelector::kNone;

  private:
    Array entries_;
    Total total_;
    int slot_ = 0;
};

// Per address (or group): the source side counts as sent, the destination side
// as received. A host sending to itself counts both ways in one entry.
class CAddrStatCollector : public CStatCollectorOf<StatDuplexEntry, CAddrStatArray> {
  protected:
    explicit CAddrStatCollector(const StatArrayParams& params) : CStatCollectorOf(params) {}

    template <class Spec>
    void CountPacket(CPacket& packet) {
        CPacketDecodeInfo* info = packet.decodeInfo;
        if (!info) return;
        CountEnds(StatSourceOf<Spec::kLayer, Spec::kGroups>(*info),
                  StatDestinationOf<Spec::kLayer, Spec::kGroups>(*info), nullptr,
                  packet.FrameLength());
    }
};

// Per address (or group) and protocol: as per address, keyed with the protocol.
class CAddrProtStatCollector : public CStatCollectorOf<StatDuplexEntry, CAddrProtStatArray> {
  protected:
    explicit CAddrProtStatCollector(const StatArrayParams& params) : CStatCollectorOf(params) {}

    template <class Spec>
    void CountPacket(CPacket& packet) {
        CPacketDecodeInfo* info = packet.decodeInfo;
        if (!info) return;
        const omDecodeDataElem* protocol = ProtocolOf<Spec>(*info);
        if (!protocol) return;
        CountEnds(StatSourceOf<Spec::kLayer, Spec::kGroups>(*info),
                  StatDestinationOf<Spec::kLayer, Spec::kGroups>(*info), protocol,
                  packet.FrameLength());
    }
};

// Per directed pair (source, destination), optionally with the protocol.
class CAddrPairStatCollector : public CStatCollectorOf<StatNonDuplexEntry, CAddrPairStatArray> {
  protected:
    explicit CAddrPairStatCollector(const StatArrayParams& params) : CStatCollectorOf(params) {}

    template <class Spec>
    void CountPacket(CPacket& packet) {
        CPacketDecodeInfo* info = packet.decodeInfo;
        if (!info) return;
        const omDecodeDataElem* protocol = ProtocolOf<Spec>(*info);
        if (kCountsProtocol<Spec> && !protocol) return;
        IF_AddressInfo* src = StatSourceOf<Spec::kLayer, Spec::kGroups>(*info);
        IF_AddressInfo* dst = StatDestinationOf<Spec::kLayer, Spec::kGroups>(*info);
        if (!src || !dst) return;
        if (StatNonDuplexEntry* e = Lookup(src, dst, protocol)) e->Count(packet.FrameLength());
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
class CConnStatCollector : public CStatCollectorOf<StatDuplexEntry, CConnStatArray> {
  public:
    bool IsDirected() const override { return false; }

  protected:
    explicit CConnStatCollector(const StatArrayParams& params) : CStatCollectorOf(params) {}

    template <class Spec>
    void CountPacket(CPacket& packet) {
        CPacketDecodeInfo* info = packet.decodeInfo;
        if (!info) return;
        const omDecodeDataElem* protocol = ProtocolOf<Spec>(*info);
        if (kCountsProtocol<Spec> && !protocol) return;
        IF_AddressInfo* src = StatSourceOf<Spec::kLayer, Spec::kGroups>(*info);
        IF_AddressInfo* dst = StatDestinationOf<Spec::kLayer, Spec::kGroups>(*info);
        if (!src || !dst) return;
        StatDuplexEntry* e = LookupConnection(src, dst, protocol);
        if (!e) return;
        if (e->key1 == src) {
            e->CountSent(packet.FrameLength());
        } else {
            e->CountReceived(packet.FrameLength());
        }
    }

  private:
    StatDuplexEntry* LookupConnection(const void* src, const void* dst, const void* protocol) {
        // The hash must not depend on the direction; the entry's own order is
        // decided when it is made.
        const bool srcLow = reinterpret_cast<uintptr_t>(src) < reinterpret_cast<uintptr_t>(dst);
        const uint32_t hash = omPointerHash(srcLow ? src : dst, srcLow ? dst : src, protocol);
        return Lookup(
            hash,
            [=](const StatDuplexEntry& e) {
                return e.key3 == protocol &&
                       ((e.key1 == src && e.key2 == dst) || (e.key1 == dst && e.key2 == src));
            },
            [=, this](StatDuplexEntry& e) {
                const uint64_t srcNumber = order_.NumberOf(src);
                const bool srcFirst = srcNumber <= order_.NumberOf(dst);
                e.key1 = srcFirst ? src : dst;
                e.key2 = srcFirst ? dst : src;
                e.key3 = protocol;
            });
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
class CProtStatCollector : public CStatCollectorOf<StatDuplexEntry, CProtStatArray> {
  protected:
    explicit CProtStatCollector(const StatArrayParams& params) : CStatCollectorOf(params) {}

    template <class Spec>
    void CountPacket(CPacket& packet) {
        CPacketDecodeInfo* info = packet.decodeInfo;
        if (!info) return;
        if (const omDecodeDataElem* protocol = ProtocolOf<Spec>(*info)) {
            if (StatDuplexEntry* e = Lookup(protocol)) e->CountSent(packet.FrameLength());
        }
    }
};

// Per packet source (network interface); the entry also names the adapter's
// own address, which may be null.
class CPSourceStatCollectorBase : public CStatCollectorOf<StatNonDuplexEntry, CPSourceStatArray> {
  protected:
    explicit CPSourceStatCollectorBase(const StatArrayParams& params) : CStatCollectorOf(params) {}

    template <class Spec>
    void CountPacket(CPacket& packet) {
        CPacketDecodeInfo* info = packet.decodeInfo;
        if (!info || !info->source) return;
        const CPacketSourceBase* source = info->source;
        StatNonDuplexEntry* e = Lookup(
            omPointerHash(source), [=](const StatNonDuplexEntry& r) { return r.key1 == source; },
            [=](StatNonDuplexEntry& r) {
                r.key1 = source;
                r.key2 = AdapterAddressOf(*source);
            });
        if (e) e->Count(packet.FrameLength());
    }

  private:
    // The adapter's own address info (its MAC address); null when the adapter
    // has none.
    static IF_AddressInfo* AdapterAddressOf(const CPacketSourceBase& source) {
        const CDeviceInfo* adapter = source.GetDeviceInfo();
        return adapter ? adapter->macAddressInfo : nullptr;
    }
};

// Per VLAN (or VLAN group), optionally with the protocol.
class CVLanStatCollectorBase : public CStatCollectorOf<StatNonDuplexEntry, CVLanStatArray> {
  protected:
    explicit CVLanStatCollectorBase(const StatArrayParams& params) : CStatCollectorOf(params) {}

    template <class Spec>
    void CountPacket(CPacket& packet) {
        CPacketDecodeInfo* info = packet.decodeInfo;
        if (!info) return;
        const omDecodeDataElem* protocol = ProtocolOf<Spec>(*info);
        if (kCountsProtocol<Spec> && !protocol) return;
        if (IF_AddressInfo* vlan = StatAddressOf<Spec::kGroups>(info->vlan)) {
            if (StatNonDuplexEntry* e = Lookup(vlan, protocol)) e->Count(packet.FrameLength());
        }
    }
};
