#include "foundation/values/fixed_pool.h"

#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

uint32_t RoundedElementSize(uint32_t size) {
    if (size < sizeof(void*)) size = sizeof(void*);
    return (size + 3u) & ~3u;
}

}  // namespace

omFixedPool::omFixedPool(uint32_t elementSize, int elementsPerChunk) {
    Init(elementSize, elementsPerChunk);
}

omFixedPool::~omFixedPool() { FreeAll(); }

void omFixedPool::Init(uint32_t elementSize, int elementsPerChunk) {
    if (elementSize_ != 0) return;
    const uint32_t size = RoundedElementSize(elementSize);
    uint32_t count = elementsPerChunk > 0 ? static_cast<uint32_t>(elementsPerChunk)
                                          : kDefaultChunkPayload / size;
    if (count == 0) count = 1;
    elementsPerChunk_ = count;
    chunkBytes_ = count * size + kChunkLinkBytes;
    elementSize_ = size;
}

// Links are read and written with memcpy: elements of 4-byte multiples need not
// be 8-byte aligned.
void* omFixedPool::NextOf(void* element) {
    void* next;
    std::memcpy(&next, element, sizeof next);
    return next;
}

void omFixedPool::SetNext(void* element, void* next) { std::memcpy(element, &next, sizeof next); }

void omFixedPool::LockFreeList() {
    while (freeListBusy_.test_and_set(std::memory_order_acquire)) {
        while (freeListBusy_.test(std::memory_order_relaxed)) std::this_thread::yield();
    }
}

void* omFixedPool::PopFree() {
    LockFreeList();
    void* element = freeHead_;
    if (element) freeHead_ = NextOf(element);
    UnlockFreeList();
    return element;
}

void* omFixedPool::Alloc() {
    for (;;) {
        if (void* element = PopFree()) return element;
        if (!Refill()) return nullptr;
    }
}

void* omFixedPool::AllocZeroed() {
    void* element = Alloc();
    if (element) std::memset(element, 0, elementSize_);
    return element;
}

void omFixedPool::Free(void* element) {
    LockFreeList();
    SetNext(element, freeHead_);
    freeHead_ = element;
    UnlockFreeList();
}

bool omFixedPool::Refill() {
    omCritSecLock guard(lock_);
    LockFreeList();
    const bool refilled = freeHead_ != nullptr;
    UnlockFreeList();
    if (refilled) return true;

    auto* chunk = static_cast<unsigned char*>(std::malloc(chunkBytes_));
    if (!chunk) return false;
    SetNext(chunk, chunks_);
    chunks_ = chunk;

    // Thread the elements in address order, then push the whole run at once.
    unsigned char* first = chunk + kChunkLinkBytes;
    unsigned char* last = first + static_cast<size_t>(elementsPerChunk_ - 1) * elementSize_;
    for (unsigned char* e = first; e < last; e += elementSize_) SetNext(e, e + elementSize_);
    LockFreeList();
    SetNext(last, freeHead_);
    freeHead_ = first;
    UnlockFreeList();
    return true;
}

void omFixedPool::FreeAll() {
    omCritSecLock guard(lock_);
    LockFreeList();
    freeHead_ = nullptr;
    UnlockFreeList();
    while (chunks_) {
        void* next = NextOf(chunks_);
        std::free(chunks_);
        chunks_ = next;
    }
}
