#pragma once

#include <cstdint>

#include "foundation/values/recorded_value.h"
#include "foundation/values/shared_pools.h"
#include "foundation/values/val_base_data.h"

class omBerArchive;

// Identifier octets of the two stored column settings: [APPLICATION 12] and
// [APPLICATION 15], primitive.
inline constexpr uint8_t kTagStatColumnEntry = 0x4C;
inline constexpr uint8_t kTagReportColumnEntry = 0x4F;

// Display types of a shown statistics column.
enum StatDisplayType : int32_t {
    kStatDisplayText = 0,
    kStatDisplaySmallBar = 1,
    kStatDisplaySmallBarPercent = 2,
    kStatDisplayBar = 3,
    kStatDisplayBarPercent = 4,
};

// Sort marks of a report column's flags.
inline constexpr uint32_t kReportSortAscending = 0x80;
inline constexpr uint32_t kReportSortDescending = 0x100;

// The column a new setting shows: "Total Packets".
inline constexpr int32_t kDefaultStatColumnId = 38;
// The column flags of a new setting before a settings page copies the
// definition's own.
inline constexpr uint32_t kDefaultStatColumnFlags = 0;

// The settings of omDirStatColumnEntry.
struct StatColumnEntryFields {
    int32_t columnId = kDefaultStatColumnId;
    int32_t displayType = kStatDisplayText;
    int32_t width = 100;
    int32_t barMinimum = 0;
    int32_t barMaximum = 100;
    uint32_t colour = 0x1AE2FF;  // RGB FFE21A as 0x00BBGGRR
    uint32_t flags = kDefaultStatColumnFlags;
};

// "STAT_COL": one shown column of a statistics window. Stored as the
// identifier octet, length 28 and the seven fields as 32-bit big-endian
// integers; any other content length is refused (error 9). Any two values of
// the type are equal; hashing gives 0.
class omDirStatColumnEntry : public omRecordedFields<omDirStatColumnEntry, StatColumnEntryFields> {
  public:
    using omRecordedFields::omRecordedFields;
    OM_ALLOCATE_FROM(omPool36)
    static omTypeRecord typeRecord;
    static omValBaseData* CreateInstance();

    size_t Encode(omBerArchive& archive) const override;
    int Decode(omBerArchive& archive) override;
    int DecodePrimitive(omBerArchive& archive) override;
    int DecodeConstructed(omBerArchive& archive) override;
};

static_assert(omPoolHolds<omDirStatColumnEntry>(36));

// The settings of omDirReportColumnEntry.
struct ReportColumnEntryFields {
    int32_t columnId = kDefaultStatColumnId;
    uint32_t flags = kDefaultStatColumnFlags | kReportSortDescending;
    // Bits 0-7 the chart type, bits 8-11 the entries per chart.
    uint32_t chartWord = 0;
};

// "REP_COL": one column of a report module. Stored as the identifier octet,
// length 12 and the three fields as 32-bit big-endian integers; a content of
// 8 octets (no chart word) is read with chart word 0; other lengths are
// refused (error 9).
class omDirReportColumnEntry
    : public omRecordedFields<omDirReportColumnEntry, ReportColumnEntryFields> {
  public:
    using omRecordedFields::omRecordedFields;
    OM_ALLOCATE_FROM(omPool20)
    static omTypeRecord typeRecord;
    static omValBaseData* CreateInstance();

    size_t Encode(omBerArchive& archive) const override;
    int Decode(omBerArchive& archive) override;
    int DecodePrimitive(omBerArchive& archive) override;
    int DecodeConstructed(omBerArchive& archive) override;
};

static_assert(omPoolHolds<omDirReportColumnEntry>(20));
