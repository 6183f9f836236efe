#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "packetlist/buffer_data_src_base.h"

// The column kinds a packet list can show. The grid's data sources fill the
// cells of each kind by its id (PacketColumnId); this table gives each kind
// its names and default width.
struct PacketListColumnInfo {
    uint32_t id;
    std::string_view longName;  // offered on the column settings page
    std::string_view heading;   // the grid's heading row
    uint32_t headingLength;
    uint32_t flags;
    uint32_t defaultWidth;  // pixels
};

// Flag bits of a column kind.
inline constexpr uint32_t kPListColNotOffered = 1;  // not offered on the settings page
// Up and Down move one row at a time in this column; without it the data
// source's search for the same value decides the row reached.
inline constexpr uint32_t kPListColStepRows = 2;

inline constexpr int kPacketListColumnKinds = 38;
// The most columns one packet list shows.
inline constexpr int kMaxPacketListColumns = 25;

// Every column kind in table order.
std::span<const PacketListColumnInfo> PacketListColumnTable();
// The row of a column id, or null for an id the table does not hold.
const PacketListColumnInfo* FindPacketListColumn(uint32_t id);
// The table position of a column id, or -1.
int PacketListColumnIndex(uint32_t id);

// The columns a packet list shows when no list was chosen yet.
inline constexpr uint32_t kDefaultPacketListColumns[] = {
    kColTimeAndLength, kColMacSrcRaw + 2, kColMacDestRaw + 2,
    kColHighest,       kColL3SrcRaw + 2,  kColL3DestRaw + 2,
};
