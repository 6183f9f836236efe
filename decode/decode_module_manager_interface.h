#pragma once

#include "decode/if_decode_module_manager.h"

class CDecodeModuleManager;

// The manager interface handed to the decoder libraries: every operation
// goes to the manager it points back to.
class IF_DecodeModuleManagerImpl final : public IF_DecodeModuleManager {
  public:
    explicit IF_DecodeModuleManagerImpl(CDecodeModuleManager& manager) : manager_(manager) {}

    int RegisterProtocolMap(const char* libraryName, omDecodeDataElemMap& map) override;
    void RegisterProtocolArray(const omDecodeDataElemArray& array) override;
    omDecodeDataElem* SetParentOfMap(const char* parentName, omDecodeDataElemMap& map) override;
    omDecodeDataElem* SetParentOfArray(const omDecodeDataElemArray& array) override;
    void LoadNameTable(const char* fileName, omDecodeDataElemMap& map,
                       uint32_t bucketCount) override;

    CAddrInfo* FindMacAddrInfo(std::span<const uint8_t, 6> address) override;
    CAddrInfo* FindIp4AddrInfo(uint32_t address) override;
    CAddrInfo* FindIp6AddrInfo(std::span<const uint8_t, 16> address) override;
    CAddrInfo* FindOsiSysIdInfo(std::span<const uint8_t> id) override;
    CAddrInfo* FindNovellAddrInfo(std::span<const uint8_t, 10> address) override;
    CAddrInfo* FindNetBIOSAddrInfo(std::span<const uint8_t, 16> name) override;
    CAddrInfo* FindVLanIdInfo(std::span<const uint8_t, 2> tagControl) override;
    CAddrInfo* FindNamedAddrInfo(const char* key) override;

    CAddrFilterMask* GetMacAddrFilter() override;
    CAddrFilterMask* GetIp4AddrFilter() override;
    CAddrFilterMask* GetIp6AddrFilter() override;
    CAddrFilterMask* GetOsiSysIdFilter() override;
    CAddrFilterMask* GetNovellAddrFilter() override;
    CAddrFilterMask* GetNetBIOSAddrFilter() override;
    CAddrFilterMask* GetVLanIdFilter() override;
    CAddrFilterMask* GetAddrGroupFilter() override;

    omDecodeDataElem* FindProtocol(const char* name) override;
    bool AutoAddrUpdate() override;

  private:
    CAddrFilterMask* Mask(const char* pageKey);

    CDecodeModuleManager& manager_;
};
