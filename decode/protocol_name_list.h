#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/values/recorded_value.h"
#include "foundation/values/val_string_data.h"
#include "foundation/values/value_list.h"

// "PROT_NAME_LIST": protocol names in order, as the type filter page stores
// the protocols whose box is clear ("unchk") and as names travel between the
// protocol list and the group tree. Stored as a SEQUENCE OF "STR".
class CProtocolNameList
    : public omRecordedValue<CProtocolNameList, omValSequenceOf<omValStringData>> {
  public:
    OM_ALLOCATE_FROM(omPool20)
    static omTypeRecord typeRecord;

    static omValBaseData* CreateInstance();
    // A new list (one reference) of the names; null when memory failed.
    static CProtocolNameList* New(std::span<const std::string> names);

    // A new list holding clones of the elements.
    omValBaseData* Clone() const override;
    // Both "PROT_NAME_LIST", same count, pairwise equal names.
    bool Equals(const omValBaseData& other) const override;
    // Replaces the elements with clones of the other list's.
    bool Assign(const omValBaseData& other) override;

    bool AppendName(std::string_view name);
    std::vector<std::string> Names() const;

    // The single-value form (the list's own TLV alone) that the clipboard and
    // drag-and-drop carry.
    std::vector<uint8_t> EncodeBare() const;
    // Reads the single-value form; the error code of the stored form (0 when
    // read). A list that fails is left empty.
    int DecodeBare(std::span<const uint8_t> bytes);
};

static_assert(omPoolHolds<CProtocolNameList>(20));
