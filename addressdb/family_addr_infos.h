#pragma once

#include "addressdb/address_info.h"

// The info classes of the address families. They differ from CAddrInfo only
// in how the dump shows them: NetBIOS names and VLAN ids by their system name.

class CMacAddrInfo : public CAddrInfo {};
class CIp4AddrInfo : public CAddrInfo {};
class CIp6AddrInfo : public CAddrInfo {};
class COsiSysIdInfo : public CAddrInfo {};
class CNovellAddrInfo : public CAddrInfo {};

class CNetBIOSAddrInfo : public CAddrInfo {
  public:
    bool IsShownByName() const override { return true; }
};

class CVLanIdInfo : public CAddrInfo {
  public:
    bool IsShownByName() const override { return true; }
};
