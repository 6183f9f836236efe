#include "foundation/values/map_dir.h"

#include <new>
#include <vector>

#include "foundation/values/library_types.h"

namespace {

// A map is indexed once its chains would be longer than this on average, and
// it holds at least kIndexFromEntries entries.
constexpr uint32_t kIndexFromChainLength = 2;
constexpr uint32_t kIndexFromEntries = 32;

}  // namespace

omMapDir::~omMapDir() {
    RemoveAll();
    delete table_;
}

omValBaseData* omMapDir::CreateInstance() { return new omMapDir; }

omMapDir* omMapDir::New(int64_t bucketCount) {
    omRef<omMapDir> map(new omMapDir);
    if (!map || !map->InitBuckets(bucketCount)) return nullptr;
    return map.Detach();
}

const omObjectIdentifier* omMapDir::GetTypeId() const { return omMapDirTypeRecord.Id(); }

bool omMapDir::InitBuckets(int64_t count) {
    if (table_ || count < 1 || count > kMaxBucketCount) return false;
    std::unique_ptr<Table> table(new (std::nothrow) Table);
    if (!table) return false;
    table->heads.reset(new (std::nothrow) std::atomic<omDirNode*>[static_cast<size_t>(count)]);
    if (!table->heads) return false;
    for (int64_t i = 0; i < count; ++i) table->heads[i].store(nullptr, std::memory_order_relaxed);
    table_ = table.release();
    bucketCount_ = static_cast<uint32_t>(count);
    return true;
}

uint32_t omMapDir::GetCount() const {
    uint32_t count = 0;
    for (uint32_t b = 0; b < bucketCount_; ++b) {
        for (omDirNode* node = BucketHead(b); node; node = node->Next()) ++count;
    }
    return count;
}

bool omMapDir::IsEmpty() const {
    for (uint32_t b = 0; b < bucketCount_; ++b) {
        if (BucketHead(b)) return false;
    }
    return true;
}

omDirIterator* omMapDir::NewIterator() const { return new (std::nothrow) omMapDirIterator(*this); }

void omMapDir::RemoveAll() {
    if (bucketCount_ == 0) return;
    DropIndexes();
    table_->entries = 0;
    for (uint32_t b = 0; b < bucketCount_; ++b) {
        omDirNode* node = table_->heads[b].exchange(nullptr, std::memory_order_acq_rel);
        while (node) {
            omDirNode* next = node->Next();
            node->entry->Destroy();
            delete node;
            node = next;
        }
    }
}

omDirNamedData* omMapDir::FindEntry(const omValBaseData& key) const {
    if (bucketCount_ == 0) return nullptr;
    if (const omMapDirIndex* index = Index()) return index->Find(key, omMapDirIndex::HashOf(&key));
    for (omDirNode* node = BucketHead(BucketOf(&key)); node; node = node->Next()) {
        if (node->entry->Key()->Equals(key)) return node->entry;
    }
    return nullptr;
}

bool omMapDir::AddEntry(omDirNamedData* entry) {
    if (bucketCount_ == 0) return false;
    auto* node = new omDirNode;
    if (!node) return false;
    std::atomic<omDirNode*>& head = table_->heads[rehashPending_ ? 0 : BucketOf(entry->Key())];
    node->entry = entry;
    node->next.store(head.load(std::memory_order_relaxed), std::memory_order_relaxed);
    head.store(node, std::memory_order_release);
    // Keys read from a stored tree may still change: Rehash indexes them.
    if (rehashPending_) {
        ++table_->entries;
    } else {
        IndexAdded(entry);
    }
    return true;
}

