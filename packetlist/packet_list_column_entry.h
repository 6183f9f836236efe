#pragma once

#include <cstdint>

#include "foundation/values/recorded_value.h"
#include "foundation/values/val_base_data.h"

class omTypeRegistry;

// Identifier octet of a stored column entry: [APPLICATION 16], primitive.
inline constexpr uint8_t kTagPListColumnEntry = 0x50;

// "PLIST_COL": one chosen column of a packet list, with the flags and default
// width of its column kind copied when the entry was made. Stored as the
// identifier octet, length 12 and id, flags and width as 32-bit big-endian
// integers. Any two entries are equal (equality of type).
class omDirPListColumnEntry : public omRecordedValue<omDirPListColumnEntry> {
  public:
    OM_ALLOCATE_FROM(omPool20)
    static omTypeRecord typeRecord;

    omDirPListColumnEntry() = default;
    omDirPListColumnEntry(uint32_t id, uint32_t flags, uint32_t width)
        : id_(id), flags_(flags), width_(width) {}
    static omValBaseData* CreateInstance();
    // An entry for a column id from the column table (one reference); null for
    // an id the table does not hold.
    static omDirPListColumnEntry* ForColumn(uint32_t id);

    uint32_t ColumnId() const { return id_; }
    uint32_t Flags() const { return flags_; }
    uint32_t DefaultWidth() const { return width_; }

    omValBaseData* Clone() const override { return new omDirPListColumnEntry(id_, flags_, width_); }
    size_t Encode(omBerArchive& archive) const override;
    // Error 2 for another identifier (a constructed one included), 9 for a
    // length other than 12, 6 when the contents are cut short.
    int Decode(omBerArchive& archive) override;
    int DecodePrimitive(omBerArchive& archive) override;
    int DecodeConstructed(omBerArchive& archive) override;
    bool Assign(const omValBaseData& other) override;

  private:
    uint32_t id_ = 0;
    uint32_t flags_ = 0;
    uint32_t width_ = 0;
};

static_assert(omPoolHolds<omDirPListColumnEntry>(20));

// Registers the stored value types of packet lists.
void omRegisterPacketListTypes(omTypeRegistry& registry);
