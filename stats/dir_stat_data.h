#pragma once

#include <cstdint>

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

// The key parts of an entry: address infos, group infos, protocol descriptors
// or a packet source, by the family of the collector. They refer to objects
// owned elsewhere that outlive every collector; an entry owns nothing.
struct StatEntryKeys {
    const void* key1 = nullptr;
    const void* key2 = nullptr;
    const void* key3 = nullptr;

    IF_AddressInfo* Address(int part) const {
        return static_cast<IF_AddressInfo*>(const_cast<void*>(Part(part)));
    }
    const omDecodeDataElem* Protocol(int part) const {
        return static_cast<const omDecodeDataElem*>(Part(part));
    }
    const void* Part(int part) const { return part == 1 ? key1 : part == 2 ? key2 : key3; }
};

// One statistics entry with packets and bytes in two directions: "sent" when
// the packet came from key 1 (or went from address A to B), "received" the
// other way. Entries are values (never stored: they encode nothing, are equal
// to any entry of their type and hash to 0).
class omDirDuplexStatData : public omValBaseData, public StatEntryKeys {
  public:
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* object, std::size_t size) noexcept;

    omDirDuplexStatData() = default;
    static omValBaseData* CreateInstance();

    omTypeKey GetTypeKey() const override { return &CreateInstance; }
    omValBaseData* Clone() const override { return CreateInstance(); }
    const char* GetTypeName() const override { return "DUPLEX_STAT"; }
    const omObjectIdentifier* GetTypeId() const override;
    bool Assign(const omValBaseData& other) override { return other.IsOfType(&CreateInstance); }

    void CountSent(uint32_t bytes) {
        counters.current[kPacketsSent].Add(1);
        counters.current[kBytesSent].Add(bytes);
    }
    void CountReceived(uint32_t bytes) {
        counters.current[kPacketsReceived].Add(1);
        counters.current[kBytesReceived].Add(bytes);
    }
    void RotateInterval(int slot) { counters.CloseInterval(slot); }
    void AddInto(omDirDuplexStatData& total) const { counters.AddInto(total.counters); }

    uint64_t Total(StatDuplexCounter c) const { return counters.total[c].Get(); }
    uint64_t Window(StatDuplexCounter c) const { return counters.window[c].Get(); }
    uint64_t Peak(StatDuplexCounter c) const { return counters.peak[c].Get(); }
    uint64_t Current(StatDuplexCounter c) const { return counters.current[c].Get(); }

    StatCounterBlock<4> counters;
};

// The record of the per-address arrays: a duplex entry under another class.
class omDirAddrStatData : public omDirDuplexStatData {};

// One statistics entry with packets and bytes in one direction.
class omDirNonDuplexStatData : public omValBaseData, public StatEntryKeys {
  public:
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* object, std::size_t size) noexcept;

    omDirNonDuplexStatData() = default;
    static omValBaseData* CreateInstance();

    omTypeKey GetTypeKey() const override { return &CreateInstance; }
    omValBaseData* Clone() const override { return CreateInstance(); }
    const char* GetTypeName() const override { return "NON_DUPLEX_STAT"; }
    const omObjectIdentifier* GetTypeId() const override;
    bool Assign(const omValBaseData& other) override { return other.IsOfType(&CreateInstance); }

    void Count(uint32_t bytes) {
        counters.current[kPackets].Add(1);
        counters.current[kBytes].Add(bytes);
    }
    void RotateInterval(int slot) { counters.CloseInterval(slot); }
    void AddInto(omDirNonDuplexStatData& total) const { counters.AddInto(total.counters); }

    uint64_t Total(StatNonDuplexCounter c) const { return counters.total[c].Get(); }
    uint64_t Window(StatNonDuplexCounter c) const { return counters.window[c].Get(); }
    uint64_t Peak(StatNonDuplexCounter c) const { return counters.peak[c].Get(); }
    uint64_t Current(StatNonDuplexCounter c) const { return counters.current[c].Get(); }

    StatCounterBlock<2> counters;
};
