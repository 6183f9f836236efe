#include "foundation/values/list_dir.h"

#include "foundation/values/library_types.h"

omListDir::~omListDir() { RemoveAll(); }

omValBaseData* omListDir::CreateInstance() { return new omListDir; }

const omObjectIdentifier* omListDir::GetTypeId() const { return omListDirTypeRecord.Id(); }

uint32_t omListDir::GetCount() const {
    uint32_t count = 0;
    for (omDirNode* node = Head(); node; node = node->Next()) ++count;
    return count;
}

omDirIterator* omListDir::NewIterator() const {
    return new (std::nothrow) omListDirIterator(*this);
}

void omListDir::RemoveAll() {
    omDirNode* node = head_.exchange(nullptr, std::memory_order_acq_rel);
    tail_ = nullptr;
    while (node) {
        omDirNode* next = node->Next();
        node->entry->Destroy();
        delete node;
        node = next;
    }
}

omDirNamedData* omListDir::FindEntry(const omValBaseData& key) const {
    for (omDirNode* node = Head(); node; node = node->Next()) {
        if (node->entry->Key()->Equals(key)) return node->entry;
    }
    return nullptr;
}

bool omListDir::AddEntry(omDirNamedData* entry) {
    auto* node = new omDirNode;
    if (!node) return false;
    node->entry = entry;
    if (tail_) {
        tail_->next.store(node, std::memory_order_release);
    } else {
        head_.store(node, std::memory_order_release);
    }
    tail_ = node;
    return true;
}

bool omListDir::Remove(const omValBaseData& key, omDirPart part) {
    omDirNode* prev = nullptr;
    omDirNode* node = Head();
    while (node && !node->entry->Key()->Equals(key)) {
        prev = node;
        node = node->Next();
    }
    if (!node) return false;
    omDirNamedData* entry = node->entry;
    if (!DropPart(*entry, part)) return true;
    omDirNode* next = node->Next();
    if (prev) {
        prev->next.store(next, std::memory_order_release);
    } else {
        head_.store(next, std::memory_order_release);
    }
    if (tail_ == node) tail_ = prev;
    entry->Destroy();
    delete node;
    return true;
}

omListDirIterator::omListDirIterator(const omListDir& dir) : dir_(&dir), current_(dir.Head()) {
    dir_->AddRef();
}

omListDirIterator::~omListDirIterator() { dir_->Release(); }

omDirNamedData* omListDirIterator::Next() {
    if (!current_) return nullptr;
    omDirNamedData* entry = current_->entry;
    current_ = current_->Next();
    return entry;
}
