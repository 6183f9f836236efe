#include "foundation/values/dir_handle.h"

#include <utility>

#include "foundation/values/dir_iterators.h"
#include "foundation/values/list_dir.h"
#include "foundation/values/map_dir.h"
#include "foundation/values/scalar_values.h"
#include "foundation/values/val_string_data.h"

namespace {

// Keys made on the stack for one call; containers clone them when they keep them.
using NameKey = omValStringData;
using IndexKey = omValIntData;

}  // namespace

omDir::omDir(omTypeKey factory) {
    dir_ = omAsDirectory(factory ? factory() : omListDir::CreateInstance());
}

omDir::omDir(omDirBaseContainer* dir, bool adopt) : dir_(dir) {
    if (dir_ && !adopt) dir_->AddRef();
}

omDir::omDir(const omDir& other) : dir_(other.dir_) {
    if (dir_) dir_->AddRef();
}

omDir::omDir(omDir&& other) noexcept : dir_(std::exchange(other.dir_, nullptr)) {}

omDir& omDir::operator=(const omDir& other) {
    if (other.dir_) other.dir_->AddRef();
    Release();
    dir_ = other.dir_;
    return *this;
}

omDir& omDir::operator=(omDir&& other) noexcept {
    if (this != &other) {
        Release();
        dir_ = std::exchange(other.dir_, nullptr);
    }
    return *this;
}

omDir::~omDir() { Release(); }

omDir omDir::NewMap(int64_t bucketCount) { return omDir(omMapDir::New(bucketCount), true); }

bool omDir::Reset(omTypeKey factory) {
    Release();
    dir_ = omAsDirectory(factory ? factory() : omListDir::CreateInstance());
    return dir_ != nullptr;
}

void omDir::Release() {
    if (dir_) std::exchange(dir_, nullptr)->Release();
}

bool omDir::EnsureDir() { return dir_ || Reset(); }

omValBaseData* omDir::FindTypedValue(const omValBaseData& key, omTypeKey type) const {
    if (!dir_) return nullptr;
    omDirNamedData* entry = dir_->FindEntry(key);
    omValBaseData* value = entry ? entry->Value() : nullptr;
    return value && (!type || value->IsOfType(type)) ? value : nullptr;
}

omValBaseData* omDir::LookupValue(std::string_view name) const {
    return FindTypedValue(NameKey(name), nullptr);
}

omValBaseData* omDir::LookupIndexedValue(int32_t index) const {
    return FindTypedValue(IndexKey(index), nullptr);
}

omValBaseData* omDir::FindNamedValue(std::string_view name, omTypeKey type) const {
    return FindTypedValue(NameKey(name), type);
}

omValBaseData* omDir::FindIndexedValue(int32_t index, omTypeKey type) const {
    return FindTypedValue(IndexKey(index), type);
}

int32_t omDir::GetInt(std::string_view name, int32_t fallback) const {
    auto* value = static_cast<omValIntData*>(FindNamedValue(name, &omValIntData::NewIntValue));
    return value ? value->GetValue() : fallback;
}

int32_t omDir::GetIndexedInt(int32_t index, int32_t fallback) const {
    auto* value = static_cast<omValIntData*>(FindIndexedValue(index, &omValIntData::NewIntValue));
    return value ? value->GetValue() : fallback;
}

bool omDir::GetBool(std::string_view name, bool fallback) const {
    auto* value = static_cast<omValBoolData*>(FindNamedValue(name, &omValBoolData::CreateInstance));
    return value ? value->GetValue() : fallback;
}

const char* omDir::GetString(std::string_view name, const char* fallback) const {
    auto* value =
        static_cast<omValStringData*>(FindNamedValue(name, &omValStringData::CreateInstance));
    return value ? value->GetText() : fallback;
}

const char* omDir::GetIndexedString(int32_t index, const char* fallback) const {
    auto* value =
        static_cast<omValStringData*>(FindIndexedValue(index, &omValStringData::CreateInstance));
    return value ? value->GetText() : fallback;
}

omValBaseData* omDir::SetTyped(const omValBaseData& key, omTypeKey type,
                               const std::function<bool(omValBaseData&)>& fill) {
    if (!EnsureDir()) return nullptr;
    return dir_->GetOrCreateTypedValue(key, type, true, fill);
}

namespace {

template <typename T, typename V>
std::function<bool(omValBaseData&)> Assigning(V value) {
    return [value](omValBaseData& v) {
        static_cast<T&>(v).SetValue(value);
        return true;
    };
}

std::function<bool(omValBaseData&)> AssigningText(std::string_view text) {
    return [text](omValBaseData& v) {
        return static_cast<omValStringData&>(v).SetBytes(omValStringData::AsBytes(text));
    };
}

}  // namespace

omValBaseData* omDir::SetInt(std::string_view name, int32_t value) {
    return SetTyped(NameKey(name), &omValIntData::NewIntValue, Assigning<omValIntData>(value));
}

omValBaseData* omDir::SetIndexedInt(int32_t index, int32_t value) {
    return SetTyped(IndexKey(index), &omValIntData::NewIntValue, Assigning<omValIntData>(value));
}

omValBaseData* omDir::SetBool(std::string_view name, bool value) {
    return SetTyped(NameKey(name), &omValBoolData::CreateInstance, Assigning<omValBoolData>(value));
}

