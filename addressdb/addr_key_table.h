#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <new>
#include <span>

#include "foundation/values/hash_record_store.h"

class CAddrInfo;

// The infos of one address family by their address bytes, beside the family's
// directory: a lookup of a known address reads one slot that holds both the
// address and its info, where the directory walks from entry to key to value.
// Open addressing with linear probing over a strong mix of the bytes, so that
// the addresses of one vendor, which differ only in their last bytes, spread.
// It only mirrors entries of the directory; the directory stays what is stored.
//
// Threads: one writer at a time (under the family's insert lock), lookups from
// any thread without a lock. A slot's address is written before its info is
// stored with release, and a lookup reads the info with acquire before the
// address; slots never change once filled. A table that grows is replaced by
// a larger one that keeps it alive, so that a lookup on it ends safely.
template <size_t Width>
class CAddrKeyTable {
  public:
    using Key = std::span<const uint8_t, Width>;

    CAddrKeyTable() = default;
    ~CAddrKeyTable() { Clear(); }
    CAddrKeyTable(const CAddrKeyTable&) = delete;
    CAddrKeyTable& operator=(const CAddrKeyTable&) = delete;

    // The info of the address, or null when the table does not hold it.
    CAddrInfo* Find(Key key) const {
        const Table* table = table_.load(std::memory_order_acquire);
        if (!table) return nullptr;
        const uint32_t mask = table->capacity - 1;
        for (uint32_t i = HashOf(key) & mask;; i = (i + 1) & mask) {
            const Slot& slot = table->slots[i];
            CAddrInfo* info = slot.info.load(std::memory_order_acquire);
            if (!info) return nullptr;
            if (std::equal(key.begin(), key.end(), slot.key.begin())) return info;
        }
    }

    // Writer side. Adds the address unless the table holds it; when memory
    // fails the address is left out (lookups then go to the directory).
    void Add(Key key, CAddrInfo* info) {
        Table* table = table_.load(std::memory_order_relaxed);
        if (!table || (table->used + 1) * 4 > table->capacity * 3) {
            table = Grown(table);
            if (!table) return;
        }
        if (Place(*table, key, info)) ++table->used;
    }

    // Empties the table. Not while a lookup may run.
    void Clear() { delete table_.exchange(nullptr, std::memory_order_acq_rel); }

  private:
    struct Slot {
        std::array<uint8_t, Width> key{};
        std::atomic<CAddrInfo*> info{nullptr};  // null: empty
    };
    struct Table {
        uint32_t capacity = 0;  // a power of two
        uint32_t used = 0;
        std::unique_ptr<Slot[]> slots;
        std::unique_ptr<Table> replaced;  // kept for the lookups still on it
    };

    static constexpr uint32_t kSmallestCapacity = 64;

    static uint32_t HashOf(Key key) {
        // Assembled in registers: a copy through memory of an odd width would
        // stall the load that reads it back.
        uint64_t folded = 0;
        for (size_t at = 0; at < Width; at += 8) {
            uint64_t word = 0;
            for (size_t i = at; i < std::min(Width, at + 8); ++i) {
                word |= uint64_t{key[i]} << (8 * (i - at));
            }
            folded = folded * 0x9E3779B97F4A7C15ull ^ word;
        }
        return omMixHash64(folded);
    }

    // False when the table holds the address already.
    static bool Place(Table& table, Key key, CAddrInfo* info) {
        const uint32_t mask = table.capacity - 1;
        for (uint32_t i = HashOf(key) & mask;; i = (i + 1) & mask) {
            Slot& slot = table.slots[i];
            if (!slot.info.load(std::memory_order_relaxed)) {
                std::copy(key.begin(), key.end(), slot.key.begin());
                slot.info.store(info, std::memory_order_release);
                return true;
            }
            if (std::equal(key.begin(), key.end(), slot.key.begin())) return false;
        }
    }

    // A table twice the size (half full at most) holding every address of
    // `current`, published; null when memory fails.
    Table* Grown(Table* current) {
        const uint64_t capacity =
            current ? uint64_t{current->capacity} * 2 : uint64_t{kSmallestCapacity};
        if (capacity > (uint64_t{1} << 31)) return nullptr;
        std::unique_ptr<Table> grown(new (std::nothrow) Table);
        if (!grown) return nullptr;
        grown->capacity = static_cast<uint32_t>(capacity);
        grown->slots.reset(new (std::nothrow) Slot[grown->capacity]);
        if (!grown->slots) return nullptr;
        if (current) {
            for (uint32_t i = 0; i < current->capacity; ++i) {
                const Slot& slot = current->slots[i];
                if (CAddrInfo* info = slot.info.load(std::memory_order_relaxed)) {
                    Place(*grown, slot.key, info);
                }
            }
            grown->used = current->used;
            grown->replaced.reset(current);
        }
        Table* published = grown.release();
        table_.store(published, std::memory_order_release);
        return published;
    }

    std::atomic<Table*> table_{nullptr};
};
