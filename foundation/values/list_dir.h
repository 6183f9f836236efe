#pragma once

#include "foundation/values/dir_container.h"

// "LISTDIR": entries in insertion order.
class omListDir : public omDirBaseContainer {
  public:
    OM_ALLOCATE_FROM(omPool16)

    omListDir() = default;
    ~omListDir() override;
    static omValBaseData* CreateInstance();
    static omListDir* New() { return new omListDir; }

    omTypeKey GetTypeKey() const override { return &CreateInstance; }
    const char* GetTypeName() const override { return "LISTDIR"; }
    const omObjectIdentifier* GetTypeId() const override;
    size_t Encode(omBerArchive& archive) const override;
    int Decode(omBerArchive& archive) override;
    int DecodeConstructed(omBerArchive& archive) override;

    uint32_t GetCount() const override;
    bool IsEmpty() const override { return Head() == nullptr; }
    omDirIterator* NewIterator() const override;
    void RemoveAll() override;
    omDirNamedData* FindEntry(const omValBaseData& key) const override;
    bool AddEntry(omDirNamedData* entry) override;
    bool Remove(const omValBaseData& key, omDirPart part) override;

    omDirNode* Head() const { return head_.load(std::memory_order_acquire); }

  private:
    std::atomic<omDirNode*> head_{nullptr};
    omDirNode* tail_ = nullptr;
};

static_assert(omPoolHolds<omListDir>(16));

class omListDirIterator : public omDirIterator {
  public:
    explicit omListDirIterator(const omListDir& dir);
    ~omListDirIterator() override;
    void Reset() override { current_ = dir_->Head(); }
    omDirNamedData* Next() override;

  private:
    const omListDir* dir_;
    omDirNode* current_;
};
