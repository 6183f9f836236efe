#pragma once

#include <atomic>

#include "foundation/values/val_base_data.h"

class omDirBaseContainer;

// One directory entry: a key, an optional value and an optional sub-directory,
// each a counted reference. Value and sub-directory are published with release
// stores so that lock-free readers of a hashed directory see them whole.
class omDirNamedData {
  public:
    OM_ALLOCATE_FROM(omPool12)

    // An entry that takes over the caller's reference of the key; null when the
    // pool is exhausted (the key is then released).
    static omDirNamedData* New(omValBaseData* key);
    // Releases the three references and returns the entry to its pool.
    void Destroy();

    omValBaseData* Key() const { return key_; }
    omValBaseData* Value() const { return value_.load(std::memory_order_acquire); }
    omDirBaseContainer* SubDir() const { return subDir_.load(std::memory_order_acquire); }

    // Store a new part, taking over the caller's reference, and release the old one.
    void SetValue(omValBaseData* value);
    void SetSubDir(omDirBaseContainer* dir);
    bool IsEmpty() const { return !Value() && !SubDir(); }

  private:
    explicit omDirNamedData(omValBaseData* key) : key_(key) {}
    ~omDirNamedData() = default;

    omValBaseData* key_;
    std::atomic<omValBaseData*> value_{nullptr};
    std::atomic<omDirBaseContainer*> subDir_{nullptr};
};

static_assert(omPoolHolds<omDirNamedData>(12));

// A node of a directory's chain: {entry, next}. The link is atomic because
// lookups may walk a hashed directory while one thread adds to it.
struct omDirNode {
    OM_ALLOCATE_FROM(omPool8)

    omDirNamedData* entry = nullptr;
    std::atomic<omDirNode*> next{nullptr};

    omDirNode* Next() const { return next.load(std::memory_order_acquire); }
};

static_assert(omPoolHolds<omDirNode>(8));
