#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "addressdb/addr_group_info.h"
#include "addressdb/address_info.h"
#include "decode/packet.h"
#include "stats/stat_collector_base.h"
#include "stats/stat_collector_families.h"
#include "stats/stat_type_entry.h"

namespace stat_test {

// Address infos owned by the test (the address database owns them in the program).
class Addresses {
  public:
    CAddrInfo* New() {
        infos_.emplace_back(new CAddrInfo);
        return infos_.back().get();
    }
    CAddrGroupInfo* NewGroup() {
        groups_.emplace_back(new CAddrGroupInfo);
        return groups_.back().get();
    }

  private:
    // Members go before the groups they point at.
    std::vector<std::unique_ptr<CAddrGroupInfo>> groups_;
    std::vector<std::unique_ptr<CAddrInfo>> infos_;
};

// One frame of a given length with a fresh decode record the test fills in.
class Frame {
  public:
    explicit Frame(uint32_t frameLength = 60) : record_(16 + frameLength, 0) {
        packet_ =
            CLanPacket::Create(record_.data(), static_cast<uint32_t>(record_.size()), nullptr);
    }
    ~Frame() { delete packet_; }
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    CPacket* packet() { return packet_; }
    CPacketDecodeInfo& info() { return *packet_->decodeInfo; }

    Frame& L2(IF_AddressInfo* src, IF_AddressInfo* dst) {
        info().l2Source = src;
        info().l2Destination = dst;
        return *this;
    }
    Frame& L3(IF_AddressInfo* src, IF_AddressInfo* dst) {
        info().l3Source = src;
        info().l3Destination = dst;
        return *this;
    }

  private:
    std::vector<uint8_t> record_;
    CLanPacket* packet_;
};

// Records the new-row notices of a collector.
class RowRecorder : public StatCollectorOwner {
  public:
    void AddRowToViews(uint32_t entryOffset) override { offsets.push_back(entryOffset); }
    std::vector<uint32_t> offsets;
};

struct CollectorDeleter {
    void operator()(CStatCollectorBase* c) const { delete c; }
};
using CollectorPtr = std::unique_ptr<CStatCollectorBase, CollectorDeleter>;

inline CollectorPtr Make(const char* key) { return CollectorPtr(CreateStatCollector(key)); }

inline void Feed(CStatCollectorBase& collector, Frame& frame, int times = 1) {
    const StatCollectFunction collect = collector.GetCollectFunction();
    for (int i = 0; i < times; ++i) collect(&collector, frame.packet());
    collector.CountWaitingFrames();
}

// Entries of a collector in creation order.
template <class Entry>
std::vector<const Entry*> EntriesOf(const CStatCollectorBase& collector) {
    std::vector<const Entry*> out;
    collector.EntryArray().ForEach(
        [&](void* p, uint32_t) { out.push_back(static_cast<const Entry*>(p)); });
    return out;
}

inline std::vector<const StatDuplexEntry*> Duplex(const CStatCollectorBase& c) {
    return EntriesOf<StatDuplexEntry>(c);
}
inline std::vector<const StatNonDuplexEntry*> NonDuplex(const CStatCollectorBase& c) {
    return EntriesOf<StatNonDuplexEntry>(c);
}

}  // namespace stat_test
