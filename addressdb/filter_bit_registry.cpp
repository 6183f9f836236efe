#include "addressdb/filter_bit_registry.h"

#include "addressdb/addr_info_data.h"
#include "foundation/values/dir_handle.h"
#include "foundation/values/dir_iterators.h"

namespace {

constexpr std::string_view kDestSide = "dest";
constexpr std::string_view kSourceSide = "src";
constexpr std::string_view kRemovedList = "rm";
constexpr std::string_view kLinkSetting = "link";

std::string_view SideName(bool destination) { return destination ? kDestSide : kSourceSide; }

// Calls fn(info) for every info held by an "ADDR_INFO" value of the
// directory; other values are skipped. Returns the number of infos visited.
template <typename Fn>
int ForEachListedInfo(omDir dir, Fn fn) {
    if (!dir) return 0;
    std::unique_ptr<omDirValIteratorBase> values = dir.NewValueIterator();
    if (!values) return 0;
    int visited = 0;
    while (omValBaseData* value = values->Next()) {
        if (!value->IsOfType(&omDirAddrInfoData::CreateInstance)) continue;
        if (CAddrInfo* info = static_cast<omDirAddrInfoData*>(value)->Info()) {
            fn(*info);
            ++visited;
        }
    }
    return visited;
}

void SetSideBit(CAddrInfo& info, uint32_t bit, bool destination) {
    if (destination) {
        info.SetDestBits(bit);
    } else {
        info.SetSourceBits(bit);
    }
}

void ClearSideBit(CAddrInfo& info, uint32_t bit, bool destination) {
    if (destination) {
        info.ClearDestBits(bit);
    } else {
        info.ClearSourceBits(bit);
    }
}

// A stored mode that is not Incl or Excl counts as Off.
int ValidMode(int32_t mode) {
    return (mode == kAddrFilterIncl || mode == kAddrFilterExcl) ? mode : kAddrFilterOff;
}

}  // namespace

uint32_t CFilterBitRegistry::Allocate(bool sink) {
    const uint32_t allocated = AllocatedBits();
    for (uint32_t bit = 1; bit != kFilterBitAlwaysPass; bit <<= 1) {
        if (allocated & bit) continue;
        allocated_.fetch_or(bit, std::memory_order_relaxed);
        if (sink) sinkBits_.fetch_or(bit, std::memory_order_relaxed);
        return bit;
    }
    return 0;
}

uint32_t CFilterBitRegistry::AllocateBit() { return Allocate(false); }

uint32_t CFilterBitRegistry::AllocateSinkBit() { return Allocate(true); }

void CFilterBitRegistry::FreeBit(uint32_t bit) {
    bit &= ~kFilterBitAlwaysPass;
    allocated_.fetch_and(~bit, std::memory_order_relaxed);
    activeBits_.fetch_and(~bit, std::memory_order_relaxed);
    sinkBits_.fetch_and(~bit, std::memory_order_relaxed);
}

void CFilterBitRegistry::ActivateBits(uint32_t bits) {
    activeBits_.fetch_or(bits & AllocatedBits(), std::memory_order_relaxed);
}

void CFilterBitRegistry::DeactivateBits(uint32_t bits) {
    activeBits_.fetch_and(~bits, std::memory_order_relaxed);
}

CAddrFilterMask& CFilterBitRegistry::GetMask(std::string_view pageKey) {
    auto found = masks_.find(pageKey);
    if (found == masks_.end()) {
        found = masks_.emplace(std::string(pageKey), std::make_unique<CAddrFilterMask>()).first;
    }
    return *found->second;
}

bool CFilterBitRegistry::AnyAddressFilterOn(uint32_t bit) const {
    for (const auto& [pageKey, mask] : masks_) {
        if ((mask->DestAny() & mask->SourceAny() & bit) != bit) return true;
    }
    return false;
}

void CFilterBitRegistry::ApplyFilterPage(std::string_view pageKey, const omDir& page,
                                         uint32_t bit) {
    LoadPageMask(GetMask(pageKey), page, bit);
}

void CFilterBitRegistry::LoadPageMask(CAddrFilterMask& mask, const omDir& page, uint32_t bit) {
    const int dest = SetAddressBits(page, bit, true) ? ValidMode(page.GetInt(kDestSide, 0)) : 0;
    mask.SetDestMode(bit, dest);
    const int source =
        SetAddressBits(page, bit, false) ? ValidMode(page.GetInt(kSourceSide, 0)) : 0;
    mask.SetSourceMode(bit, source);
    // With one side Off, OR would pass everything.
    mask.SetLink(bit, dest != 0 && source != 0 && page.GetInt(kLinkSetting, 1) == 1);
}

bool CFilterBitRegistry::SetAddressBits(const omDir& page, uint32_t bit, bool destination) {
    omDir side = page.GetSubDir(SideName(destination));
    if (!side) return false;
    omDir removed = side.GetSubDir(kRemovedList);
    if (removed) {
        ForEachListedInfo(removed, [&](CAddrInfo& info) { ClearSideBit(info, bit, destination); });
        side.RemoveSubDir(kRemovedList);
    }
    return ForEachListedInfo(side, [&](CAddrInfo& info) { SetSideBit(info, bit, destination); }) >
           0;
}

void CFilterBitRegistry::ClearAddressBits(const omDir& page, uint32_t bit, bool destination) {
    ForEachListedInfo(page.GetSubDir(SideName(destination)),
                      [&](CAddrInfo& info) { ClearSideBit(info, bit, destination); });
}

void CFilterBitRegistry::ReleaseFilter(const omDir& ownerSettings, uint32_t bit) {
    FreeBit(bit);
    for (auto& [pageKey, mask] : masks_) {
        mask->SetDestMode(bit, kAddrFilterOff);
        mask->SetSourceMode(bit, kAddrFilterOff);
        mask->SetLink(bit, true);
        const omDir page = ownerSettings.GetSubDir(pageKey);
        if (!page) continue;
        for (const bool destination : {true, false}) {
            ClearAddressBits(page, bit, destination);
            // Entries left over in "rm" still carry the bit; the bit is free
            // now, so nobody else's listing can be lost by clearing it.
            const omDir side = page.GetSubDir(SideName(destination));
            if (side) {
                ForEachListedInfo(side.GetSubDir(kRemovedList),
                                  [&](CAddrInfo& info) { ClearSideBit(info, bit, destination); });
            }
        }
    }
}
