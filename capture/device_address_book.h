#pragma once

#include <string_view>

#include "platform/capture/net_interface.h"

class IF_AddressInfo;

// What adapter descriptions need of the address database for the adapter's own
// hardware address. The decode module manager answers it once it exists; until
// then callers pass null and descriptions keep no address info.
class IF_DeviceAddressBook {
  public:
    // Creates the address's entry and gives it `name`, unless the user
    // already named it.
    virtual IF_AddressInfo* SetDefaultMacName(const platform::MacAddress& mac,
                                              std::string_view name) = 0;
    // The address's entry, created when it is missing.
    virtual IF_AddressInfo* FindOrAddMacAddr(const platform::MacAddress& mac) = 0;

  protected:
    ~IF_DeviceAddressBook() = default;
};
