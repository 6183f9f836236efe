#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/values/dir_handle.h"
#include "packetlist/packet_list_columns.h"

// Where packet lists keep their columns: a "plcols" directory in a sink's and
// in each view's settings holds the chosen columns as a "cols" list of
// PLIST_COL entries; the settings tree root's "plcols" list is what new
// windows start with; widths are kept per column kind under
// root / "ColWidth" / "dsPList" / column id.
inline constexpr std::string_view kPListColsKey = "plcols";
inline constexpr std::string_view kPListColsListKey = "cols";
inline constexpr std::string_view kPListWidthGridName = "dsPList";

// Recreates the directory's "cols" list: a copy of the root's "plcols" list
// when that has entries, else the default columns. False when memory failed.
bool FillDefaultPacketListColumns(omDir& plcols, const omDir& root);

// The "cols" list of a view's settings; a missing "plcols" directory, or
// one without a "cols" list, is made and filled with the defaults first.
// Null only when memory failed.
omDir ViewPacketListColumns(omDir& viewSettings, const omDir& root);

// The "cols" list of a sink's settings, or a null handle when it has none.
omDir SinkPacketListColumns(const omDir& sinkSettings);

// Empties the list and copies the other list's entries into it.
bool ReplacePacketListColumns(omDir& list, const omDir& other);

// The width of a column kind stored under "ColWidth" / "dsPList", or the
// fallback when none is stored.
int StoredPacketListColumnWidth(const omDir& root, uint32_t id, int fallback);

// The columns one packet list shows, in grid order.
struct PacketListColumnLayout {
    int count = 0;
    uint32_t ids[kMaxPacketListColumns] = {};
    int widths[kMaxPacketListColumns] = {};
    // Whether a width is one the user gave the column kind; the others are
    // the column table's defaults, made for a small list font.
    bool widthStored[kMaxPacketListColumns] = {};
};

// The column layout of a view. When the sink has a list too, the two lists
// are made equal first: with sinkFirst the view takes the sink's, otherwise
// the sink takes the view's. Then the first 25 usable entries of the view's
// list are taken (entries of another type or of an unknown column are
// skipped), each with its stored width or its default width. A list without
// a usable entry is filled with the defaults again, so a damaged list never
// leaves a packet list without columns.
PacketListColumnLayout ResolvePacketListColumns(omDir& viewSettings, omDir sinkSettings,
                                                const omDir& root, bool sinkFirst);

// Replaces the directory's "cols" list with entries for the ids in order and
// makes the root's "plcols" list a copy of it. False when memory failed.
bool StorePacketListColumns(omDir& plcols, omDir& root, const uint32_t* ids, int count);
