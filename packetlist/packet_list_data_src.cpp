/*
 * Keeps a packet list's grid columns as up to kMaxPacketListColumns ids plus a count, clamping or
 * ignoring out-of-range input. Apply turns the ids into id-and-heading pairs for the buffer data
 * source.
 */
#include "packetlist/packet_list_data_src.h"

#include <algorithm>
#include <vector>

#include "packetlist/buffer_data_src_base.h"

void CPacketListDataSrc::SetColumnId(int i, uint32_t id) {
    if (i < 0 || i >= kMaxPacketListColumns) return;
    ids_[i] = static_cast<int32_t>(id);
}

void CPacketListDataSrc::SetColumnCount(int count) {
    // A count of 30 becomes 25, and -3 becomes 0.
    count_ = std::clamp(count, 0, kMaxPacketListColumns);
}

int CPacketListDataSrc::GetColumnId(int i) const {
    return i >= 0 && i < kMaxPacketListColumns ? ids_[i] : -1;
}

void CPacketListDataSrc::SetLayout(const PacketListColumnLayout& layout) {
    SetColumnCount(layout.count);
    // The count is clamped first, so only that many of layout.ids are read.
    for (int i = 0; i < count_; ++i) SetColumnId(i, layout.ids[i]);
}

void CPacketListDataSrc::Apply(CBufferDataSrcBase& source) const {
    std::vector<PacketListColumn> columns;
    columns.reserve(static_cast<size_t>(count_));
    for (int i = 0; i < count_; ++i) {
        const PacketListColumnInfo* info = FindPacketListColumn(static_cast<uint32_t>(ids_[i]));
        // An id the table lacks keeps its column but gets an empty heading.
        columns.push_back({ids_[i], info ? std::string(info->heading) : std::string()});
    }
    source.SetColumns(std::move(columns));
}
