#pragma once

#include <cstdint>
#include <span>
#include <string>

// What a new MAC info asks of the vendor table: a system name built from the
// manufacturer prefix, or false when there is none.
class IF_MacVendorNames {
  public:
    virtual bool MakeMacSystemName(std::span<const uint8_t, 6> bytes, std::string& out) const = 0;

  protected:
    ~IF_MacVendorNames() = default;
};

// The table that new MAC infos consult. The decode module manager installs its
// vendor table once it is filled and removes it (null) before destroying it.
void SetMacVendorNames(const IF_MacVendorNames* names);
const IF_MacVendorNames* GetMacVendorNames();
