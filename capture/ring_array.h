#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

// A ring of elements in two segments over one storage block: the newer
// segment, where appending happens, and the older one (empty until the ring
// has wrapped). Logical index i addresses the older segment first, then the
// newer one. Appending uses the free element after the newer segment,
// wrapping to the storage start (the newer segment then becomes the older
// one); a full ring grows to count + growth, the segments copied in order.
// Removing at the front releases the oldest element. T is default
// constructible and movable; a removed element is reset to T().
template <typename T>
class CRingArray {
  public:
    // growth 0: count / 2, clamped to 64..8192.
    explicit CRingArray(uint32_t growth = 0) : growth_(growth) {}
    CRingArray(const CRingArray&) = delete;
    CRingArray& operator=(const CRingArray&) = delete;

    uint32_t Count() const { return olderCount_ + newerCount_; }
    uint32_t Capacity() const { return capacity_; }
    bool Empty() const { return Count() == 0; }

    T& operator[](uint32_t i) {
        return i < olderCount_ ? storage_[olderStart_ + i]
                               : storage_[newerStart_ + (i - olderCount_)];
    }
    const T& operator[](uint32_t i) const { return const_cast<CRingArray&>(*this)[i]; }
    T& Front() { return (*this)[0]; }
    T& Back() { return (*this)[Count() - 1]; }

    // A free element at the end, counted in; null when the ring cannot grow.
    T* Append() {
        uint32_t position = newerStart_ + newerCount_;
        if (olderCount_ == 0) {
            if (position == capacity_ && newerStart_ > 0) {
                // Wrap: the storage start is free again.
                olderStart_ = newerStart_;
                olderCount_ = newerCount_;
                newerStart_ = 0;
                newerCount_ = 0;
                position = 0;
            } else if (position == capacity_ && !Grow()) {
                return nullptr;
            }
        } else if (position == olderStart_ && !Grow()) {
            return nullptr;
        }
        position = newerStart_ + newerCount_;
        ++newerCount_;
        return &storage_[position];
    }

    // Releases the oldest element.
    void RemoveFront() {
        if (olderCount_ != 0) {
            storage_[olderStart_++] = T();
            --olderCount_;
        } else if (newerCount_ != 0) {
            storage_[newerStart_++] = T();
            --newerCount_;
        }
        if (Count() == 0) olderStart_ = newerStart_ = 0;
    }

    // Releases every element; the storage stays.
    void Clear() {
        while (!Empty()) RemoveFront();
    }

  private:
    bool Grow() {
        const uint32_t count = Count();
        const uint32_t growth = growth_ != 0 ? growth_ : std::clamp<uint32_t>(count / 2, 64, 8192);
        const uint64_t capacity = uint64_t{count} + growth;
        if (capacity > UINT32_MAX / 2) return false;
        std::unique_ptr<T[]> storage(new (std::nothrow) T[capacity]);
        if (!storage) return false;
        for (uint32_t i = 0; i < count; ++i) storage[i] = std::move((*this)[i]);
        storage_ = std::move(storage);
        capacity_ = static_cast<uint32_t>(capacity);
        olderStart_ = olderCount_ = 0;
        newerStart_ = 0;
        newerCount_ = count;
        return true;
    }

    std::unique_ptr<T[]> storage_;
    uint32_t newerStart_ = 0;
    uint32_t newerCount_ = 0;
    uint32_t olderStart_ = 0;
    uint32_t olderCount_ = 0;
    uint32_t capacity_ = 0;
    uint32_t growth_;
};
