#pragma once

#include <atomic>

#include "addressdb/address_info.h"

// The info of an address group. Besides the common fields it caches its name
// as a "STR" value, the form in which groups are stored and looked up.
class CAddrGroupInfo : public CAddrInfo {
  public:
    OM_ALLOCATE_FROM(omPool40)

    CAddrGroupInfo() = default;
    ~CAddrGroupInfo() override;

    // A group info named by the value (one reference added), raw text the
    // value's text; null when a pool is exhausted.
    static CAddrGroupInfo* CreateWithName(omValStringData& name);

    // The "STR" value of the raw text, made on first request; lent. Null when
    // no memory was left.
    omValStringData* GetNameValue() const;

  private:
    mutable std::atomic<omValStringData*> nameValue_{nullptr};
};
