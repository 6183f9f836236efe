#include "addressdb/addr_filter_mask.h"

void CAddrFilterMask::SetMode(std::atomic<uint32_t>& any, std::atomic<uint32_t>& invert,
                              uint32_t bit, int mode) {
    bit &= ~kFilterBitAlwaysPass;
    switch (mode) {
        case kAddrFilterIncl:
            invert.fetch_and(~bit, std::memory_order_relaxed);
            any.fetch_and(~bit, std::memory_order_relaxed);
            break;
        case kAddrFilterExcl:
            invert.fetch_or(bit, std::memory_order_relaxed);
            any.fetch_and(~bit, std::memory_order_relaxed);
            break;
        default:
            any.fetch_or(bit, std::memory_order_relaxed);
            break;
    }
}

void CAddrFilterMask::SetLink(uint32_t bit, bool useOr) {
    bit &= ~kFilterBitAlwaysPass;
    if (useOr) {
        link_.fetch_or(bit, std::memory_order_relaxed);
    } else {
        link_.fetch_and(~bit, std::memory_order_relaxed);
    }
}
