#include "foundation/values/dir_iterators.h"

#include "foundation/values/val_string_data.h"

namespace {

const char* TextOf(const omValBaseData* value) {
    if (!value || !value->IsOfType(&omValStringData::CreateInstance)) return nullptr;
    return static_cast<const omValStringData*>(value)->GetText();
}

}  // namespace

// The current sub-directory's handle goes before the container iterator, which
// holds the directory.
omDirDirIteratorBase::~omDirDirIteratorBase() { currentDir_.Release(); }

void omDirDirIteratorBase::Reset() {
    entries_->Reset();
    current_ = nullptr;
    currentDir_.Release();
}

omDir* omDirDirIteratorBase::Next() {
    while ((current_ = entries_->Next())) {
        if (omDirBaseContainer* sub = current_->SubDir()) {
            currentDir_ = omDir(sub, false);
            return &currentDir_;
        }
    }
    currentDir_.Release();
    return nullptr;
}

const char* omDirDirIteratorBase::CurrentName() const {
    return current_ ? TextOf(current_->Key()) : nullptr;
}

void omDirValIteratorBase::Reset() {
    entries_->Reset();
    current_ = nullptr;
}

omValBaseData* omDirValIteratorBase::Next() {
    while ((current_ = entries_->Next())) {
        omValBaseData* value = current_->Value();
        if (value && (!filter_ || value->IsOfType(filter_))) return value;
    }
    return nullptr;
}

const char* omDirValIteratorBase::CurrentString() const {
    return current_ ? TextOf(current_->Value()) : nullptr;
}
