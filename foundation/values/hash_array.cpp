#include "foundation/values/hash_array.h"

#include <new>

omValBaseContainerIterator* omValArrayBase::NewIterator() const {
    return new (std::nothrow) omValBaseArrayIterator(*this);
}

void* omValBaseArrayIterator::Next() {
    void* payload = array_->PayloadAt(next_ * array_->Stride());
    if (payload) ++next_;
    return payload;
}

omValHashArrayBase::~omValHashArrayBase() {
    store_.ForEach([this](void* payload, uint32_t) {
        if (omValBaseData* key = KeySlot(store_, payload)) key->Release();
    });
}

bool omValHashArrayBase::Init(uint32_t bucketCount, uint32_t payloadSize, uint32_t initialCapacity,
                              uint32_t growthStep) {
    return store_.Init(bucketCount, payloadSize, initialCapacity, growthStep,
                       sizeof(omValBaseData*));
}

void* omValHashArrayBase::Find(const omValBaseData& key) const {
    return store_.Find(HashOf(key),
                       [&](void* payload) { return KeySlot(store_, payload)->Equals(key); });
}

void* omValHashArrayBase::FindOrAdd(const omValBaseData& key, bool cloneKey, bool* created) {
    bool made = false;
    void* payload = store_.FindOrAdd(
        HashOf(key), [&](void* p) { return KeySlot(store_, p)->Equals(key); },
        [&](void* p) {
            omValBaseData* stored = cloneKey ? key.Clone() : &const_cast<omValBaseData&>(key);
            if (!stored) return false;
            if (!cloneKey) stored->AddRef();
            KeySlot(store_, p) = stored;
            ConstructRecord(p);
            return true;
        },
        made);
    if (created) *created = made;
    return payload;
}

omValBaseData* omValHashArrayBase::KeyAt(uint32_t offset) const {
    void* payload = store_.PayloadAt(offset);
    return payload ? KeySlot(store_, payload) : nullptr;
}

void omValHashArrayBase::RemoveAll() {
    store_.ForEach([this](void* payload, uint32_t) {
        DestroyRecord(payload);
        omValBaseData*& key = KeySlot(store_, payload);
        if (key) key->Release();
        key = nullptr;
    });
    store_.RemoveAll();
}
