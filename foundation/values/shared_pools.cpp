#include "foundation/values/shared_pools.h"

namespace {

// The pools live until the process ends: objects released by static
// destructors of any component may still return to them.
template <uint32_t Size32>
omFixedPool& SharedPool() {
    static omFixedPool* pool = new omFixedPool(omSharedPoolElementSize(Size32));
    return *pool;
}

}  // namespace

omFixedPool& omPool8() { return SharedPool<8>(); }
omFixedPool& omPool12() { return SharedPool<12>(); }
omFixedPool& omPool16() { return SharedPool<16>(); }
omFixedPool& omPool20() { return SharedPool<20>(); }
omFixedPool& omPool24() { return SharedPool<24>(); }
omFixedPool& omPool36() { return SharedPool<36>(); }
omFixedPool& omPool40() { return SharedPool<40>(); }

omFixedPool& omStreamBlockPool() {
    static omFixedPool* pool = new omFixedPool(kStreamBlockBytes, 16);
    return *pool;
}
