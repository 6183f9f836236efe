#include <algorithm>
#include <string>

#include "addressdb/address_info.h"
#include "decode/decode_data_elem.h"
#include "stats/dir_stat_data.h"
#include "stats/stat_column_def.h"

namespace {

using Q = StatQuantity;

// Directions of a counter column, as its flags give them.
constexpr uint32_t kSent = kStatColSent;
constexpr uint32_t kReceived = kStatColReceived;
constexpr uint32_t kBoth = kStatColSent | kStatColReceived;

template <class Entry>
uint64_t CounterOf(const Entry& e, Q q, int index) {
    switch (q) {
        case Q::kPackets:
        case Q::kBytes:
            return e.total[index].Get();
        case Q::kPacketWindow:
        case Q::kByteWindow:
            return e.window[index].Get();
        case Q::kPacketPeak:
        case Q::kBytePeak:
            return e.peak[index].Get();
        default:
            return 0;
    }
}

bool IsByteQuantity(Q q) { return q == Q::kBytes || q == Q::kByteWindow || q == Q::kBytePeak; }

// Duplex entries count sent packets and bytes in 0 and 1, received in 2 and
// 3; non-duplex entries have only 0 and 1 (flag "sent").
template <class Entry>
uint64_t QuantityOf(const Entry& e, Q q, uint32_t dir) {
    const int index = IsByteQuantity(q) ? 1 : 0;
    uint64_t sum = 0;
    if (dir & kSent) sum += CounterOf(e, q, index);
    if constexpr (Entry::kCounters == 4) {
        if (dir & kReceived) sum += CounterOf(e, q, index + 2);
    }
    return sum;
}

const void* KeyOf(StatColumnTable table, int part, const void* entry) {
    return table == StatColumnTable::kDuplex
               ? static_cast<const StatDuplexEntry*>(entry)->Key(part)
               : static_cast<const StatNonDuplexEntry*>(entry)->Key(part);
}

bool IsProtocolText(Q q) { return q == Q::kDescription || q == Q::kProtocolName; }

// The text of a key part; an address's name is kept in holder.
std::string_view KeyText(Q q, const void* key, AddrName& holder) {
    if (!key) return {};
    if (IsProtocolText(q)) {
        const auto* protocol = static_cast<const omDecodeDataElem*>(key);
        const char* text = q == Q::kDescription ? protocol->description : protocol->name;
        return text ? std::string_view(text) : std::string_view();
    }
    const auto* address = static_cast<const IF_AddressInfo*>(key);
    holder = q == Q::kUserName     ? address->GetUserName()
             : q == Q::kSystemName ? address->GetSystemName()
                                   : address->GetRawText();
    return holder.view();
}

StatColumnText TextOf(Q q, const void* key) {
    StatColumnText out;
    if (!key) return out;
    AddrName holder;
    out.text = KeyText(q, key, holder);
    out.colour = IsProtocolText(q)
                     ? static_cast<COLORREF>(static_cast<const omDecodeDataElem*>(key)->TextColor())
                     : static_cast<const IF_AddressInfo*>(key)->GetColor();
    return out;
}

// Comparisons: a counter column compares its unshifted quantity, a text
// column its shown text; the descending comparison swaps the records.
template <class Entry, Q kQ, uint32_t kDir, bool kDescending>
int CompareCounter(const void* a, const void* b) {
    if constexpr (kDescending) std::swap(a, b);
    const uint64_t x = QuantityOf(*static_cast<const Entry*>(a), kQ, kDir);
    const uint64_t y = QuantityOf(*static_cast<const Entry*>(b), kQ, kDir);
    return x < y ? -1 : x > y ? 1 : 0;
}

template <class Entry, Q kQ, int kPart, bool kDescending>
int CompareText(const void* a, const void* b) {
    if constexpr (kDescending) std::swap(a, b);
    AddrName holdA, holdB;
    return StatCompareTexts(KeyText(kQ, static_cast<const Entry*>(a)->Key(kPart), holdA),
                            KeyText(kQ, static_cast<const Entry*>(b)->Key(kPart), holdB));
}

template <class Entry, Q kQ, int kPart>
constexpr StatColumnDef Text(uint32_t id, const char* name, uint32_t flags, uint32_t width) {
    return {id,
            name,
            static_cast<uint32_t>(std::char_traits<char>::length(name)),
            flags,
            width,
            &CompareText<Entry, kQ, kPart, false>,
            &CompareText<Entry, kQ, kPart, true>,
            kQ,
            0,
            kPart};
}

template <class Entry, uint32_t kDir, Q kQ>
constexpr StatColumnDef Count(uint32_t id, const char* name, uint32_t flags, uint8_t shift) {
    return {id,
            name,
            static_cast<uint32_t>(std::char_traits<char>::length(name)),
            flags,
            100,
            &CompareCounter<Entry, kQ, kDir, false>,
            &CompareCounter<Entry, kQ, kDir, true>,
            kQ,
            shift,
            0};
}

// The flags of an address or protocol name column.
constexpr uint32_t kTextColumn = kStatColText | kStatColAscending | kStatColCumulative;
// The flags of a counter column of column class `cls` and direction `dir`:
// counts (64-bit), rates and maxima; counts and rates add up in the total row.
constexpr uint32_t CountFlags(uint32_t cls, uint32_t dir) {
    return kStatColInTotalRow | cls | kStatColCumulative | dir | kStatCol64Bit | kStatColTicking;
}
constexpr uint32_t RateFlags(uint32_t cls, uint32_t dir) {
    return kStatColInTotalRow | cls | dir | kStatColTicking;
}
constexpr uint32_t PeakFlags(uint32_t cls, uint32_t dir) { return cls | dir | kStatColTicking; }

// One block of 18 counter columns: prefix D, direction, column class, and the
// ids of positions 0 to 17.
#define STAT_COUNTER_BLOCK(E, DIR, D, CLS, i0, i1, i2, i3, i4, i5, i6, i7, i8, i9, i10, i11, i12, \
                           i13, i14, i15, i16, i17)                                               \
    Count<E, DIR, Q::kPackets>(i0, D "Packets", CountFlags(CLS, DIR), 0),                         \
        Count<E, DIR, Q::kBytes>(i1, D "Bytes", CountFlags(CLS, DIR), 0),                         \
        Count<E, DIR, Q::kBytes>(i2, D "KB", CountFlags(CLS, DIR), 10),                           \
        Count<E, DIR, Q::kBytes>(i3, D "MB", CountFlags(CLS, DIR), 20),                           \
        Count<E, DIR, Q::kBytes>(i4, D "KBit", CountFlags(CLS, DIR), 7),                          \
        Count<E, DIR, Q::kBytes>(i5, D "MBit", CountFlags(CLS, DIR), 17),                         \
        Count<E, DIR, Q::kPacketWindow>(i6, D "Packets/s", RateFlags(CLS, DIR), 1),               \
        Count<E, DIR, Q::kPacketPeak>(i7, "Max. " D "Packets/s", PeakFlags(CLS, DIR), 1),         \
        Count<E, DIR, Q::kByteWindow>(i8, D "Bytes/s", RateFlags(CLS, DIR), 1),                   \
        Count<E, DIR, Q::kBytePeak>(i9, "Max. " D "Bytes/s", PeakFlags(CLS, DIR), 1),             \
        Count<E, DIR, Q::kByteWindow>(i10, D "KB/s", RateFlags(CLS, DIR), 11),                    \
        Count<E, DIR, Q::kBytePeak>(i11, "Max. " D "KB/s", PeakFlags(CLS, DIR), 11),              \
        Count<E, DIR, Q::kByteWindow>(i12, D "MB/s", RateFlags(CLS, DIR), 21),                    \
        Count<E, DIR, Q::kBytePeak>(i13, "Max. " D "MB/s", PeakFlags(CLS, DIR), 21),              \
        Count<E, DIR, Q::kByteWindow>(i14, D "KBit/s", RateFlags(CLS, DIR), 8),                   \
        Count<E, DIR, Q::kBytePeak>(i15, "Max. " D "KBit/s", PeakFlags(CLS, DIR), 8),             \
        Count<E, DIR, Q::kByteWindow>(i16, D "MBit/s", RateFlags(CLS, DIR), 18),                  \
        Count<E, DIR, Q::kBytePeak>(i17, "Max. " D "MBit/s", PeakFlags(CLS, DIR), 18)

