#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "addressdb/address_info.h"

// The placeholder info of a family: stands for addresses that are not in the
// database. Its three names are its label.
class CAddrInfoDummy : public CAddrInfo {
  public:
    explicit CAddrInfoDummy(std::string_view label);

    void ShowContextMenu(AddrScreenPoint) override {}
    bool IsPlaceholder() const override { return true; }
    // The family's own text of the bytes, plain hex when they do not fit it.
    std::string FormatRaw(std::span<const uint8_t> bytes) const override;

    // 9: a new info of the family made from raw address bytes (the caller
    // deletes it); null when the length does not fit or a pool is exhausted.
    // The database is not touched.
    virtual CAddrInfo* MakeInfo(std::span<const uint8_t> bytes) const = 0;
};

// Exactly 6 bytes.
class CMacAddrInfoDummy : public CAddrInfoDummy {
  public:
    CMacAddrInfoDummy() : CAddrInfoDummy("LAN") {}
    CAddrInfo* MakeInfo(std::span<const uint8_t> bytes) const override;
};

// Exactly 4 bytes.
class CIp4AddrInfoDummy : public CAddrInfoDummy {
  public:
    CIp4AddrInfoDummy() : CAddrInfoDummy("Internet (v4)") {}
    CAddrInfo* MakeInfo(std::span<const uint8_t> bytes) const override;
};

// Exactly 16 bytes.
class CIp6AddrInfoDummy : public CAddrInfoDummy {
  public:
    CIp6AddrInfoDummy() : CAddrInfoDummy("Internet (v6)") {}
    CAddrInfo* MakeInfo(std::span<const uint8_t> bytes) const override;
};

// 1 to 8 bytes.
class COsiSysIdInfoDummy : public CAddrInfoDummy {
  public:
    COsiSysIdInfoDummy() : CAddrInfoDummy("OSI Network") {}
    CAddrInfo* MakeInfo(std::span<const uint8_t> bytes) const override;
};

// Exactly 10 bytes: 4-byte network, 6-byte node.
class CNovellAddrInfoDummy : public CAddrInfoDummy {
  public:
    CNovellAddrInfoDummy() : CAddrInfoDummy("Novell Network") {}
    CAddrInfo* MakeInfo(std::span<const uint8_t> bytes) const override;
};

// Exactly 16 bytes.
class CNetBIOSAddrInfoDummy : public CAddrInfoDummy {
  public:
    CNetBIOSAddrInfoDummy() : CAddrInfoDummy("NetBIOS Network") {}
    CAddrInfo* MakeInfo(std::span<const uint8_t> bytes) const override;
};

// Exactly 2 bytes: a big-endian 802.1Q tag control word.
class CVLanIdInfoDummy : public CAddrInfoDummy {
  public:
    CVLanIdInfoDummy() : CAddrInfoDummy("Virtual LAN") {}
    CAddrInfo* MakeInfo(std::span<const uint8_t> bytes) const override;
};
