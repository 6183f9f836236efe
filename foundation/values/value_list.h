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

// A list whose elements are all of one value type.
class omValSequenceOfBase : public omValBaseList {
  public:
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
