#include "decode/decode_module_manager_interface.h"

#include "addressdb/filter_bit_registry.h"
#include "decode/decode_data_elem_map.h"
#include "decode/decode_module_manager.h"

int IF_DecodeModuleManagerImpl::RegisterProtocolMap(const char*, omDecodeDataElemMap& map) {
    int bound = 0;
    map.ForEach([&](omUINT, omDecodeDataElem& d) { bound += manager_.RegisterDescriptor(d); });
    return bound;
}

void IF_DecodeModuleManagerImpl::RegisterProtocolArray(const omDecodeDataElemArray& array) {
    for (uint32_t i = 0; i < array.count; ++i) manager_.RegisterDescriptor(array[i]);
}

omDecodeDataElem* IF_DecodeModuleManagerImpl::SetParentOfMap(const char* parentName,
                                                             omDecodeDataElemMap& map) {
    omDecodeDataElem* parent = FindProtocol(parentName);
    if (parent) map.ForEach([parent](omUINT, omDecodeDataElem& d) { d.parent = parent; });
    return parent;
}

omDecodeDataElem* IF_DecodeModuleManagerImpl::SetParentOfArray(const omDecodeDataElemArray& array) {
    omDecodeDataElem* parent = FindProtocol(array.name);
    if (parent) {
        for (uint32_t i = 0; i < array.count; ++i) array[i].parent = parent;
    }
    return parent;
}

void IF_DecodeModuleManagerImpl::LoadNameTable(const char* fileName, omDecodeDataElemMap& map,
                                               uint32_t bucketCount) {
    if (fileName) manager_.LoadNameTable(fileName, map, bucketCount);
}

CAddrInfo* IF_DecodeModuleManagerImpl::FindMacAddrInfo(std::span<const uint8_t, 6> address) {
    return manager_.FindMacAddrInfo(address);
}

CAddrInfo* IF_DecodeModuleManagerImpl::FindIp4AddrInfo(uint32_t address) {
    return manager_.FindIp4AddrInfo(address);
}

CAddrInfo* IF_DecodeModuleManagerImpl::FindIp6AddrInfo(std::span<const uint8_t, 16> address) {
    return manager_.FindIp6AddrInfo(address);
}

CAddrInfo* IF_DecodeModuleManagerImpl::FindOsiSysIdInfo(std::span<const uint8_t> id) {
    return manager_.FindOsiSysIdInfo(id);
}

CAddrInfo* IF_DecodeModuleManagerImpl::FindNovellAddrInfo(std::span<const uint8_t, 10> address) {
    return manager_.FindNovellAddrInfo(address);
}

CAddrInfo* IF_DecodeModuleManagerImpl::FindNetBIOSAddrInfo(std::span<const uint8_t, 16> name) {
    return manager_.FindNetBIOSAddrInfo(name);
}

CAddrInfo* IF_DecodeModuleManagerImpl::FindVLanIdInfo(std::span<const uint8_t, 2> tagControl) {
    return manager_.FindVLanIdInfo(tagControl);
}

CAddrInfo* IF_DecodeModuleManagerImpl::FindNamedAddrInfo(const char* key) {
    return key ? manager_.FindNamedAddrInfo(key) : nullptr;
}

CAddrFilterMask* IF_DecodeModuleManagerImpl::Mask(const char* pageKey) {
    return &manager_.Filters().GetMask(pageKey);
}

CAddrFilterMask* IF_DecodeModuleManagerImpl::GetMacAddrFilter() { return Mask("macflt"); }
CAddrFilterMask* IF_DecodeModuleManagerImpl::GetIp4AddrFilter() { return Mask("ip4flt"); }
CAddrFilterMask* IF_DecodeModuleManagerImpl::GetIp6AddrFilter() { return Mask("ip6flt"); }
CAddrFilterMask* IF_DecodeModuleManagerImpl::GetOsiSysIdFilter() { return Mask("sysidflt"); }
CAddrFilterMask* IF_DecodeModuleManagerImpl::GetNovellAddrFilter() { return Mask("novflt"); }
CAddrFilterMask* IF_DecodeModuleManagerImpl::GetNetBIOSAddrFilter() { return Mask("nbiflt"); }
CAddrFilterMask* IF_DecodeModuleManagerImpl::GetVLanIdFilter() { return Mask("vlanflt"); }
CAddrFilterMask* IF_DecodeModuleManagerImpl::GetAddrGroupFilter() { return Mask("agrflt"); }

omDecodeDataElem* IF_DecodeModuleManagerImpl::FindProtocol(const char* name) {
    return name ? manager_.FindProtocol(name, false) : nullptr;
}

bool IF_DecodeModuleManagerImpl::AutoAddrUpdate() { return manager_.AutoAddrUpdate(); }
