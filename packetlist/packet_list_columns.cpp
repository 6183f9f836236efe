/*
 * Holds the fixed table of packet-list column kinds, built at compile time, and answers lookups by
 * column id. Row derives each heading's length from the heading itself. A lazily built index maps
 * every id to its table position, so PacketListColumnIndex and FindPacketListColumn each cost one
 * array read. Table order, which PacketListColumnTable hands out, is not id order.
 */
#include "packetlist/packet_list_columns.h"

#include <array>

namespace {

constexpr PacketListColumnInfo Row(uint32_t id, std::string_view longName, std::string_view heading,
                                   uint32_t flags, uint32_t width) {
    // headingLength is the heading's byte count: "Rel. Time" gives 9, and "Time  (Length)" with
    // its two spaces gives 14.
    return {id, longName, heading, static_cast<uint32_t>(heading.size()), flags, width};
}

// Flags 1 and 2 are kPListColNotOffered and kPListColStepRows. The ids 0 to 36 come out of order
// and are followed by kColMark, whose row has no names and is not offered.
constexpr PacketListColumnInfo kColumns[] = {
    Row(0, "Time and Length", "Time  (Length)", 2, 130),
    Row(20, "Relative Time", "Rel. Time", 2, 90),
    Row(21, "Relative Time [s]", "Rel. Time [s]", 2, 90),
    Row(22, "Network Device (Raw)", "Device", 0, 70),
    Row(23, "Network Device (Sys)", "Device", 0, 70),
    Row(24, "Network Device (User)", "Device", 0, 80),
    Row(1, "Layer 2 Protocol", "L2 Type", 0, 70),
    Row(2, "Layer 3 Protocol", "L3 Type", 0, 70),
    Row(3, "Layer 4 Protocol", "L4 Type", 0, 80),
    Row(4, "Upper Layer Protocol A", "UpperL A", 1, 130),
    Row(5, "Upper Layer Protocol B", "UpperL B", 1, 130),
    Row(6, "Upper Layer Protocol C", "UpperL C", 1, 130),
    Row(7, "Highest Layer Protocol", "Type", 0, 130),
    Row(8, "MAC Src. (Raw)", "MAC Src.", 0, 70),
    Row(9, "MAC Src. (Sys)", "MAC Src.", 0, 70),
    Row(10, "MAC Src. (User)", "MAC Src.", 0, 80),
    Row(11, "MAC Dest. (Raw)", "MAC Dest.", 0, 70),
    Row(12, "MAC Dest. (Sys)", "MAC Dest.", 0, 70),
    Row(13, "MAC Dest. (User)", "MAC Dest.", 0, 80),
    Row(14, "Layer 3 Src. (Raw)", "L3 Src.", 0, 90),
    Row(15, "Layer 3 Src. (Sys)", "L3 Src.", 0, 120),
    Row(16, "Layer 3 Src. (User)", "L3 Src.", 0, 120),
    Row(17, "Layer 3 Dest. (Raw)", "L3 Dest.", 0, 90),
    Row(18, "Layer 3 Dest. (Sys)", "L3 Dest.", 0, 120),
    Row(19, "Layer 3 Dest. (User)", "L3 Dest.", 0, 120),
    Row(25, "MAC Grp. Src. (Base)", "MAC Grp. Src.", 0, 70),
    Row(26, "MAC Grp. Src. (User)", "MAC Grp. Src.", 0, 80),
    Row(27, "MAC Grp. Dest. (Base)", "MAC Grp. Dest.", 0, 70),
    Row(28, "MAC Grp. Dest. (User)", "MAC Grp. Dest.", 0, 80),
    Row(29, "Layer 3 Grp. Src. (Base)", "L3 Grp. Src.", 0, 70),
    Row(30, "Layer 3 Grp. Src. (User)", "L3 Grp. Src.", 0, 80),
    Row(31, "Layer 3 Grp. Dest. (Base)", "L3 Grp. Dest.", 0, 70),
    Row(32, "Layer 3 Grp. Dest. (User)", "L3 Grp. Dest.", 0, 80),
    Row(33, "VLAN ID (Raw)", "VLAN ID", 0, 70),
    Row(34, "VLAN ID (User)", "VLAN ID", 0, 70),
    Row(35, "VLAN Grp. (Base)", "VLAN Grp.", 0, 70),
    Row(36, "VLAN Grp. (User)", "VLAN Grp.", 0, 80),
    Row(kColMark, "", "", 1, 30),
};
// A row added or dropped without changing kPacketListColumnKinds stops the build here.
static_assert(std::size(kColumns) == kPacketListColumnKinds);

// Table position by id; the ids are dense from 0, so a plain array serves.
struct ColumnIndex {
    std::array<int8_t, kPacketListColumnKinds> position{};
    ColumnIndex() {
        // -1 marks positions that no row claims. Every id must be below kPacketListColumnKinds,
        // because position[id] is written unchecked. With duplicate ids the later row wins.
        position.fill(-1);
        for (size_t i = 0; i < std::size(kColumns); ++i) {
            position[kColumns[i].id] = static_cast<int8_t>(i);
        }
    }
};

const ColumnIndex& Index() {
    // A function-local static, built once on the first lookup under the language's thread-safe
    // initialization.
    static const ColumnIndex index;
    return index;
}

}  // namespace

std::span<const PacketListColumnInfo> PacketListColumnTable() { return kColumns; }

int PacketListColumnIndex(uint32_t id) {
    // Ids at or past the table size give -1 before any indexing: id 40 gives -1, and id 20 gives 1
    // because its row is second.
    return id < static_cast<uint32_t>(kPacketListColumnKinds) ? Index().position[id] : -1;
}

const PacketListColumnInfo* FindPacketListColumn(uint32_t id) {
    const int position = PacketListColumnIndex(id);
    return position < 0 ? nullptr : &kColumns[position];
}
