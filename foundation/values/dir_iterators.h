#pragma once

#include "foundation/values/dir_container.h"
#include "foundation/values/dir_handle.h"

// Walks the entries of a directory that have a sub-directory.
class omDirDirIteratorBase {
  public:
    explicit omDirDirIteratorBase(omDirIterator* entries) : entries_(entries) {}
    virtual ~omDirDirIteratorBase();

    void Reset();
    // The handle of the next sub-directory (valid until the next call), or null.
    omDir* Next();
    // The text of the current entry's key when it is a string, else null.
    const char* CurrentName() const;

  private:
    omIteratorPtr<omDirIterator> entries_;
    omDirNamedData* current_ = nullptr;
    omDir currentDir_;
};

// Walks the entries that have a value, optionally only values of one type.
class omDirValIteratorBase {
  public:
    omDirValIteratorBase(omDirIterator* entries, omTypeKey filter)
        : entries_(entries), filter_(filter) {}
    virtual ~omDirValIteratorBase() = default;

    void Reset();
    // The next value (lent), or null at the end.
    omValBaseData* Next();
    // The current entry's key, or null.
    omValBaseData* CurrentKey() const { return current_ ? current_->Key() : nullptr; }
    // The text of the current value when it is a string, else null.
    const char* CurrentString() const;

  private:
    omIteratorPtr<omDirIterator> entries_;
    omDirNamedData* current_ = nullptr;
    omTypeKey filter_;
};
