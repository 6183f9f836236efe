#include "foundation/values/map_dir_index.h"

#include <algorithm>
#include <bit>
#include <new>

#include "foundation/values/dir_named_data.h"
#include "foundation/values/hash_record_store.h"

namespace {

constexpr uint32_t kSmallestCapacity = 64;
constexpr uint32_t kLargestCapacity = uint32_t{1} << 31;

}  // namespace

std::unique_ptr<omMapDirIndex> omMapDirIndex::New(uint32_t entries) {
    // Half full at most when new, so that it grows only after as many again.
    const uint64_t wanted = std::max<uint64_t>(kSmallestCapacity, uint64_t{entries} * 2);
    if (wanted > kLargestCapacity) return nullptr;
    std::unique_ptr<omMapDirIndex> index(
        new (std::nothrow) omMapDirIndex(std::bit_ceil(static_cast<uint32_t>(wanted))));
    if (!index) return nullptr;
    index->slots_.reset(new (std::nothrow) Slot[index->capacity_]);
    if (!index->slots_) return nullptr;
    return index;
}

omMapDirIndex::~omMapDirIndex() = default;

uint32_t omMapDirIndex::HashOf(const omValBaseData* key) {
    // Key hashes are often a few of the key's bytes as they are: mixed, every
    // bit of them reaches the bits that pick the slot. Never 0, which marks an
    // empty slot's tag.
    const uint32_t hash = omMixHash64(key ? key->Hash() : 0);
    return hash != 0 ? hash : 1;
}

omDirNamedData* omMapDirIndex::Find(const omValBaseData& key, uint32_t hash) const {
    const uint32_t mask = capacity_ - 1;
    for (uint32_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        const uint32_t seen = slot.tag.load(std::memory_order_acquire);
        if (seen == 0) return nullptr;
        if (seen != hash) continue;
        omDirNamedData* entry = slot.entry.load(std::memory_order_acquire);
        if (entry && entry->Key() && entry->Key()->Equals(key)) return entry;
    }
}

std::unique_ptr<omMapDirIndex> omMapDirIndex::Grow(std::unique_ptr<omMapDirIndex>& current) {
    std::unique_ptr<omMapDirIndex> grown = New(current->live_ + 1);
    if (!grown) return nullptr;
    const uint32_t mask = grown->capacity_ - 1;
    for (uint32_t i = 0; i < current->capacity_; ++i) {
        const Slot& from = current->slots_[i];
        omDirNamedData* entry = from.entry.load(std::memory_order_relaxed);
        if (!entry) continue;
        // Keys of an index are distinct: each goes to the first free slot.
        const uint32_t hash = from.tag.load(std::memory_order_relaxed);
        uint32_t at = hash & mask;
        while (grown->slots_[at].tag.load(std::memory_order_relaxed) != 0) at = (at + 1) & mask;
        grown->Fill(grown->slots_[at], entry, hash);
    }
    grown->replaced_ = std::move(current);
    return grown;
}

void omMapDirIndex::Fill(Slot& slot, omDirNamedData* entry, uint32_t hash) {
    slot.entry.store(entry, std::memory_order_relaxed);
    slot.tag.store(hash, std::memory_order_release);
    ++used_;
    ++live_;
}

void omMapDirIndex::Insert(omDirNamedData* entry, uint32_t hash, bool shadow) {
    const uint32_t mask = capacity_ - 1;
    for (uint32_t i = hash & mask;; i = (i + 1) & mask) {
        Slot& slot = slots_[i];
        const uint32_t seen = slot.tag.load(std::memory_order_relaxed);
        if (seen == 0) {
            Fill(slot, entry, hash);
            return;
        }
        if (seen != hash) continue;
        omDirNamedData* held = slot.entry.load(std::memory_order_relaxed);
        if (held && held->Key() && entry->Key() && held->Key()->Equals(*entry->Key())) {
            if (shadow) slot.entry.store(entry, std::memory_order_release);
            return;
        }
    }
}

void omMapDirIndex::Replace(const omDirNamedData* entry, uint32_t hash, omDirNamedData* successor) {
    const uint32_t mask = capacity_ - 1;
    for (uint32_t i = hash & mask;; i = (i + 1) & mask) {
        Slot& slot = slots_[i];
        if (slot.tag.load(std::memory_order_relaxed) == 0) return;
        if (slot.entry.load(std::memory_order_relaxed) != entry) continue;
        slot.entry.store(successor, std::memory_order_release);
        if (!successor) --live_;
        return;
    }
}
