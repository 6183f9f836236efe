#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "platform/recursive_lock.h"

// One pool of equal-sized elements carved out of heap chunks. Elements never go
// back to the heap one by one; chunks are freed only by FreeAll or destruction.
//
// On x86-64 a free element stores an 8-byte link, so elements are at least 8
// bytes; sizes are raised to multiples of 4, the step the size-class table counts in.
// Pools that hold objects are made with sizeof of those objects, which keeps
// their natural alignment (chunks start 8 bytes past a 16-byte aligned block).
class omFixedPool {
  public:
    static constexpr uint32_t kDefaultChunkPayload = 4032;
    static constexpr uint32_t kChunkLinkBytes = sizeof(void*);

    // count <= 0 means "as many as fit in the default chunk payload".
    omFixedPool(uint32_t elementSize, int elementsPerChunk = 0);
    ~omFixedPool();
    omFixedPool(const omFixedPool&) = delete;
    omFixedPool& operator=(const omFixedPool&) = delete;

    // Sets the geometry once; a second call on an initialised pool changes nothing.
    void Init(uint32_t elementSize, int elementsPerChunk);

    void* Alloc();
    void* AllocZeroed();
    void Free(void* element);
    // Adds one chunk unless another thread already refilled the free list.
    bool Refill();
    // Frees every chunk; all elements handed out become invalid.
    void FreeAll();

    uint32_t ElementSize() const { return elementSize_; }
    uint32_t ElementsPerChunk() const { return elementsPerChunk_; }
    uint32_t ChunkBytes() const { return chunkBytes_; }

    // The pool's public re-entrant lock: users hold it around object allocation
    // and other components borrow it (directory insertion, address families).
    platform::RecursiveLock& Lock() { return lock_; }

  private:
    static void* NextOf(void* element);
    static void SetNext(void* element, void* next);

    // The free list is a plain singly linked list guarded by a tiny spin lock:
    // pops and pushes from any thread can never suffer from ABA, and the cost
    // uncontended is one atomic exchange.
    void LockFreeList();
    void UnlockFreeList() { freeListBusy_.clear(std::memory_order_release); }
    void* PopFree();

    uint32_t elementSize_ = 0;
    uint32_t elementsPerChunk_ = 0;
    uint32_t chunkBytes_ = 0;
    void* freeHead_ = nullptr;  // guarded by freeListBusy_
    std::atomic_flag freeListBusy_ = ATOMIC_FLAG_INIT;
    void* chunks_ = nullptr;  // most recent chunk; guarded by lock_
    platform::RecursiveLock lock_;
};

// Scope guard over a pool or other re-entrant lock.
using omCritSecLock = std::lock_guard<platform::RecursiveLock>;
