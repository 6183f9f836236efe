#include "stats/stat_value_types.h"

#include <cstdint>

#include "foundation/values/type_registry.h"
#include "stats/dir_pointer_ref.h"
#include "stats/dir_stat_data.h"
#include "stats/stat_arrays.h"
#include "stats/stat_column_entry.h"

namespace {

constexpr uint32_t kPointerRefArcs[] = {1, 3, 6, 1, 4, 1, 32473, 1, 45};
constexpr uint32_t kPointerPairRefArcs[] = {1, 3, 6, 1, 4, 1, 32473, 1, 46};
constexpr uint32_t kPointerTripleRefArcs[] = {1, 3, 6, 1, 4, 1, 32473, 1, 47};
constexpr uint32_t kDuplexStatArcs[] = {1, 3, 6, 1, 4, 1, 32473, 2, 2, 24};
constexpr uint32_t kAddrStatArrayArcs[] = {1, 3, 6, 1, 4, 1, 32473, 2, 2, 25};
constexpr uint32_t kNonDuplexStatArcs[] = {1, 3, 6, 1, 4, 1, 32473, 2, 2, 27};
constexpr uint32_t kAddrPairStatArrayArcs[] = {1, 3, 6, 1, 4, 1, 32473, 2, 2, 28};
constexpr uint32_t kProtStatArrayArcs[] = {1, 3, 6, 1, 4, 1, 32473, 2, 2, 31};
constexpr uint32_t kAddrProtStatArrayArcs[] = {1, 3, 6, 1, 4, 1, 32473, 2, 2, 32};
constexpr uint32_t kPSourceStatArrayArcs[] = {1, 3, 6, 1, 4, 1, 32473, 2, 2, 33};
constexpr uint32_t kConnStatArrayArcs[] = {1, 3, 6, 1, 4, 1, 32473, 2, 2, 39};
constexpr uint32_t kVLanStatArrayArcs[] = {1, 3, 6, 1, 4, 1, 32473, 2, 2, 44};

}  // namespace

constinit omTypeRecord kPointerRefType("PTR_REF", kPointerRefArcs,
                                       &omDirPointerRef::CreateInstance);
constinit omTypeRecord kPointerPairRefType("PTR_PAIR_REF", kPointerPairRefArcs,
                                           &omDirPointerPairRef::CreateInstance);
constinit omTypeRecord kPointerTripleRefType("PTR_TRIPLE_REF", kPointerTripleRefArcs,
                                             &omDirPointerTripleRef::CreateInstance);
constinit omTypeRecord kDuplexStatType("DUPLEX_STAT", kDuplexStatArcs,
                                       &omDirDuplexStatData::CreateInstance);
constinit omTypeRecord kNonDuplexStatType("NON_DUPLEX_STAT", kNonDuplexStatArcs,
                                          &omDirNonDuplexStatData::CreateInstance);
constinit omTypeRecord kAddrStatArrayType("ADDR_STAT_ARRAY", kAddrStatArrayArcs,
                                          &CAddrStatArray::CreateInstance);
constinit omTypeRecord kAddrPairStatArrayType("ADDR_PAIR_STAT_ARRAY", kAddrPairStatArrayArcs,
                                              &CAddrPairStatArray::CreateInstance);
constinit omTypeRecord kAddrProtStatArrayType("ADDR_PROT_STAT_ARRAY", kAddrProtStatArrayArcs,
                                              &CAddrProtStatArray::CreateInstance);
constinit omTypeRecord kConnStatArrayType("CONN_STAT_ARRAY", kConnStatArrayArcs,
                                          &CConnStatArray::CreateInstance);
constinit omTypeRecord kProtStatArrayType("PROT_STAT_ARRAY", kProtStatArrayArcs,
                                          &CProtStatArray::CreateInstance);
constinit omTypeRecord kPSourceStatArrayType("PSOURCE_STAT_ARRAY", kPSourceStatArrayArcs,
                                             &CPSourceStatArray::CreateInstance);
constinit omTypeRecord kVLanStatArrayType("VLAN_STAT_ARRAY", kVLanStatArrayArcs,
                                          &CVLanStatArray::CreateInstance);

void RegisterStatValueTypes(omTypeRegistry& registry) {
    for (omTypeRecord* record :
         {&kPointerRefType, &kPointerPairRefType, &kPointerTripleRefType, &kDuplexStatType,
          &kAddrStatArrayType, &kNonDuplexStatType, &kAddrPairStatArrayType, &kProtStatArrayType,
          &kAddrProtStatArrayType, &kPSourceStatArrayType, &kConnStatArrayType, &kVLanStatArrayType,
          &omDirStatColumnEntry::typeRecord, &omDirReportColumnEntry::typeRecord}) {
        registry.Add(*record);
    }
}