using D = StatDuplexEntry;
using N = StatNonDuplexEntry;

constexpr StatColumnDef kDuplexColumns[] = {
    Text<D, Q::kUserName, 1>(0, "Address (User)", kTextColumn | kColumnAddress, 120),
    Text<D, Q::kSystemName, 1>(1, "Address (Sys)", kTextColumn | kColumnAddress, 120),
    Text<D, Q::kRawText, 1>(2, "Address (Raw)", kTextColumn | kColumnAddress, 120),
    Text<D, Q::kUserName, 1>(71, "Address A (User)", kTextColumn | kColumnAddressA, 120),
    Text<D, Q::kSystemName, 1>(72, "Address A (Sys)", kTextColumn | kColumnAddressA, 120),
    Text<D, Q::kRawText, 1>(73, "Address A (Raw)", kTextColumn | kColumnAddressA, 120),
    Text<D, Q::kUserName, 2>(74, "Address B (User)", kTextColumn | kColumnSecondAddress, 120),
    Text<D, Q::kSystemName, 2>(75, "Address B (Sys)", kTextColumn | kColumnSecondAddress, 120),
    Text<D, Q::kRawText, 2>(76, "Address B (Raw)", kTextColumn | kColumnSecondAddress, 120),
    Text<D, Q::kDescription, 1>(51, "Protocol", kTextColumn | kColumnProtocol, 140),
    Text<D, Q::kProtocolName, 1>(52, "Protocol (short)", kTextColumn | kColumnProtocol, 120),
    Text<D, Q::kDescription, 2>(69, "Protocol", kTextColumn | kColumnAddressProtocol, 140),
    Text<D, Q::kProtocolName, 2>(70, "Protocol (short)", kTextColumn | kColumnAddressProtocol, 120),
    Text<D, Q::kDescription, 3>(77, "Protocol", kTextColumn | kColumnPairProtocol, 140),
    Text<D, Q::kProtocolName, 3>(78, "Protocol (short)", kTextColumn | kColumnPairProtocol, 120),
    STAT_COUNTER_BLOCK(D, kBoth, "Total ", kColumnTwoDirections, 38, 35, 36, 37, 79, 80, 39, 40, 41,
                       46, 42, 47, 43, 48, 44, 49, 45, 50),
    // The protocol statistics count only as sent: this block shows that.
    STAT_COUNTER_BLOCK(D, kSent, "", kColumnOneDirection, 56, 53, 54, 55, 81, 82, 57, 58, 59, 64,
                       60, 65, 61, 66, 62, 67, 63, 68),
    STAT_COUNTER_BLOCK(D, kSent, "Sent ", kColumnTwoDirections, 6, 3, 4, 5, 83, 84, 11, 12, 13, 18,
                       14, 19, 15, 20, 16, 21, 17, 22),
    STAT_COUNTER_BLOCK(D, kReceived, "Rec. ", kColumnTwoDirections, 10, 7, 8, 9, 85, 86, 23, 24, 25,
                       30, 26, 31, 27, 32, 28, 33, 29, 34),
};

