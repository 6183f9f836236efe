#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "addressdb/addr_name.h"
#include "foundation/ui/ug_cell.h"
#include "stats/stat_type_entry.h"

// Format bits of a statistics column (the column classes of
// stat_type_entry.h share the same word).
enum StatColumnFlag : uint32_t {
    kStatColTicking = 0x1,     // value changes at every tick: sorted again at every refresh
    kStatCol64Bit = 0x2,       // 64-bit value; else 32-bit
    kStatColText = 0x4,        // an address or protocol name
    kStatColSent = 0x8,        // the sent (or only) direction
    kStatColReceived = 0x10,   // the received direction; with kStatColSent both
    kStatColAscending = 0x20,  // the first header click sorts ascending
    kStatColCumulative = 0x40,
    kStatColInTotalRow = 0x10000,
};
// The column-class bits among a column's flags.
inline constexpr uint32_t kStatColumnClassMask = 0xEFE00;

// What a counter column is computed from (before its shift), or for a text
// column which text of its key part it shows.
enum class StatQuantity : uint8_t {
    kPackets,
    kBytes,
    kPacketWindow,
    kByteWindow,
    kPacketPeak,
    kBytePeak,
    kUserName,
    kSystemName,
    kRawText,
    kDescription,   // a protocol's description
    kProtocolName,  // a protocol's short name
};

// Orders two entry records (StatDuplexEntry or StatNonDuplexEntry, by the
// table): negative when a comes first.
using StatCompareFunction = int (*)(const void* a, const void* b);

// One constant record per column. The first seven fields are the column's
// public definition; the last three say how its value is computed, so the
// tables alone describe every column.
struct StatColumnDef {
    uint32_t id;
    const char* name;
    uint32_t nameLength;
    uint32_t flags;
    uint32_t width;
    StatCompareFunction compareAscending;
    StatCompareFunction compareDescending;

    StatQuantity quantity;
    uint8_t shift;    // counter columns: unsigned right shift of the quantity
    uint8_t keyPart;  // text columns: 1, 2 or 3

    bool IsText() const { return (flags & kStatColText) != 0; }
    bool Is64Bit() const { return (flags & kStatCol64Bit) != 0; }
    bool IsProtocolText() const {
        return quantity == StatQuantity::kDescription || quantity == StatQuantity::kProtocolName;
    }
    // Whether a statistics type with this column-class set offers the column.
    bool FitsClasses(uint32_t classes) const {
        return (flags & classes & kStatColumnClassMask) != 0;
    }
};

// The two tables, in table order (the order settings pages list them).
std::span<const StatColumnDef> DuplexStatColumns();     // 87 columns
std::span<const StatColumnDef> NonDuplexStatColumns();  // 33 columns
std::span<const StatColumnDef> StatColumnsOf(StatColumnTable table);

// The definition with this id in a table, or null.
const StatColumnDef* FindStatColumn(StatColumnTable table, int32_t id);

// The unshifted quantity a counter column is computed from, for an entry of
// the column's table: totals and their sums 64-bit, windows and peaks too
// (the entries keep them 64-bit so a fast link cannot wrap them).
uint64_t StatColumnQuantity(StatColumnTable table, const StatColumnDef& def, const void* entry);
// The value a counter column shows: the quantity shifted.
inline uint64_t StatColumnValue(StatColumnTable table, const StatColumnDef& def,
                                const void* entry) {
    return StatColumnQuantity(table, def, entry) >> def.shift;
}

// What a text column shows for an entry: the text and its colour. The key
// part must be of the kind the column names (an address info for address
// columns, a protocol descriptor for protocol columns); a null key shows an
// empty text in colour 0.
struct StatColumnText {
    std::string text;
    COLORREF colour = 0;
};
StatColumnText StatColumnTextOf(StatColumnTable table, const StatColumnDef& def, const void* entry);
// The key part a text column shows (null for a counter column).
const void* StatColumnKey(StatColumnTable table, const StatColumnDef& def, const void* entry);

// The text a text column sorts by, without copying it: an address's name is
// kept alive in holder, a protocol's name lives with its descriptor.
std::string_view StatColumnSortText(StatColumnTable table, const StatColumnDef& def,
                                    const void* entry, AddrName& holder);

// Text comparison of the sort: without regard to letter case (ASCII letters;
// other bytes of UTF-8 text compare as they are, whatever the locale).
int StatCompareTexts(std::string_view a, std::string_view b);
inline unsigned char StatFoldCase(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
}