omValBaseData* omDir::SetString(std::string_view name, std::string_view text) {
    return SetTyped(NameKey(name), &omValStringData::CreateInstance, AssigningText(text));
}

omValBaseData* omDir::SetIndexedString(int32_t index, std::string_view text) {
    return SetTyped(IndexKey(index), &omValStringData::CreateInstance, AssigningText(text));
}

namespace {

bool SetOrClear(omDirBaseContainer* dir, const omValBaseData& key, omValBaseData* value) {
    if (!dir) return false;
    if (!value) {
        dir->Remove(key, omDirPart::kValue);
        return true;
    }
    value->AddRef();
    const int result = dir->SetEntryValue(key, value, true);
    if (result != 1) value->Release();
    return result != 0;
}

bool InsertShared(omDirBaseContainer* dir, const omValBaseData& key, omValBaseData* value,
                  bool cloneKey) {
    if (!dir || !value) return false;
    value->AddRef();
    if (dir->InsertValue(key, value, cloneKey) == 1) return true;
    value->Release();
    return false;
}

}  // namespace

bool omDir::SetValue(std::string_view name, omValBaseData* value) {
    return SetOrClear(dir_, NameKey(name), value);
}

bool omDir::SetIndexedValue(int32_t index, omValBaseData* value) {
    return SetOrClear(dir_, IndexKey(index), value);
}

bool omDir::InsertNamedValue(std::string_view name, omValBaseData* value) {
    return InsertShared(dir_, NameKey(name), value, true);
}

bool omDir::InsertIndexedValue(int32_t index, omValBaseData* value) {
    return InsertShared(dir_, IndexKey(index), value, true);
}

bool omDir::InsertKeyedValue(omValBaseData* key, omValBaseData* value) {
    return key && InsertShared(dir_, *key, value, false);
}

bool omDir::RemoveValue(std::string_view name) {
    return dir_ && dir_->Remove(NameKey(name), omDirPart::kValue);
}

bool omDir::HasSubDir(std::string_view name) const {
    omDirNamedData* entry = dir_ ? dir_->FindEntry(NameKey(name)) : nullptr;
    return entry && entry->SubDir();
}

omDir omDir::GetSubDir(std::string_view name) const {
    omDirNamedData* entry = dir_ ? dir_->FindEntry(NameKey(name)) : nullptr;
    return omDir(entry ? entry->SubDir() : nullptr, false);
}

bool omDir::FindSubDir(std::string_view name, omDir& out) const {
    out = GetSubDir(name);
    return !out.IsNull();
}

omDir omDir::GetOrCreateSubDir(std::string_view name) {
    if (!EnsureDir()) return omDir();
    return omDir(dir_->GetOrCreateSubDirIn(NameKey(name), nullptr, true), false);
}

bool omDir::InsertSubDir(std::string_view name, const omDir& dir) {
    if (dir.IsNull() || !EnsureDir()) return false;
    dir.dir_->AddRef();
    if (dir_->SetSubDir(NameKey(name), dir.dir_, true) == 1) return true;
    dir.dir_->Release();
    return false;
}

bool omDir::RemoveSubDir(std::string_view name) {
    return dir_ && dir_->Remove(NameKey(name), omDirPart::kSubDir);
}

bool omDir::RenameSubDir(std::string_view oldName, std::string_view newName) {
    return dir_ && dir_->MoveSubDir(NameKey(oldName), NameKey(newName), true);
}

bool omDir::Copy(const omDir& other, bool deep) {
    if (other.IsNull()) return true;
    if (!dir_) {
        dir_ = other.dir_->NewOfSameKind();
        if (!dir_) return false;
    }
    if (other.dir_ == dir_) {
        // Copying a directory into itself works from a snapshot of its entries.
        omDir snapshot(dir_->NewOfSameKind(), true);
        return snapshot && snapshot.dir_->AppendCopiesOf(*other.dir_, false) &&
               dir_->AppendCopiesOf(*snapshot.dir_, deep);
    }
    return dir_->AppendCopiesOf(*other.dir_, deep);
}

bool omDir::CopyShallow(const omDir& other) { return Copy(other, false); }

bool omDir::CopyDeep(const omDir& other) { return Copy(other, true); }

void omDir::Merge(const omDir& other, omDirMergeParams& params) {
    if (other.IsNull()) return;
    if (params.valueFlags & kMergeDropTarget) Release();
    if (dir_) {
        params.created = false;
    } else if (params.valueFlags & kMergeAddIfNotDefault) {
        dir_ = other.dir_->NewOfSameKind();
        if (!dir_) return;
        params.created = true;
    } else {
        return;
    }
    dir_->MergeInto(*other.dir_, params);
}

std::unique_ptr<omDirDirIteratorBase> omDir::NewSubDirIterator() {
    if (!EnsureDir()) return nullptr;
    omDirIterator* entries = dir_->NewIterator();
    if (!entries) return nullptr;
    auto* it = new (std::nothrow) omDirDirIteratorBase(entries);
    if (!it) delete entries;
    return std::unique_ptr<omDirDirIteratorBase>(it);
}

std::unique_ptr<omDirValIteratorBase> omDir::NewValueIterator() {
    if (!EnsureDir()) return nullptr;
    omDirIterator* entries = dir_->NewIterator();
    if (!entries) return nullptr;
    auto* it = new (std::nothrow) omDirValIteratorBase(entries, nullptr);
    if (!it) delete entries;
    return std::unique_ptr<omDirValIteratorBase>(it);
}
