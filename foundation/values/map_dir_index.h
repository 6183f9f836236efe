#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

class omDirNamedData;
class omValBaseData;

// The lookup table of a map directory that holds many more entries than it
// has buckets: open addressing with linear probing over a strong mix of each
// key's hash, so that lookups stay short whatever the bucket count and however
// alike the keys are (addresses of one vendor differ only in their last
// bytes). The buckets keep the entries and their order; the index only finds
// them, and for each key it finds the entry the bucket's chain would find.
//
// Threads: one writer at a time (the map's writers are serialised), lookups
// from any thread without a lock. A slot is filled by storing its entry, then
// its tag with release; a lookup reads the tag with acquire. Slots are never
// reused, and an index that grows is replaced by a larger one that keeps the
// old one alive, so a lookup that started on it ends safely.
class omMapDirIndex {
  public:
    // An empty index with room for `entries` entries before it must grow;
    // null when memory fails.
    static std::unique_ptr<omMapDirIndex> New(uint32_t entries);
    ~omMapDirIndex();
    omMapDirIndex(const omMapDirIndex&) = delete;
    omMapDirIndex& operator=(const omMapDirIndex&) = delete;

    // The slot hash of a key (never 0).
    static uint32_t HashOf(const omValBaseData* key);

    // The entry whose key equals `key`, or null.
    omDirNamedData* Find(const omValBaseData& key, uint32_t hash) const;

    // Writer side.
    // True when one more entry fits without growing.
    bool HasRoom() const { return (used_ + 1) * 4 <= capacity_ * 3; }
    // A larger index holding every entry of `current`, which it takes over and
    // keeps alive; null when memory fails (`current` is then untouched).
    static std::unique_ptr<omMapDirIndex> Grow(std::unique_ptr<omMapDirIndex>& current);
    // Indexes the entry. An entry of an equal key already indexed is replaced
    // when `shadow` is set (the new entry is found first), else kept.
    void Insert(omDirNamedData* entry, uint32_t hash, bool shadow);
    // The slot of `entry` finds `successor` from now on (null: nothing).
    void Replace(const omDirNamedData* entry, uint32_t hash, omDirNamedData* successor);

  private:
    struct Slot {
        std::atomic<uint32_t> tag{0};                 // the entry's hash; 0: never used
        std::atomic<omDirNamedData*> entry{nullptr};  // null in a used slot: removed
    };

    explicit omMapDirIndex(uint32_t capacity) : capacity_(capacity) {}
    void Fill(Slot& slot, omDirNamedData* entry, uint32_t hash);

    uint32_t capacity_;  // a power of two
    uint32_t used_ = 0;  // slots with a tag
    uint32_t live_ = 0;  // slots with an entry
    std::unique_ptr<Slot[]> slots_;
    std::unique_ptr<omMapDirIndex> replaced_;  // kept for lookups still on it
};
