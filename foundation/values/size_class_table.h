#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/values/fixed_pool.h"

// Maps a requested block size to one of a few pools. A block is a 4-byte owner
// header followed by the payload. The header holds the owning class's number
// (1-based, 0 for a heap block) rather than a pointer, so the size arithmetic of
// the classes stays the same on 64-bit.
class omSizeClassTable {
  public:
    static constexpr uint32_t kSlotCount = 256;
    static constexpr uint32_t kAlignMask = 3;
    static constexpr uint32_t kHeaderBytes = 4;

    omSizeClassTable();
    ~omSizeClassTable();
    omSizeClassTable(const omSizeClassTable&) = delete;
    omSizeClassTable& operator=(const omSizeClassTable&) = delete;

    // Registers a class of blocks up to `size` bytes (header included). Returns
    // its pool, or null when the size, raised to a multiple of 4, is 256 or more.
    omFixedPool* AddClass(uint32_t size);

    // The pool serving blocks of `totalBytes` (header included), or null.
    omFixedPool* PoolFor(uint32_t totalBytes) const;

    void* Alloc(size_t payloadBytes, bool zeroed);
    void Free(void* payload);

    // The table of the whole process; its classes are added at start-up.
    static omSizeClassTable& Shared();

  private:
    uint32_t ClassNumberOf(const omFixedPool* pool) const;

    std::array<omFixedPool*, kSlotCount> slots_{};
    // Owns the class pools; index + 1 is the number written into block headers.
    std::vector<std::unique_ptr<omFixedPool>> pools_;
};

// Adds the size classes the program registers at start-up: 12, 20, 36, 48, 68, 132.
void omAddStartupSizeClasses(omSizeClassTable& table);

void* omAllocBlock(size_t payloadBytes);
void* omAllocZeroedBlock(size_t payloadBytes);
void omFreeBlock(void* payload);
