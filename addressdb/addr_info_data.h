#pragma once

#include <atomic>
#include <cstdint>

#include "addressdb/address_info.h"
#include "foundation/values/recorded_value.h"
#include "foundation/values/val_base_data.h"

// "ADDR_INFO": the stored value that carries an address info in directories
// and files. It owns its info: the info dies with the value.
// Identifier octet of a stored "ADDR_INFO": [APPLICATION 10], constructed.
inline constexpr uint8_t kTagAddrInfo = 0x6A;

class omDirAddrInfoData : public omRecordedValue<omDirAddrInfoData> {
  public:
    OM_ALLOCATE_FROM(omPool12)
    static omTypeRecord typeRecord;

    omDirAddrInfoData() = default;
    // Takes ownership of the info (null allowed).
    explicit omDirAddrInfoData(CAddrInfo* info) : info_(info) {}
    ~omDirAddrInfoData() override;
    static omValBaseData* CreateInstance();

    CAddrInfo* Info() const { return info_.load(std::memory_order_acquire); }
    // Replaces the info by another one the value then owns; the old one is
    // deleted. Only for values nobody else reads yet (a merge adopting a new
    // entry's info).
    void AdoptInfo(CAddrInfo* info);
    // Gives the info up to the caller.
    CAddrInfo* DetachInfo() { return info_.exchange(nullptr, std::memory_order_acq_rel); }

    // A new value holding no info.
    omValBaseData* Clone() const override;
    // The same info.
    bool Equals(const omValBaseData& other) const override;
    uint32_t Hash() const override {
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(Info()) >> 4);
    }
    // Nothing to copy: an info belongs to one value.
    bool Assign(const omValBaseData& other) override { return other.IsOfType(&CreateInstance); }
    // The stored form: colour, group reference and the names that differ from
    // what the key and the system name give anyway.
    size_t Encode(omBerArchive& archive) const override;
    int Decode(omBerArchive& archive) override;
    // Reads the contents into a new info that the value then owns.
    int DecodePrimitive(omBerArchive& archive) override;

  protected:
    std::atomic<CAddrInfo*> info_{nullptr};
};

// The same value type over an info it does not own; the statistics key their
// rows with it.
class omDirAddrInfoRef : public omDirAddrInfoData {
  public:
    explicit omDirAddrInfoRef(CAddrInfo* info) : omDirAddrInfoData(info) {}
    ~omDirAddrInfoRef() override { DetachInfo(); }

    // Another reference to the same info.
    omValBaseData* Clone() const override { return new omDirAddrInfoRef(Info()); }
};

static_assert(omPoolHolds<omDirAddrInfoData>(12));
static_assert(omPoolHolds<omDirAddrInfoRef>(12));