void omMapDir::IndexAdded(omDirNamedData* entry) {
    Table& table = *table_;
    ++table.entries;
    omMapDirIndex* index = table.index.load(std::memory_order_relaxed);
    if (!index) {
        if (!table.givenUp && OutgrewBuckets()) BuildIndex();
        return;
    }
    if (!index->HasRoom()) {
        std::unique_ptr<omMapDirIndex> current(index);
        std::unique_ptr<omMapDirIndex> grown = omMapDirIndex::Grow(current);
        if (!grown) {
            // Out of memory: lookups walk the buckets from now on.
            table.index.store(nullptr, std::memory_order_release);
            table.givenUp = std::move(current);
            return;
        }
        index = grown.release();
        table.index.store(index, std::memory_order_release);
    }
    index->Insert(entry, omMapDirIndex::HashOf(entry->Key()), true);
}

bool omMapDir::OutgrewBuckets() const {
    return table_->entries >= kIndexFromEntries &&
           table_->entries > uint64_t{kIndexFromChainLength} * bucketCount_;
}

void omMapDir::BuildIndex() {
    std::unique_ptr<omMapDirIndex> index = omMapDirIndex::New(table_->entries);
    if (!index) return;
    // From each chain's head: an entry shadows the later ones of an equal key.
    for (uint32_t b = 0; b < bucketCount_; ++b) {
        for (omDirNode* node = BucketHead(b); node; node = node->Next()) {
            index->Insert(node->entry, omMapDirIndex::HashOf(node->entry->Key()), false);
        }
    }
    table_->index.store(index.release(), std::memory_order_release);
}

void omMapDir::DropIndexes() {
    delete table_->index.exchange(nullptr, std::memory_order_acq_rel);
    table_->givenUp.reset();
}

bool omMapDir::Remove(const omValBaseData& key, omDirPart part) {
    if (bucketCount_ == 0) return false;
    std::atomic<omDirNode*>* link = &table_->heads[BucketOf(&key)];
    omDirNode* node = link->load(std::memory_order_acquire);
    while (node && !node->entry->Key()->Equals(key)) {
        link = &node->next;
        node = node->Next();
    }
    if (!node) return false;
    omDirNamedData* entry = node->entry;
    if (!DropPart(*entry, part)) return true;
    link->store(node->Next(), std::memory_order_release);
    --table_->entries;
    if (omMapDirIndex* index = Index()) {
        // An older entry of an equal key further down the chain shows again.
        omDirNode* older = node->Next();
        while (older && !older->entry->Key()->Equals(key)) older = older->Next();
        index->Replace(entry, omMapDirIndex::HashOf(&key), older ? older->entry : nullptr);
    }
    entry->Destroy();
    delete node;
    return true;
}

void omMapDir::Rehash() {
    rehashPending_ = false;
    if (bucketCount_ == 0) return;
    DropIndexes();
    std::vector<omDirNode*> nodes;
    for (uint32_t b = 0; b < bucketCount_; ++b) {
        for (omDirNode* node = BucketHead(b); node; node = node->Next()) nodes.push_back(node);
        table_->heads[b].store(nullptr, std::memory_order_relaxed);
    }
    // Pushing in reverse restores each chain's order.
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        std::atomic<omDirNode*>& head = table_->heads[BucketOf((*it)->entry->Key())];
        (*it)->next.store(head.load(std::memory_order_relaxed), std::memory_order_relaxed);
        head.store(*it, std::memory_order_release);
    }
    table_->entries = static_cast<uint32_t>(nodes.size());
    if (OutgrewBuckets()) BuildIndex();
}

omMapDirIterator::omMapDirIterator(const omMapDir& dir) : dir_(&dir) {
    dir_->AddRef();
    Reset();
}

omMapDirIterator::~omMapDirIterator() { dir_->Release(); }

void omMapDirIterator::Reset() {
    current_ = nullptr;
    for (bucket_ = 0; bucket_ < dir_->GetBucketCount(); ++bucket_) {
        current_ = dir_->BucketHead(bucket_);
        if (current_) break;
    }
}

omDirNamedData* omMapDirIterator::Next() {
    if (!current_) return nullptr;
    omDirNamedData* entry = current_->entry;
    current_ = current_->Next();
    while (!current_ && ++bucket_ < dir_->GetBucketCount()) current_ = dir_->BucketHead(bucket_);
    return entry;
}
