#include "addressdb/address_types.h"

#include "addressdb/addr_info_data.h"
#include "addressdb/address_keys.h"
#include "foundation/values/type_registry.h"

void omRegisterAddressTypes(omTypeRegistry& registry) {
    for (omTypeRecord* record : {&omDirMacAddrName::typeRecord, &omDirIp4AddrName::typeRecord,
                                 &omDirIp6AddrName::typeRecord, &omDirOsiSysIdName::typeRecord,
                                 &omDirNovellAddrName::typeRecord,
                                 &omDirNetBIOSAddrName::typeRecord, &omDirAddrGroupName::typeRecord,
                                 &omDirVLanIdName::typeRecord, &omDirAddrInfoData::typeRecord}) {
        registry.Add(*record);
    }
}
