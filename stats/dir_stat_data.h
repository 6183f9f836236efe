#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/values/recorded_value.h"
#include "foundation/values/val_base_data.h"
#include "stats/stat_counters.h"

class IF_AddressInfo;
class omDecodeDataElem;

// Counters of a duplex entry, by meaning.
enum StatDuplexCounter : int {
    kPacketsSent = 0,
    kBytesSent = 1,
    kPacketsReceived = 2,
    kBytesReceived = 3,
};
// Counters of a non-duplex entry.
enum StatNonDuplexCounter : int {
    kPackets = 0,
    kBytes = 1,
};

// One statistics entry: its key parts and, per counter, the count of the
// interval in progress, the total of all closed intervals, a ring of the last
// four closed intervals, their sum (the window: two seconds at the 500 ms tick)
// and the highest window seen (the peak). All are 64-bit: a 32-bit window wraps
// within two seconds on a busy 10 Gbit/s link.
//
// The key parts are address infos, group infos, protocol descriptors or a
// packet source, by the family of the collector: objects owned elsewhere that
// outlive every collector; an entry owns nothing.
//
// Entries live in the collectors' arrays as plain records laid out for the
// per-packet lookup: the array's record header, the first two key parts and the
// counts in progress share the record's first cache line. The third key part
// (the protocol of pairs and connections with protocol) follows them.
template <class Counter, size_t N>
struct StatEntry {
    static constexpr size_t kCounters = N;
    static constexpr int kRingSlots = 4;

    IF_AddressInfo* Address(int part) const {
        return static_cast<IF_AddressInfo*>(const_cast<void*>(Key(part)));
    }
    const omDecodeDataElem* Protocol(int part) const {
        return static_cast<const omDecodeDataElem*>(Key(part));
    }
    const void* Key(int part) const { return part == 1 ? key1 : part == 2 ? key2 : key3; }

    uint64_t Total(Counter c) const { return total[c].Get(); }
    uint64_t Window(Counter c) const { return window[c].Get(); }
    uint64_t Peak(Counter c) const { return peak[c].Get(); }
    uint64_t Current(Counter c) const { return current[c].Get(); }

    // Closes the interval in progress into ring slot `slot` (0 to 3).
    void RotateInterval(int slot) {
        for (size_t i = 0; i < N; ++i) {
            const uint64_t count = current[i].Get();
            const uint64_t w = window[i].Get() + count - ring[i][slot].Get();
            window[i].Set(w);
            ring[i][slot].Set(count);
            if (w > peak[i].Get()) peak[i].Set(w);
            total[i].Add(count);
            current[i].Set(0);
        }
    }

    // Adds the totals and windows into a total record.
    void AddInto(StatEntry& sum) const {
        for (size_t i = 0; i < N; ++i) {
            sum.total[i].Add(total[i].Get());
            sum.window[i].Add(window[i].Get());
        }
    }

    void ClearTotalsAndWindows() {
        for (size_t i = 0; i < N; ++i) {
            total[i].Set(0);
            window[i].Set(0);
        }
    }

    const void* key1 = nullptr;
    const void* key2 = nullptr;
    StatCounter current[N];
    const void* key3 = nullptr;
    StatCounter total[N];
    StatCounter window[N];
    StatCounter peak[N];
    StatCounter ring[N][kRingSlots];
};

// Packets and bytes in two directions: "sent" when the packet came from key 1
// (or went from address A to B), "received" the other way.
struct StatDuplexEntry : StatEntry<StatDuplexCounter, 4> {
    void CountSent(uint32_t bytes) {
        current[kPacketsSent].Add(1);
        current[kBytesSent].Add(bytes);
    }
    void CountReceived(uint32_t bytes) {
        current[kPacketsReceived].Add(1);
        current[kBytesReceived].Add(bytes);
    }
};

// Packets and bytes in one direction.
struct StatNonDuplexEntry : StatEntry<StatNonDuplexCounter, 2> {
    void Count(uint32_t bytes) {
        current[kPackets].Add(1);
        current[kBytes].Add(bytes);
    }
};

// The entry records as values ("DUPLEX_STAT", "NON_DUPLEX_STAT"): what a
// collector's total record is, and what the type registry's factories make.
// They are never stored (they encode nothing), equal any entry of their type
// and hash to 0.
class omDirDuplexStatData : public omRecordedValue<omDirDuplexStatData>, public StatDuplexEntry {
  public:
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* object, std::size_t size) noexcept;

    omDirDuplexStatData() = default;
    static omValBaseData* CreateInstance();
    static omTypeRecord& typeRecord;

    omValBaseData* Clone() const override { return CreateInstance(); }
    bool Assign(const omValBaseData& other) override { return other.IsOfType(&CreateInstance); }
};

class omDirNonDuplexStatData : public omRecordedValue<omDirNonDuplexStatData>,
                               public StatNonDuplexEntry {
  public:
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* object, std::size_t size) noexcept;

    omDirNonDuplexStatData() = default;
    static omValBaseData* CreateInstance();
    static omTypeRecord& typeRecord;

    omValBaseData* Clone() const override { return CreateInstance(); }
    bool Assign(const omValBaseData& other) override { return other.IsOfType(&CreateInstance); }
};
