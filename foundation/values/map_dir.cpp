#include "foundation/values/map_dir.h"

#include <vector>

#include "foundation/values/library_types.h"

omMapDir::~omMapDir() {
    RemoveAll();
    delete[] buckets_;
}

omValBaseData* omMapDir::CreateInstance() { return new omMapDir; }

omMapDir* omMapDir::New(int64_t bucketCount) {
    omRef<omMapDir> map(new omMapDir);
    if (!map || !map->InitBuckets(bucketCount)) return nullptr;
    return map.Detach();
}

const omObjectIdentifier* omMapDir::GetTypeId() const { return omMapDirTypeRecord.Id(); }

bool omMapDir::InitBuckets(int64_t count) {
    if (buckets_ || count < 1 || count > kMaxBucketCount) return false;
    buckets_ = new (std::nothrow) std::atomic<omDirNode*>[static_cast<size_t>(count)];
    if (!buckets_) return false;
    for (int64_t i = 0; i < count; ++i) buckets_[i].store(nullptr, std::memory_order_relaxed);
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
    for (uint32_t b = 0; b < bucketCount_; ++b) {
        omDirNode* node = buckets_[b].exchange(nullptr, std::memory_order_acq_rel);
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
    for (omDirNode* node = BucketHead(BucketOf(&key)); node; node = node->Next()) {
        if (node->entry->Key()->Equals(key)) return node->entry;
    }
    return nullptr;
}

bool omMapDir::AddEntry(omDirNamedData* entry) {
    if (bucketCount_ == 0) return false;
    auto* node = new omDirNode;
    if (!node) return false;
    std::atomic<omDirNode*>& head = buckets_[rehashPending_ ? 0 : BucketOf(entry->Key())];
    node->entry = entry;
    node->next.store(head.load(std::memory_order_relaxed), std::memory_order_relaxed);
    head.store(node, std::memory_order_release);
    return true;
}

bool omMapDir::Remove(const omValBaseData& key, omDirPart part) {
    if (bucketCount_ == 0) return false;
    std::atomic<omDirNode*>* link = &buckets_[BucketOf(&key)];
    omDirNode* node = link->load(std::memory_order_acquire);
    while (node && !node->entry->Key()->Equals(key)) {
        link = &node->next;
        node = node->Next();
    }
    if (!node) return false;
    omDirNamedData* entry = node->entry;
    if (!DropPart(*entry, part)) return true;
    link->store(node->Next(), std::memory_order_release);
    entry->Destroy();
    delete node;
    return true;
}

void omMapDir::Rehash() {
    rehashPending_ = false;
    std::vector<omDirNode*> nodes;
    for (uint32_t b = 0; b < bucketCount_; ++b) {
        for (omDirNode* node = BucketHead(b); node; node = node->Next()) nodes.push_back(node);
        buckets_[b].store(nullptr, std::memory_order_relaxed);
    }
    // Pushing in reverse restores each chain's order.
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        std::atomic<omDirNode*>& head = buckets_[BucketOf((*it)->entry->Key())];
        (*it)->next.store(head.load(std::memory_order_relaxed), std::memory_order_relaxed);
        head.store(*it, std::memory_order_release);
    }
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
