#include "addressdb/addr_info_data.h"

namespace {

constexpr uint32_t kAddrInfoArcs[] = {1, 3, 6, 1, 4, 1, 32473, 2, 2, 20};

}  // namespace

omTypeRecord omDirAddrInfoData::typeRecord{"ADDR_INFO", kAddrInfoArcs,
                                           &omDirAddrInfoData::CreateInstance};

omDirAddrInfoData::~omDirAddrInfoData() { delete DetachInfo(); }

omValBaseData* omDirAddrInfoData::CreateInstance() { return new omDirAddrInfoData(); }

void omDirAddrInfoData::AdoptInfo(CAddrInfo* info) {
    CAddrInfo* old = info_.exchange(info, std::memory_order_acq_rel);
    if (old != info) delete old;
}

omValBaseData* omDirAddrInfoData::Clone() const { return new omDirAddrInfoData(); }

bool omDirAddrInfoData::Equals(const omValBaseData& other) const {
    return other.IsOfType(&CreateInstance) &&
           static_cast<const omDirAddrInfoData&>(other).Info() == Info();
}
