#pragma once

#include <memory>

#include "foundation/values/dir_container.h"
#include "foundation/values/map_dir_index.h"

// "MAPDIR": entries hashed into a bucket array fixed when the directory is made.
// One thread may add entries while others look them up without a lock: a node
// is complete before one release store makes it its bucket's head, and nodes
// never move while the directory is shared. A map that holds many more
// entries than buckets finds them through a lookup index (see omMapDirIndex);
// its buckets, and so its order and stored form, stay as they are.
class omMapDir : public omDirBaseContainer {
  public:
    OM_ALLOCATE_FROM(omPool16)

    // Bucket arrays beyond this size are refused.
    static constexpr int64_t kMaxBucketCount = int64_t{1} << 24;

    omMapDir() = default;
    ~omMapDir() override;
    // The type key: a map without buckets (InitBuckets gives them).
    static omValBaseData* CreateInstance();
    // A map with its buckets; null when the count is refused or memory fails.
    static omMapDir* New(int64_t bucketCount);

    omTypeKey GetTypeKey() const override { return &CreateInstance; }
    const char* GetTypeName() const override { return "MAPDIR"; }
    const omObjectIdentifier* GetTypeId() const override;
    size_t Encode(omBerArchive& archive) const override;
    int Decode(omBerArchive& archive) override;
    int DecodeConstructed(omBerArchive& archive) override;

    // Counts below 1 or above kMaxBucketCount are refused.
    bool InitBuckets(int64_t count) override;
    uint32_t GetBucketCount() const override { return bucketCount_; }
    uint32_t GetCount() const override;
    bool IsEmpty() const override;
    omDirIterator* NewIterator() const override;
    void RemoveAll() override;
    omDirNamedData* FindEntry(const omValBaseData& key) const override;
    bool AddEntry(omDirNamedData* entry) override;
    bool Remove(const omValBaseData& key, omDirPart part) override;

    omDirNode* BucketHead(uint32_t index) const {
        return table_->heads[index].load(std::memory_order_acquire);
    }
    // Puts every node into the bucket of its key's current hash, keeping the
    // order of the nodes that share a bucket. Not while the map is shared.
    void Rehash();

  private:
    // The bucket heads, and the lookup index once the map has grown past them.
    struct Table {
        std::unique_ptr<std::atomic<omDirNode*>[]> heads;
        std::atomic<omMapDirIndex*> index{nullptr};  // owned; owns the ones it replaced
        // An index that could not grow for want of memory: no longer used, kept
        // for the lookups still on it. No other index is made while it is kept.
        std::unique_ptr<omMapDirIndex> givenUp;
        uint32_t entries = 0;  // counted by the (serialised) writers
    };

    uint32_t BucketOf(const omValBaseData* key) const {
        return key ? key->Hash() % bucketCount_ : 0;
    }
    omMapDirIndex* Index() const { return table_->index.load(std::memory_order_acquire); }
    // Indexes an entry just linked into its bucket; makes the index when the
    // map has grown past its buckets.
    void IndexAdded(omDirNamedData* entry);
    // True when the chains are long enough on average to want an index.
    bool OutgrewBuckets() const;
    // Makes and publishes an index of every entry while the map has none.
    void BuildIndex();
    // Drops every index; lookups walk the buckets again. Not while a lookup may run.
    void DropIndexes();

    uint32_t bucketCount_ = 0;
    // Entries read from a stored tree wait in bucket 0, in reverse reading
    // order, until the whole tree is read: their keys may be filled only later.
    // Rehash then places them as if they had been read with their final keys.
    bool rehashPending_ = false;
    Table* table_ = nullptr;
};

static_assert(omPoolHolds<omMapDir>(16));

class omMapDirIterator : public omDirIterator {
  public:
    explicit omMapDirIterator(const omMapDir& dir);
    ~omMapDirIterator() override;
    void Reset() override;
    omDirNamedData* Next() override;

  private:
    const omMapDir* dir_;
    uint32_t bucket_ = 0;
    omDirNode* current_ = nullptr;
};
