#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "foundation/values/hash_record_store.h"
#include "foundation/values/value_container.h"

// Base of the arrays of fixed-size records. Records are made in place, stay at
// their address and in creation order until the array is emptied or destroyed;
// rows refer to them by offset (creation number times the stride). Arrays are
// not stored: Encode writes nothing and Decode fails (the root's behaviour).
class omValArrayBase : public omValBaseContainer {
  public:
    // 16: walks the record payloads in creation order.
    omValBaseContainerIterator* NewIterator() const override;
    // 17: makes a record's payload in the zeroed memory; nothing here.
    virtual void ConstructRecord(void* payload) {}
    // 18: destroys a record's payload; nothing here.
    virtual void DestroyRecord(void* payload) {}

    uint32_t GetCount() const { return store_.Count(); }
    uint32_t Stride() const { return store_.Stride(); }
    void* PayloadAt(uint32_t offset) const { return store_.PayloadAt(offset); }
    uint32_t OffsetOf(const void* payload) const { return store_.OffsetOf(payload); }
    std::optional<uint32_t> FillIndex(std::span<uint32_t> offsets) const {
        return store_.FillIndex(offsets);
    }
    void SortIndex(std::span<uint32_t> offsets, omHashRecordStore::CompareFunc compare) const {
        store_.SortIndex(offsets, compare);
    }
    // f(payload, offset) for every record in creation order.
    template <class F>
    void ForEach(F&& f) const {
        store_.ForEach(f);
    }
    const omHashRecordStore& Store() const { return store_; }

  protected:
    omHashRecordStore store_;
};

class omValBaseArrayIterator : public omValBaseContainerIterator {
  public:
    explicit omValBaseArrayIterator(const omValArrayBase& array) : array_(&array) {}
    void Reset() override { next_ = 0; }
    void* Next() override;

  private:
    const omValArrayBase* array_;
    uint32_t next_ = 0;
};

// A hash array keyed by values: each record holds a counted reference to its
// key, found again by the key's Hash and Equals.
class omValHashArrayBase : public omValArrayBase {
  public:
    // Releases the keys of the records left (subclasses destroy their payloads).
    ~omValHashArrayBase() override;

    // Only when the array has no memory yet: sizes it (see omHashRecordStore::Init).
    bool Init(uint32_t bucketCount, uint32_t payloadSize, uint32_t initialCapacity,
              uint32_t growthStep);
    // The payload of the record whose key equals the given one, else of a new
    // record holding a clone of the key (cloneKey) or the key with a reference
    // added. Null when the array cannot grow or the clone fails.
    void* FindOrAdd(const omValBaseData& key, bool cloneKey, bool* created = nullptr);
    void* Find(const omValBaseData& key) const;
    // The key of the record at a payload offset (lent), or null.
    omValBaseData* KeyAt(uint32_t offset) const;
    // Destroys every record and its key; the array is empty afterwards.
    void RemoveAll();

  private:
    static omValBaseData*& KeySlot(const omHashRecordStore& store, void* payload) {
        return *static_cast<omValBaseData**>(store.PrefixOf(payload));
    }
    static uint32_t HashOf(const omValBaseData& key) { return omMixHash64(key.Hash()); }
};

// The hash array of records of type T, made in place when a key is new.
template <typename T>
class omValHashArray : public omValHashArrayBase {
    static_assert(alignof(T) <= 8, "records are 8-byte aligned");

  public:
    ~omValHashArray() override { RemoveAll(); }

    bool Init(uint32_t bucketCount, uint32_t initialCapacity, uint32_t growthStep) {
        return omValHashArrayBase::Init(bucketCount, sizeof(T), initialCapacity, growthStep);
    }
    T* FindOrAdd(const omValBaseData& key, bool cloneKey, bool* created = nullptr) {
        return static_cast<T*>(omValHashArrayBase::FindOrAdd(key, cloneKey, created));
    }
    T* Find(const omValBaseData& key) const {
        return static_cast<T*>(omValHashArrayBase::Find(key));
    }
    T* At(uint32_t offset) const { return static_cast<T*>(PayloadAt(offset)); }

    void ConstructRecord(void* payload) override { std::construct_at(static_cast<T*>(payload)); }
    void DestroyRecord(void* payload) override { std::destroy_at(static_cast<T*>(payload)); }
};
