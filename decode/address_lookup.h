#pragma once

#include <cstdint>
#include <span>

class IF_AddressInfo;

// Lookup-only access to the address database, as the dump writer needs it to
// add names to the addresses it prints: a found entry or null, and never a new
// entry. The decode module manager answers it; entries live until the
// database is cleared, so a returned info stays valid for a whole dump.
class AddressLookup {
  public:
    virtual IF_AddressInfo* LookupMacAddr(std::span<const uint8_t, 6> address) const = 0;
    virtual IF_AddressInfo* LookupIp4Addr(std::span<const uint8_t, 4> address) const = 0;
    virtual IF_AddressInfo* LookupIp6Addr(std::span<const uint8_t, 16> address) const = 0;
    // The 802.1Q tag control word; the id is its low 12 bits.
    virtual IF_AddressInfo* LookupVLanId(uint16_t tagControl) const = 0;
    // An OSI system id of 1 to 8 bytes. A lookup that keeps no OSI entries
    // finds none.
    virtual IF_AddressInfo* LookupOsiSysId(std::span<const uint8_t> /*id*/) const {
        return nullptr;
    }
    // An IPX network and node, and a NetBIOS name; none found by a lookup
    // that keeps no such entries.
    virtual IF_AddressInfo* LookupNovellAddr(std::span<const uint8_t, 10> /*address*/) const {
        return nullptr;
    }
    virtual IF_AddressInfo* LookupNetBIOSName(std::span<const uint8_t, 16> /*name*/) const {
        return nullptr;
    }

  protected:
    ~AddressLookup() = default;
};
