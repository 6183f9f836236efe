#pragma once

#include <cstdint>

#include "packetlist/packet_list_column_entry.h"
#include "packetlist/packet_list_column_settings.h"
#include "packetlist/packet_list_columns.h"

class CBufferDataSrcBase;

// The columns of a packet list's grid data source: the column ids of up to
// 25 grid columns and their count. The ring and file data sources fill cells
// by id; Apply hands them the current columns with their headings.
class CPacketListDataSrc {
  public:
    CPacketListDataSrc() = default;

    // Column i takes the entry's id; ignored for i outside 0..24.
    void SetColumn(int i, const omDirPListColumnEntry& entry) { SetColumnId(i, entry.ColumnId()); }
    void SetColumnId(int i, uint32_t id);
    // Capped at 25.
    void SetColumnCount(int count);
    int GetColumnCount() const { return count_; }
    // The column id of position i; -1 for a position outside 0..24.
    int GetColumnId(int i) const;
    // Sets the ids and count of a resolved layout.
    void SetLayout(const PacketListColumnLayout& layout);

    // The column table row of an id, or null.
    static const PacketListColumnInfo* LookupColumn(uint32_t id) {
        return FindPacketListColumn(id);
    }
    // A new entry for an id (one reference), or null for an unknown id.
    static omDirPListColumnEntry* MakeColumnEntry(uint32_t id) {
        return omDirPListColumnEntry::ForColumn(id);
    }

    // Gives the buffer data source the current columns and their headings.
    void Apply(CBufferDataSrcBase& source) const;

  private:
    int32_t ids_[kMaxPacketListColumns] = {};
    int count_ = 0;
};