constexpr StatColumnDef kNonDuplexColumns[] = {
    Text<N, Q::kUserName, 1>(0, "Src Address (User)", kTextColumn | kColumnAddress, 120),
    Text<N, Q::kSystemName, 1>(1, "Src Address (Sys)", kTextColumn | kColumnAddress, 120),
    Text<N, Q::kRawText, 1>(2, "Src Address (Raw)", kTextColumn | kColumnAddress, 120),
    Text<N, Q::kUserName, 2>(3, "Dest Address (User)", kTextColumn | kColumnSecondAddress, 120),
    Text<N, Q::kSystemName, 2>(4, "Dest Address (Sys)", kTextColumn | kColumnSecondAddress, 120),
    Text<N, Q::kRawText, 2>(5, "Dest Address (Raw)", kTextColumn | kColumnSecondAddress, 120),
    Text<N, Q::kUserName, 1>(29, "VLAN ID (User)", kTextColumn | kColumnVlan, 120),
    Text<N, Q::kRawText, 1>(30, "VLAN ID (Raw)", kTextColumn | kColumnVlan, 80),
    Text<N, Q::kUserName, 2>(24, "Dev Address (User)", kTextColumn | kColumnInterface, 120),
    Text<N, Q::kSystemName, 2>(25, "Dev Address (Sys)", kTextColumn | kColumnInterface, 120),
    Text<N, Q::kRawText, 2>(26, "Dev Address (Raw)", kTextColumn | kColumnInterface, 120),
    Text<N, Q::kDescription, 2>(31, "Protocol", kTextColumn | kColumnAddressProtocol, 140),
    Text<N, Q::kProtocolName, 2>(32, "Protocol (short)", kTextColumn | kColumnAddressProtocol, 120),
    Text<N, Q::kDescription, 3>(27, "Protocol", kTextColumn | kColumnPairProtocol, 140),
    Text<N, Q::kProtocolName, 3>(28, "Protocol (short)", kTextColumn | kColumnPairProtocol, 120),
    STAT_COUNTER_BLOCK(N, kSent, "", kColumnOneDirection, 11, 6, 7, 8, 9, 10, 12, 13, 14, 19, 15,
                       20, 16, 21, 17, 22, 18, 23),
};

