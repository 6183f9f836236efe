#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "foundation/values/dir_container.h"

class omDirDirIteratorBase;
class omDirValIteratorBase;

// A counted handle to a directory. A null handle is valid: lookups and removals
// on it find nothing; the typed setters and sub-directory creation first give
// it an empty list directory. Names become temporary "STR" keys, indexes
// temporary "INT" keys; values and directories that are lent carry no
// reference for the caller.
class omDir {
  public:
    omDir() = default;
    // A new empty directory from the factory (a list when none).
    explicit omDir(omTypeKey factory);
    // Refers to the directory, adding a reference (or taking over the caller's).
    omDir(omDirBaseContainer* dir, bool adopt);
    omDir(const omDir& other);
    omDir(omDir&& other) noexcept;
    omDir& operator=(const omDir& other);
    omDir& operator=(omDir&& other) noexcept;
    ~omDir();

    // A handle to a new hashed directory with the given bucket count.
    static omDir NewMap(int64_t bucketCount);

    omDirBaseContainer* Get() const { return dir_; }
    omDirBaseContainer* operator->() const { return dir_; }
    bool IsNull() const { return dir_ == nullptr; }
    explicit operator bool() const { return dir_ != nullptr; }

    // Releases the directory and makes a new empty one (a list when no factory).
    bool Reset(omTypeKey factory = nullptr);
    void Release();
    void Assign(const omDir& other) { *this = other; }

    omValBaseData* LookupValue(std::string_view name) const;
    omValBaseData* LookupIndexedValue(int32_t index) const;
    omValBaseData* FindNamedValue(std::string_view name, omTypeKey type) const;
    omValBaseData* FindIndexedValue(int32_t index, omTypeKey type) const;
    omValBaseData* FindTypedValue(const omValBaseData& key, omTypeKey type) const;

    int32_t GetInt(std::string_view name, int32_t fallback) const;
    int32_t GetIndexedInt(int32_t index, int32_t fallback) const;
    bool GetBool(std::string_view name, bool fallback) const;
    // The text lives as long as the value does.
    const char* GetString(std::string_view name, const char* fallback) const;
    const char* GetIndexedString(int32_t index, const char* fallback) const;

    // Get or make the typed value and set it; the value (lent), or null when the
    // key holds a value of another type or memory failed.
    omValBaseData* SetInt(std::string_view name, int32_t value);
    omValBaseData* SetIndexedInt(int32_t index, int32_t value);
    omValBaseData* SetBool(std::string_view name, bool value);
    omValBaseData* SetString(std::string_view name, std::string_view text);
    omValBaseData* SetIndexedString(int32_t index, std::string_view text);

    // Replaces the key's value (null clears it); the directory adds its own
    // reference. True on success.
    bool SetValue(std::string_view name, omValBaseData* value);
    bool SetIndexedValue(int32_t index, omValBaseData* value);
    // Store the value only when the key holds none; the directory adds its own
    // reference. The keyed form shares the key object (a counted heap value).
    bool InsertNamedValue(std::string_view name, omValBaseData* value);
    bool InsertIndexedValue(int32_t index, omValBaseData* value);
    bool InsertKeyedValue(omValBaseData* key, omValBaseData* value);

    bool RemoveValue(std::string_view name);

    bool HasSubDir(std::string_view name) const;
    omDir GetSubDir(std::string_view name) const;
    bool FindSubDir(std::string_view name, omDir& out) const;
    omDir GetOrCreateSubDir(std::string_view name);
    bool InsertSubDir(std::string_view name, const omDir& dir);
    bool RemoveSubDir(std::string_view name);
    bool RenameSubDir(std::string_view oldName, std::string_view newName);

    // Append entries sharing (shallow) or cloning (deep) the other's parts.
    bool CopyShallow(const omDir& other);
    bool CopyDeep(const omDir& other);
    void Merge(const omDir& other, omDirMergeParams& params);

    // Heap iterators; null when memory fails.
    std::unique_ptr<omDirDirIteratorBase> NewSubDirIterator();
    std::unique_ptr<omDirValIteratorBase> NewValueIterator();

  private:
    // Gives a null handle an empty list directory.
    bool EnsureDir();
    omValBaseData* SetTyped(const omValBaseData& key, omTypeKey type,
                            const std::function<bool(omValBaseData&)>& fill);
    bool Copy(const omDir& other, bool deep);

    omDirBaseContainer* dir_ = nullptr;
};
