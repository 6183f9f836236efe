#pragma once

#include "foundation/values/val_base_data.h"

// Walks the elements of a list or array. Heap objects, deleted by their owner
// (omIteratorPtr).
class omValBaseContainerIterator {
  public:
    virtual ~omValBaseContainerIterator() = default;
    // 0: back to the first element.
    virtual void Reset() = 0;
    // 1: the next element (a lent value of a list, a record payload of an
    // array), or null at the end.
    virtual void* Next() = 0;
};

// Common base of the lists and arrays that are themselves values.
class omValBaseContainer : public omValBaseData {
  public:
    // 16: a heap iterator, or null when memory fails.
    virtual omValBaseContainerIterator* NewIterator() const = 0;
};
