#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/values/dir_merge_params.h"
#include "foundation/values/dir_named_data.h"
#include "foundation/values/val_base_data.h"

// A container iterator; a heap object holding a reference to its directory.
class omDirIterator {
  public:
    // 0: back to the first entry.
    virtual void Reset() = 0;
    // 1: the next entry, or null at the end.
    virtual omDirNamedData* Next() = 0;
    virtual ~omDirIterator() = default;
};

// Owner of a heap iterator: deletes it at the end of its scope.
template <typename T>
using omIteratorPtr = std::unique_ptr<T>;

// Which part of an entry Remove drops.
enum class omDirPart : int { kValue = 0, kSubDir = 1 };

// Base of the directory containers. Container-level operations take over the
// caller's reference of a value or directory when they store it; when they
// answer that nothing was stored (0, or 2 for "already there"), the caller
// keeps its reference.
class omDirBaseContainer : public omValBaseData {
  public:
    bool IsDirectory() const override { return true; }
    uint32_t Hash() const override { return 0; }

    // 16: gives a hashed directory its bucket array (only once).
    virtual bool InitBuckets(int64_t count) { return true; }
    // 17
    virtual uint32_t GetBucketCount() const { return 0; }
    // 18
    virtual uint32_t GetCount() const = 0;
    // 19
    virtual bool IsEmpty() const = 0;
    // 20: a heap iterator, or null when memory fails.
    virtual omDirIterator* NewIterator() const { return nullptr; }
    // 21: releases every entry.
    virtual void RemoveAll() {}
    // 22: the first entry whose key equals the given one, or null.
    virtual omDirNamedData* FindEntry(const omValBaseData& key) const = 0;
    // 23: adds the entry without looking for its key; false when no node could be had.
    virtual bool AddEntry(omDirNamedData* entry) = 0;
    // 24: drops one part of the entry of the key; the entry goes when it holds
    // neither part afterwards. False when the key has no entry.
    virtual bool Remove(const omValBaseData& key, omDirPart part) = 0;

    // An empty entry for the key (cloned, or with a reference added), added under
    // the process-wide directory insertion lock. Null when memory fails.
    omDirNamedData* NewEntry(const omValBaseData& key, bool cloneKey);
    // A new entry holding the value, without looking for the key.
    bool AppendValue(const omValBaseData& key, omValBaseData* value, bool cloneKey = false);
    // Stores the value only when the key's entry has none: 1 stored, else 0.
    int InsertValue(const omValBaseData& key, omValBaseData* value, bool cloneKey = false);
    // 1 when stored (the old value released), 2 when the entry holds this very
    // value already, 0 when memory failed.
    int SetEntryValue(const omValBaseData& key, omValBaseData* value, bool cloneKey = false);
    // Stores the directory only when the entry has no sub-directory: 1, else 0.
    int SetSubDir(const omValBaseData& key, omDirBaseContainer* dir, bool cloneKey = false);
    // The entry's value when of the given type (lent); made with the type key
    // and stored when the entry has none; null otherwise. `fill`, when given,
    // sets the content: in place on an existing value, and on a new value
    // before it is published, so lock-free readers never see it unfilled. A
    // fill that fails leaves a new value unstored and yields null.
    omValBaseData* GetOrCreateTypedValue(const omValBaseData& key, omTypeKey type,
                                         bool cloneKey = false,
                                         const std::function<bool(omValBaseData&)>& fill = {});
    // The entry's sub-directory, or a new one from the factory (a list when none)
    // stored under the key; lent, null when memory fails.
    omDirBaseContainer* GetOrCreateSubDirIn(const omValBaseData& key, omTypeKey factory,
                                            bool cloneKey = false);
    // Moves the sub-directory of the old key to the new key's entry.
    bool MoveSubDir(const omValBaseData& oldKey, const omValBaseData& newKey,
                    bool cloneKey = false);
    // Merges the source's entries into this directory by the parameters' flags.
    void MergeInto(const omDirBaseContainer& source, omDirMergeParams& params);

    // An empty directory of this one's type and bucket count (one reference).
    omDirBaseContainer* NewOfSameKind() const;
    // Adds entries sharing (or, deep, cloning) the other's parts, without the
    // insertion lock. False when memory failed on the way.
    bool AppendCopiesOf(const omDirBaseContainer& other, bool deep);

    // Directories compare by type only; clones copy every part recursively.
    omValBaseData* Clone() const override;
    bool Assign(const omValBaseData& other) override;

  protected:
    // An entry in the stored form: references to key, value and sub-directory,
    // written back to front.
    static size_t EncodeEntry(omBerArchive& archive, const omDirNamedData& entry);
    // Reads one entry and adds it (without the insertion lock); false with an
    // error set when it cannot be read.
    bool DecodeEntry(omBerArchive& archive);
    // Reads entries up to the end of the current contents.
    bool DecodeEntries(omBerArchive& archive);
    // Drops one part of an entry (what Remove does); true when nothing is left
    // of the entry, which then leaves the directory.
    static bool DropPart(omDirNamedData& entry, omDirPart part);

  private:
    omDirNamedData* FindOrNewEntry(const omValBaseData& key, bool cloneKey);
    void MergeValue(omDirNamedData& target, omValBaseData* incoming, omDirMergeParams& params);
    void MergeSubDir(omDirNamedData& target, const omDirBaseContainer& incoming,
                     omDirMergeParams& params);
};

// The type-checked downcast of a value known to be a directory.
inline omDirBaseContainer* omAsDirectory(omValBaseData* value) {
    return value && value->IsDirectory() ? static_cast<omDirBaseContainer*>(value) : nullptr;
}
inline const omDirBaseContainer* omAsDirectory(const omValBaseData* value) {
    return value && value->IsDirectory() ? static_cast<const omDirBaseContainer*>(value) : nullptr;
}
