#include "addressdb/mac_vendor_names.h"

#include <atomic>

namespace {

std::atomic<const IF_MacVendorNames*>& InstalledNames() {
    static std::atomic<const IF_MacVendorNames*> names{nullptr};
    return names;
}

}  // namespace

void SetMacVendorNames(const IF_MacVendorNames* names) {
    InstalledNames().store(names, std::memory_order_release);
}

const IF_MacVendorNames* GetMacVendorNames() {
    return InstalledNames().load(std::memory_order_acquire);
}
