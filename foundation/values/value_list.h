#pragma once

#include <cstdint>

#include "foundation/values/shared_pools.h"
#include "foundation/values/value_container.h"

// A list of values in insertion order. Every node owns one reference of its
// value. Element types are fixed by the subclass's element factory.
class omValBaseList : public omValBaseContainer {
  public:
    omValBaseList() = default;
    // Releases every element.
    ~omValBaseList() override;

    // 14: the elements of a SEQUENCE OF whose tag and length were read.
    int DecodeConstructed(omBerArchive& archive) override { return DecodeElements(archive); }
    // 16
    omValBaseContainerIterator* NewIterator() const override;
    // 17: an empty element of the list's element type (one reference), or null.
    virtual omValBaseData* NewElement() const = 0;

    // Adds the value at the tail, taking over the caller's reference. When no
    // node can be had the value is released and the answer is false; a null
    // value is refused.
    bool Append(omValBaseData* value);
    // Same count and pairwise equal elements in list order.
    bool EqualElements(const omValBaseList& other) const;
    // Releases every element; the list is empty afterwards.
    void RemoveAll();
    // Reads elements (each made by NewElement and decoded) to the end of the
    // current contents and appends them. An element that fails is dropped and
    // the answer is 1; the elements read before it stay.
    int DecodeElements(omBerArchive& archive);

    int32_t GetCount() const { return count_; }
    // The element at a position (lent), or null.
    omValBaseData* ElementAt(int32_t index) const;

  private:
    friend class omValBaseListIterator;
    struct Node {
        OM_ALLOCATE_FROM(omPool8)
        omValBaseData* value;
        Node* next;
    };
    static_assert(omPoolHolds<Node>(8));

    int32_t count_ = 0;
    Node* head_ = nullptr;
    Node* tail_ = nullptr;
};

class omValBaseListIterator : public omValBaseContainerIterator {
  public:
    explicit omValBaseListIterator(const omValBaseList& list) : list_(&list), node_(list.head_) {}
    void Reset() override { node_ = list_->head_; }
    void* Next() override { return NextValue(); }
    // The current value (lent) and a step forward; null at the end.
    omValBaseData* NextValue();

  private:
    const omValBaseList* list_;
    const omValBaseList::Node* node_;
};

// A list whose elements are all of one value type, stored as a SEQUENCE OF:
// 0x30, the length, and the elements' own encodings in list order.
class omValSequenceOfBase : public omValBaseList {
  public:
    size_t Encode(omBerArchive& archive) const override;
    // Error 2 for a tag other than SEQUENCE.
    int Decode(omBerArchive& archive) override;
    // Appends a clone of each of the other list's elements; false when a clone
    // or node failed (the elements copied so far stay).
    bool CopyElements(const omValBaseList& other);
};

// The list of values of type T; T's type key makes the elements.
template <typename T>
class omValSequenceOf : public omValSequenceOfBase {
  public:
    omValBaseData* NewElement() const override { return T::CreateInstance(); }
};
