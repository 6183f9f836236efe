#pragma once

#include <cstdint>

#include "foundation/values/hash_record_store.h"

// Numbers addresses in the order a collector first meets them. The two ends of
// a connection are ordered by these numbers, not by where the address infos lie
// in memory, so a replay of the same capture gives the same rows every time.
class StatAddressOrder {
  public:
    StatAddressOrder() { store_.Init(64, sizeof(Slot), 64, 64); }

    // The address's number; an address met for the first time gets the next one.
    // Addresses that could not be numbered (no memory) come after all others.
    uint64_t NumberOf(const void* address);

  private:
    struct Slot {
        const void* address;
        uint64_t number;
    };

    omHashRecordStore store_;
    uint64_t next_ = 0;
};