#undef STAT_COUNTER_BLOCK

static_assert(std::size(kDuplexColumns) == kDuplexColumnCount);
static_assert(std::size(kNonDuplexColumns) == kNonDuplexColumnCount);

uint32_t DirectionOf(const StatColumnDef& def) { return def.flags & kBoth; }

}  // namespace

std::span<const StatColumnDef> DuplexStatColumns() { return kDuplexColumns; }
std::span<const StatColumnDef> NonDuplexStatColumns() { return kNonDuplexColumns; }

std::span<const StatColumnDef> StatColumnsOf(StatColumnTable table) {
    return table == StatColumnTable::kDuplex ? DuplexStatColumns() : NonDuplexStatColumns();
}

const StatColumnDef* FindStatColumn(StatColumnTable table, int32_t id) {
    for (const StatColumnDef& def : StatColumnsOf(table)) {
        if (static_cast<int64_t>(def.id) == id) return &def;
    }
    return nullptr;
}

uint64_t StatColumnQuantity(StatColumnTable table, const StatColumnDef& def, const void* entry) {
    if (def.IsText() || !entry) return 0;
    return table == StatColumnTable::kDuplex
               ? QuantityOf(*static_cast<const StatDuplexEntry*>(entry), def.quantity,
                            DirectionOf(def))
               : QuantityOf(*static_cast<const StatNonDuplexEntry*>(entry), def.quantity,
                            DirectionOf(def));
}

const void* StatColumnKey(StatColumnTable table, const StatColumnDef& def, const void* entry) {
    if (!def.IsText() || !entry) return nullptr;
    return KeyOf(table, def.keyPart, entry);
}

StatColumnText StatColumnTextOf(StatColumnTable table, const StatColumnDef& def,
                                const void* entry) {
    if (!def.IsText()) return {};
    return TextOf(def.quantity, StatColumnKey(table, def, entry));
}

std::string_view StatColumnSortText(StatColumnTable table, const StatColumnDef& def,
                                    const void* entry, AddrName& holder) {
    if (!def.IsText()) return {};
    return KeyText(def.quantity, StatColumnKey(table, def, entry), holder);
}

int StatCompareTexts(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = StatFoldCase(a[i]);
        const unsigned char y = StatFoldCase(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}
