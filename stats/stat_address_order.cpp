#include "stats/stat_address_order.h"

uint64_t StatAddressOrder::NumberOf(const void* address) {
    bool created = false;
    void* slot = store_.FindOrAdd(
        omPointerHash(address), [&](void* p) { return static_cast<Slot*>(p)->address == address; },
        [&](void* p) {
            *static_cast<Slot*>(p) = Slot{address, next_};
            return true;
        },
        created);
    if (!slot) return UINT64_MAX;
    if (created) ++next_;
    return static_cast<Slot*>(slot)->number;
}
