#pragma once

#include <cstdint>

#include "foundation/values/recorded_value.h"
#include "foundation/values/val_base_data.h"

// Identifier octet of the web logger's settings: [APPLICATION 18], primitive.
inline constexpr uint8_t kTagWebLogInfo = 0x52;

// "WLOG_INFO": the web logger's settings value. It has no fields; its stored
// form is the identifier octet with an empty content. Any two are equal.
class omWebLogInfo : public omRecordedValue<omWebLogInfo> {
  public:
    static omTypeRecord typeRecord;

    static omValBaseData* CreateInstance();

    omValBaseData* Clone() const override { return new omWebLogInfo(); }
    size_t Encode(omBerArchive& archive) const override;
    int Decode(omBerArchive& archive) override;
    // Content bytes, if any, are skipped.
    int DecodePrimitive(omBerArchive& archive) override;
    int DecodeConstructed(omBerArchive& archive) override;
    bool Assign(const omValBaseData& other) override { return other.IsOfType(&CreateInstance); }
};
