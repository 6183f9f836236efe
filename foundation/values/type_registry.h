#pragma once

#include <cstdint>

#include "foundation/values/dir_handle.h"
#include "foundation/values/type_record.h"

class omObjectInfoData;

// Maps type identifiers to type records for the stored form. Subsystems hand
// their records over with Add at start-up; Build makes the identifiers and the
// map once, after which the registry is only read (a record added later is
// entered at once).
class omTypeRegistry {
  public:
    omTypeRegistry() = default;
    ~omTypeRegistry() { Clear(); }
    omTypeRegistry(const omTypeRegistry&) = delete;
    omTypeRegistry& operator=(const omTypeRegistry&) = delete;

    // Records go to the front of the list; a record already added is ignored.
    // False when the record could not be entered into a built map.
    bool Add(omTypeRecord& record);
    // Builds the map once; a second call does nothing. False when memory failed.
    bool Build();
    // Releases the map and the records' identifiers; the records stay added.
    void Clear();

    bool IsBuilt() const { return built_; }
    uint32_t RecordCount() const { return count_; }
    const omTypeRecord* FirstRecord() const { return records_; }
    const omDir& Map() const { return map_; }
    // The "OBJINFO" value of the identifier's record (lent), or null.
    const omObjectInfoData* Find(const omObjectIdentifier& id) const;

    // Bucket count of the map for a number of records.
    static uint32_t BucketCountFor(uint32_t records);

    // The registry of the process.
    static omTypeRegistry& Shared();

  private:
    bool Enter(omTypeRecord& record);

    omTypeRecord* records_ = nullptr;
    uint32_t count_ = 0;
    omDir map_;
    bool built_ = false;
};
