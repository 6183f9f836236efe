#pragma once

#include "foundation/values/fixed_pool.h"

// The library's shared pools. They are named after their element sizes on the
// original 32-bit platform; on x86-64 every field they hold is at most twice as
// wide, so each pool's elements are twice that size. Whoever puts an object in
// one of them checks with omPoolHolds that it fits.
omFixedPool& omPool8();   // directory and list nodes, the null value
omFixedPool& omPool12();  // scalar values, directory entries; the directory insertion lock
omFixedPool& omPool16();  // directories
omFixedPool& omPool20();
omFixedPool& omPool24();
omFixedPool& omPool36();
omFixedPool& omPool40();
omFixedPool& omStreamBlockPool();  // 4032-byte blocks of the stored-form block stream

inline constexpr uint32_t omSharedPoolElementSize(uint32_t size32) { return 2 * size32; }
inline constexpr uint32_t kStreamBlockBytes = 4032;

// True when an object of this type can live in a pool of the given 32-bit name.
template <typename T>
inline constexpr bool omPoolHolds(uint32_t size32) {
    return sizeof(T) <= omSharedPoolElementSize(size32) && alignof(T) <= 8 &&
           omSharedPoolElementSize(size32) % alignof(T) == 0;
}

// Allocation of pooled objects under the pool's lock, as every factory and
// deleting destructor of the library does.
inline void* omPoolAlloc(omFixedPool& pool) {
    omCritSecLock guard(pool.Lock());
    return pool.Alloc();
}

inline void omPoolFree(omFixedPool& pool, void* element) {
    if (!element) return;
    omCritSecLock guard(pool.Lock());
    pool.Free(element);
}
