#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

#include "foundation/values/shared_pools.h"

class omValBaseData;
class omBerArchive;
class omObjectIdentifier;
struct omDirMergeParams;

// A type's factory: makes an empty value of the type with one reference. Two
// values are of the same type exactly when their type keys are the same function.
using omTypeKey = omValBaseData* (*)();

// Allocation helpers for pooled classes. An object larger than the pool's
// elements (a subclass that did not pick its own pool) goes to the heap; the
// sized delete of the deleting destructor sends it back to the same place.
inline void* omPooledNew(omFixedPool& pool, std::size_t size) noexcept {
    if (size <= pool.ElementSize()) return omPoolAlloc(pool);
    return ::operator new(size, std::nothrow);
}

inline void omPooledDelete(omFixedPool& pool, void* object, std::size_t size) noexcept {
    if (size <= pool.ElementSize()) {
        omPoolFree(pool, object);
    } else {
        ::operator delete(object);
    }
}

// Puts a class (and its subclasses unless they choose again) into one shared pool.
// `new` returns null when the pool cannot grow; nothing throws.
#define OM_ALLOCATE_FROM(poolFunction)                                     \
    static void* operator new(std::size_t size) noexcept {                 \
        return omPooledNew(poolFunction(), size);                          \
    }                                                                      \
    static void operator delete(void* object, std::size_t size) noexcept { \
        omPooledDelete(poolFunction(), object, size);                      \
    }

// Root of every stored value: a table of virtual operations, an atomic reference
// count and the value word of each class. The order of the virtual operations is
// a contract that the stored form, the type registry and other subsystems build
// on; new operations of subclasses only ever follow the last one.
class omValBaseData {
  public:
    omValBaseData() = default;
    omValBaseData(const omValBaseData&) = delete;
    omValBaseData& operator=(const omValBaseData&) = delete;

    void AddRef() const noexcept { refs_.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; the last one destroys the value (back to its pool).
    void Release() const noexcept {
        if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }
    int32_t RefCount() const noexcept { return refs_.load(std::memory_order_relaxed); }

    // 0: deleting destructor.
    virtual ~omValBaseData() = default;
    // 1: the type's factory.
    virtual omTypeKey GetTypeKey() const = 0;
    // 2: a new value of the same type and content with one reference; null on failure.
    virtual omValBaseData* Clone() const = 0;
    // 3
    virtual const char* GetTypeName() const { return "?"; }
    // 4: the type's identifier from the type registry; null before it is built or
    // for a type without a record.
    virtual const omObjectIdentifier* GetTypeId() const { return nullptr; }
    // 5
    virtual bool IsDirectory() const { return false; }
    // 6
    virtual bool IsPointerWrapper() const { return false; }
    // 7: whether a merge treats the value as a default.
    virtual bool IsDefaultValue() const { return false; }
    // 8: called on the key of a merge target entry; returns the value the entry
    // keeps, carrying one reference (the incoming value by default).
    virtual omValBaseData* Merge(omDirMergeParams& params) const;
    // 9
    virtual bool Equals(const omValBaseData& other) const {
        return GetTypeKey() == other.GetTypeKey();
    }
    // 10
    virtual uint32_t Hash() const { return 0; }
    // 11: writes the whole TLV; returns the bytes written, 0 for a type that is
    // not stored.
    virtual size_t Encode(omBerArchive& archive) const { return 0; }
    // 12-14: 0 on success, else an error code of the stored form.
    virtual int Decode(omBerArchive& archive) { return 1; }
    virtual int DecodePrimitive(omBerArchive& archive) { return 1; }
    virtual int DecodeConstructed(omBerArchive& archive) { return 1; }
    // 15: copies the content of a value of the same type; false when the types
    // differ or memory fails.
    virtual bool Assign(const omValBaseData& other) = 0;

    // Values nobody put in a pool live on the heap; `new` never throws.
    static void* operator new(std::size_t size) noexcept {
        return ::operator new(size, std::nothrow);
    }
    static void operator delete(void* object, std::size_t) noexcept { ::operator delete(object); }

    // True when the value is of the type the factory makes. A pointer wrapper
    // answers its target's type key but is never of that type itself.
    bool IsOfType(omTypeKey type) const { return !IsPointerWrapper() && GetTypeKey() == type; }

  private:
    mutable std::atomic<int32_t> refs_{1};
};

// Scope owner of one reference (for locals of functions that may fail midway).
template <typename T>
class omRef {
  public:
    omRef() = default;
    explicit omRef(T* adopted) : value_(adopted) {}
    omRef(const omRef&) = delete;
    omRef& operator=(const omRef&) = delete;
    ~omRef() { Reset(); }

    T* Get() const { return value_; }
    T* operator->() const { return value_; }
    T& operator*() const { return *value_; }
    T* Detach() {
        T* v = value_;
        value_ = nullptr;
        return v;
    }
    void Reset(T* adopted = nullptr) {
        if (value_) value_->Release();
        value_ = adopted;
    }
    explicit operator bool() const { return value_ != nullptr; }

  private:
    T* value_ = nullptr;
};

using omValRef = omRef<omValBaseData>;
