#include "foundation/values/size_class_table.h"

#include <cstdlib>
#include <cstring>

omSizeClassTable::omSizeClassTable() { pools_.reserve(kSlotCount); }

omSizeClassTable::~omSizeClassTable() = default;

omFixedPool* omSizeClassTable::AddClass(uint32_t size) {
    const uint32_t index = (size + kAlignMask) & ~kAlignMask;
    if (index >= kSlotCount) return nullptr;

    omFixedPool* old = slots_[index];
    if (old && (index + 1 >= kSlotCount || slots_[index + 1] != old)) return old;

    pools_.push_back(std::make_unique<omFixedPool>(size));
    omFixedPool* pool = pools_.back().get();
    // Take over the downward run of slots that the old class served, so a class
    // registered inside a larger one splits its range.
    for (int64_t i = index; i >= 0 && slots_[i] == old; --i) slots_[i] = pool;
    return pool;
}

omFixedPool* omSizeClassTable::PoolFor(uint32_t totalBytes) const {
    return totalBytes < kSlotCount ? slots_[totalBytes] : nullptr;
}

uint32_t omSizeClassTable::ClassNumberOf(const omFixedPool* pool) const {
    for (size_t i = 0; i < pools_.size(); ++i) {
        if (pools_[i].get() == pool) return static_cast<uint32_t>(i + 1);
    }
    return 0;
}

void* omSizeClassTable::Alloc(size_t payloadBytes, bool zeroed) {
    if (payloadBytes > SIZE_MAX - 8) return nullptr;
    const size_t total = payloadBytes + kHeaderBytes;
    unsigned char* block = nullptr;
    uint32_t owner = 0;
    if (omFixedPool* pool = total < kSlotCount ? slots_[total] : nullptr) {
        block = static_cast<unsigned char*>(zeroed ? pool->AllocZeroed() : pool->Alloc());
        owner = ClassNumberOf(pool);
    } else {
        const size_t rounded = (total + kAlignMask) & ~size_t{kAlignMask};
        block =
            static_cast<unsigned char*>(zeroed ? std::calloc(1, rounded) : std::malloc(rounded));
    }
    if (!block) return nullptr;
    std::memcpy(block, &owner, sizeof owner);
    return block + kHeaderBytes;
}

void omSizeClassTable::Free(void* payload) {
    if (!payload) return;
    unsigned char* block = static_cast<unsigned char*>(payload) - kHeaderBytes;
    uint32_t owner;
    std::memcpy(&owner, block, sizeof owner);
    if (owner == 0) {
        std::free(block);
    } else {
        pools_[owner - 1]->Free(block);
    }
}

omSizeClassTable& omSizeClassTable::Shared() {
    // Lives until process exit: blocks may still be freed by static destructors.
    static omSizeClassTable* table = new omSizeClassTable;
    return *table;
}

void omAddStartupSizeClasses(omSizeClassTable& table) {
    for (uint32_t size : {12u, 20u, 36u, 48u, 68u, 132u}) table.AddClass(size);
}

void* omAllocBlock(size_t payloadBytes) {
    return omSizeClassTable::Shared().Alloc(payloadBytes, false);
}

void* omAllocZeroedBlock(size_t payloadBytes) {
    return omSizeClassTable::Shared().Alloc(payloadBytes, true);
}

void omFreeBlock(void* payload) { omSizeClassTable::Shared().Free(payload); }
