#include "stats/stat_data_src.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>
#include <utility>

#include "addressdb/address_info.h"
#include "decode/decode_data_elem.h"
#include "foundation/values/hash_array.h"
#include "resources/resource_ids.h"
#include "stats/dir_stat_data.h"
#include "stats/stat_collector_base.h"

namespace {

constexpr COLORREF kBarBackground = 0xFFFFFF;

const char* ProtocolName(const void* key) {
    const char* name = key ? static_cast<const omDecodeDataElem*>(key)->name : nullptr;
    return name ? name : "";
}

std::string UserName(const void* key) {
    if (!key) return {};
    return std::string(static_cast<const IF_AddressInfo*>(key)->GetUserName().view());
}

const void* KeyOf(StatColumnTable table, const void* entry, int part) {
    return table == StatColumnTable::kDuplex
               ? static_cast<const StatDuplexEntry*>(entry)->Key(part)
               : static_cast<const StatNonDuplexEntry*>(entry)->Key(part);
}

}  // namespace

long CStatDataSrc::GetNumRows() {
    std::lock_guard guard(lock_);
    return rowCount_;
}

const void* CStatDataSrc::RecordLocked(long row) const {
    if (!collector_ || row < 0) return nullptr;
    if (static_cast<size_t>(row) < index_.size()) {
        return collector_->EntryArray().PayloadAt(index_[static_cast<size_t>(row)]);
    }
    if (static_cast<size_t>(row) > index_.size()) return nullptr;
    // The row past the last entry: the entry part of the total record.
    const omValBaseData& total = collector_->TotalRecord();
    if (table_ == StatColumnTable::kDuplex) {
        return static_cast<const StatDuplexEntry*>(&static_cast<const omDirDuplexStatData&>(total));
    }
    return static_cast<const StatNonDuplexEntry*>(
        &static_cast<const omDirNonDuplexStatData&>(total));
}

int CStatDataSrc::GetCell(int col, long row, CUGCell* cell) {
    if (!cell || col < 0 || col >= visibleColumns_) return kUgNa;
    const Slot& slot = slots_[col];
    if (!slot.def) return kUgNa;
    const StatColumnDef& def = *slot.def;

    std::lock_guard guard(lock_);
    if (row < 0) {
        if (col == sortColumn_ && sortArrowCellType_ >= 0) {
            cell->SetCellType(sortArrowCellType_);
            cell->SetCellTypeEx(sortDirection_);
        }
        cell->SetText(def.name);
        return kUgSuccess;
    }
    if (!collector_ || static_cast<size_t>(row) > index_.size()) return kUgNa;
    const bool totalRow = static_cast<size_t>(row) == index_.size();
    cell->SetCellType(slot.cellType);
    cell->SetParam(reinterpret_cast<intptr_t>(&slot.range));
    if (totalRow && !(def.flags & kStatColInTotalRow)) {
        cell->SetText("");
        return kUgSuccess;
    }
    const void* record = RecordLocked(row);
    if (!record) return kUgNa;

    if (def.IsText()) {
        // A settings file may name a column that does not fit the collector's
        // type; its key part would be of another kind, so it stays empty.
        if (!def.FitsClasses(collector_->GetStatType().columnClasses)) {
            cell->SetText("");
            return kUgSuccess;
        }
        const StatColumnText text = StatColumnTextOf(table_, def, record);
        cell->SetTextColor(text.colour);
        cell->SetText(text.text.c_str());
        // An address too long for its column keeps its distinct end; a
        // protocol's name or description its beginning, with a sign that it
        // was cut.
        cell->SetAlignment(def.IsProtocolText() ? kUgTextEllipsisEnd : kUgTextEllipsisMiddle);
        return kUgSuccess;
    }
    const uint64_t value = StatColumnValue(table_, def, record);
    if (def.Is64Bit()) {
        cell->SetUInt64(value);
    } else {
        // A rate beyond 32 bits (a link of over 34 Gbit/s in Bytes/s) shows
        // the highest value rather than wrapping to a small one.
        cell->SetUInt32(
            static_cast<uint32_t>(std::min<uint64_t>(value, std::numeric_limits<uint32_t>::max())));
    }
    return kUgSuccess;
}

std::string CStatDataSrc::LabelLocked(const void* entry) const {
    const uint32_t classes = collector_->GetStatType().columnClasses;
    const bool duplex = table_ == StatColumnTable::kDuplex;
    std::string label;
    if (classes & (duplex ? 0x20400u : 0x80400u)) {
        label = UserName(KeyOf(table_, entry, 1));
    } else if (duplex && (classes & kColumnProtocol)) {
        label = ProtocolName(KeyOf(table_, entry, 1));
    } else if (!duplex && (classes & kColumnInterface)) {
        return UserName(KeyOf(table_, entry, 2));
    }
    if (classes & kColumnAddressProtocol) {
        label += " - ";
        label += ProtocolName(KeyOf(table_, entry, 2));
    } else if (classes & kColumnSecondAddress) {
        label += collector_->IsDirected() ? " -> " : " <-> ";
        label += UserName(KeyOf(table_, entry, 2));
        if (classes & kColumnPairProtocol) {
            label += " - ";
            label += ProtocolName(KeyOf(table_, entry, 3));
        }
    }
    return label;
}

std::vector<CStatDataSrc::LabelAddress> CStatDataSrc::RowLabelAddresses(long row) {
    std::lock_guard guard(lock_);
    std::vector<LabelAddress> addresses;
    if (!collector_ || row < 0 || static_cast<size_t>(row) >= index_.size()) return addresses;
    const void* entry = RecordLocked(row);
    if (!entry) return addresses;
    // The same parts, in the same order, as LabelLocked joins them.
    const uint32_t classes = collector_->GetStatType().columnClasses;
    const bool duplex = table_ == StatColumnTable::kDuplex;
    auto address = [&](int part) {
        return static_cast<IF_AddressInfo*>(const_cast<void*>(KeyOf(table_, entry, part)));
    };
    if (classes & (duplex ? 0x20400u : 0x80400u)) {
        addresses.push_back({address(1), 0});
    } else if (!duplex && (classes & kColumnInterface)) {
        addresses.push_back({address(2), 0});
        std::erase_if(addresses, [](const LabelAddress& a) { return !a.info; });
        return addresses;
    }
    if (!(classes & kColumnAddressProtocol) && (classes & kColumnSecondAddress) &&
        !addresses.empty()) {
        const std::string lead =
            UserName(addresses.front().info) + (collector_->IsDirected() ? " -> " : " <-> ");
        addresses.push_back({address(2), lead.size()});
    }
    std::erase_if(addresses, [](const LabelAddress& a) { return !a.info; });
    return addresses;
}

std::string CStatDataSrc::GetRowLabel(long row) {
    std::lock_guard guard(lock_);
    if (!collector_ || row < 0 || static_cast<size_t>(row) >= index_.size()) return {};
    const void* entry = RecordLocked(row);
    return entry ? LabelLocked(entry) : std::string();
}

IF_AddressInfo* CStatDataSrc::CellMenuAddress(int col, long row) {
    if (!IsVisibleColumn(col)) return nullptr;
    const StatColumnDef& def = *slots_[col].def;
    if (!def.IsText() || def.IsProtocolText()) return nullptr;
    std::lock_guard guard(lock_);
    if (!collector_ || row < 0 || static_cast<size_t>(row) >= index_.size()) return nullptr;
    if (!def.FitsClasses(collector_->GetStatType().columnClasses)) return nullptr;
    const void* entry = RecordLocked(row);
    return entry
               ? static_cast<IF_AddressInfo*>(const_cast<void*>(StatColumnKey(table_, def, entry)))
               : nullptr;
}

bool CStatDataSrc::OnCellMenu(int col, long row, AddrScreenPoint where) {
    IF_AddressInfo* info = CellMenuAddress(col, row);
    if (!info) return false;
    info->ShowContextMenu(where);  // after the lock: the menu runs its own loop
    return true;
}

const StatColumnDef& CStatDataSrc::GetColumnDef(int32_t id) const {
    const StatColumnDef* def = FindStatColumn(table_, id);
    return def ? *def : StatColumnsOf(table_).front();
}

void CStatDataSrc::AttachCollector(CStatCollectorBase* collector) {
    std::lock_guard guard(lock_);
    if (collector_) return;
    collector_ = collector;
    if (collector_) FillRowsLocked();
}

void CStatDataSrc::FillRows() {
    std::lock_guard guard(lock_);
    FillRowsLocked();
}

void CStatDataSrc::FillRowsLocked() {
    if (!index_.empty() || !collector_) return;
    collector_->EntryArray().ForEach([this](void*, uint32_t offset) { index_.push_back(offset); });
    rowCount_ = static_cast<long>(index_.size());
}

void CStatDataSrc::AddRow(uint32_t entryOffset) {
    std::lock_guard guard(lock_);
    index_.push_back(entryOffset);
    ++rowCount_;
    sortMode_ |= kSortPending;
}

void CStatDataSrc::Refresh() {
    long rows;
    {
        std::lock_guard guard(lock_);
        if (sortMode_ != 0 && compare_) {
            SortLocked();
            sortMode_ &= ~kSortPending;
        }
        rows = rowCount_;
    }
    if (grid_) grid_->SetNumberRows(rows);
}

namespace {

constexpr uint32_t kNoRecord = std::numeric_limits<uint32_t>::max();

// The first 16 bytes of a text as two big-endian integers (zeros past its
// end): comparing them compares those bytes as memcmp would.
void SetPrefix(CStatDataSrc::SortRow& row, std::string_view text) {
    unsigned char bytes[16] = {};
    if (!text.empty()) std::memcpy(bytes, text.data(), std::min<size_t>(text.size(), sizeof bytes));
    auto bigEndian = [](const unsigned char* p) {
        uint64_t value = 0;
        for (int i = 0; i < 8; ++i) value = (value << 8) | p[i];
        return value;
    };
    row.high = bigEndian(bytes);
    row.low = bigEndian(bytes + 8);
}

// Byte b of a row's key, 0 the lowest of low, 15 the highest of high.
inline unsigned KeyByte(const CStatDataSrc::SortRow& row, int b) {
    return static_cast<unsigned>((b < 8 ? row.low >> (8 * b) : row.high >> (8 * (b - 8))) & 0xFF);
}

// Sorts the rows by (high, low), stable, a byte at a time from the lowest
// (least significant digit first); a byte in which all rows agree costs no
// pass, so small counters and texts with a common beginning sort in few.
void RadixSortRows(std::vector<CStatDataSrc::SortRow>& rows,
                   std::vector<CStatDataSrc::SortRow>& scratch) {
    const size_t n = rows.size();
    if (n < 2) return;
    std::vector<std::array<uint32_t, 256>> counts(16);
    for (const CStatDataSrc::SortRow& row : rows) {
        for (int b = 0; b < 16; ++b) ++counts[b][KeyByte(row, b)];
    }
    scratch.resize(n);
    CStatDataSrc::SortRow* from = rows.data();
    CStatDataSrc::SortRow* to = scratch.data();
    for (int b = 0; b < 16; ++b) {
        std::array<uint32_t, 256>& count = counts[b];
        if (count[KeyByte(from[0], b)] == n) continue;
        uint32_t sum = 0;
        for (uint32_t& c : count) {
            const uint32_t here = c;
            c = sum;
            sum += here;
        }
        for (size_t i = 0; i < n; ++i) to[count[KeyByte(from[i], b)]++] = from[i];
        std::swap(from, to);
    }
    if (from != rows.data()) rows.swap(scratch);
}

}  // namespace

std::string_view CStatDataSrc::SortTextLocked(uint32_t record) const {
    if (record == kNoRecord) return {};
    return std::string_view(sortTexts_)
        .substr(sortStarts_[record], sortStarts_[record + 1] - sortStarts_[record]);
}

void CStatDataSrc::SortLocked() {
    if (!collector_ || !compareDef_ || index_.size() < 2) return;
    const omValArrayBase& entries = collector_->EntryArray();
    const uint32_t stride = entries.Stride();
    if (stride == 0) return;
    const bool descending = sortDirection_ == kSortDescending;
    const StatColumnDef& def = *compareDef_;
    // Each record's sort key is read once, walking the records in memory
    // order: a comparison sort over counters that capture threads raise
    // meanwhile could otherwise meet an inconsistent order, and a walk in row
    // order would miss the cache at nearly every row. The rows then sort as
    // plain integers (a text by its first 16 bytes, folded). The buffers stay
    // for the next sort, so a sort at every tick costs no fresh memory.
    //
    // The keys of the records in memory order (the row of record n takes
    // sortKeys_[n]); a descending sort inverts the integers, so both
    // directions sort them ascending.
    sortKeys_.clear();
    sortKeys_.reserve(entries.GetCount());
    const uint64_t invert = descending ? ~uint64_t{0} : 0;
    if (def.IsText()) {
        const bool fits = def.FitsClasses(collector_->GetStatType().columnClasses);
        sortTexts_.clear();
        sortStarts_.clear();
        sortStarts_.reserve(entries.GetCount() + 1);
        entries.ForEach([&](void* entry, uint32_t) {
            const size_t at = sortTexts_.size();
            sortStarts_.push_back(static_cast<uint32_t>(at));
            if (fits) {
                AddrName holder;
                const std::string_view text = StatColumnSortText(table_, def, entry, holder);
                sortTexts_.resize(at + text.size());
                for (size_t i = 0; i < text.size(); ++i)
                    sortTexts_[at + i] = static_cast<char>(StatFoldCase(text[i]));
            }
            SortRow key;
            SetPrefix(key, std::string_view(sortTexts_).substr(at));
            key.high ^= invert;
            key.low ^= invert;
            key.record = static_cast<uint32_t>(sortKeys_.size());
            sortKeys_.push_back(key);
        });
        sortStarts_.push_back(static_cast<uint32_t>(sortTexts_.size()));
    } else {
        entries.ForEach([&](void* entry, uint32_t) {
            SortRow key;
            key.high = StatColumnQuantity(table_, def, entry) ^ invert;
            key.low = invert;
            key.record = static_cast<uint32_t>(sortKeys_.size());
            sortKeys_.push_back(key);
        });
    }
    // The rows in the index's order; the sort is stable, so equal keys keep it.
    sortRows_.clear();
    sortRows_.reserve(index_.size());
    SortRow none;
    none.high = invert;
    none.low = invert;
    none.record = kNoRecord;
    for (uint32_t i = 0; i < index_.size(); ++i) {
        const size_t n = index_[i] / stride;
        SortRow row = n < sortKeys_.size() ? sortKeys_[n] : none;
        row.position = i;
        sortRows_.push_back(row);
    }
    RadixSortRows(sortRows_, sortScratch_);
    if (def.IsText()) {
        // Rows whose 16-byte prefixes agree: the rest of the texts decides,
        // then the shorter text comes first (stable: else the index's order).
        for (size_t first = 0; first < sortRows_.size();) {
            size_t last = first + 1;
            while (last < sortRows_.size() && sortRows_[last].high == sortRows_[first].high &&
                   sortRows_[last].low == sortRows_[first].low) {
                ++last;
            }
            if (last - first > 1) {
                std::stable_sort(sortRows_.begin() + static_cast<ptrdiff_t>(first),
                                 sortRows_.begin() + static_cast<ptrdiff_t>(last),
                                 [&](const SortRow& a, const SortRow& b) {
                                     const std::string_view x = SortTextLocked(a.record);
                                     const std::string_view y = SortTextLocked(b.record);
                                     int order =
                                         x.substr(std::min<size_t>(16, x.size()))
                                             .compare(y.substr(std::min<size_t>(16, y.size())));
                                     if (order == 0 && x.size() != y.size()) {
                                         order = x.size() < y.size() ? -1 : 1;
                                     }
                                     return descending ? order > 0 : order < 0;
                                 });
            }
            first = last;
        }
    }
    sortedIndex_.resize(index_.size());
    for (size_t i = 0; i < sortRows_.size(); ++i) sortedIndex_[i] = index_[sortRows_[i].position];
    index_.swap(sortedIndex_);
}

void CStatDataSrc::SetColumn(int index, const StatColumnSetting& setting) {
    if (index < 0 || index >= kMaxColumns) return;
    std::lock_guard guard(lock_);
    Slot& slot = slots_[index];
    slot.def = &GetColumnDef(setting.columnId);
    slot.parameter = 0;
    if (slot.def->IsText()) {
        slot.cellType = 0;
        slot.range.ReleaseBitmap();
        return;
    }
    if (slot.def->Is64Bit()) {
        slot.range.SetRange64(setting.barMinimum, setting.barMaximum, "");
    } else {
        slot.range.SetRange(static_cast<int32_t>(setting.barMaximum),
                            static_cast<int32_t>(setting.barMinimum), "");
    }
    const int type = setting.displayType >= 0 && setting.displayType <= 4 ? setting.displayType : 0;
    slot.cellType = (slot.def->Is64Bit() ? cellTypes64_ : cellTypes32_)[type];
    if (type == 1 || type == 2) {
        slot.range.SetBitmap(res::kBitmapHorzBarThin, setting.colour, kBarBackground,
                             res::kBitmapHorzBarThinCap);
    } else if (type == 3 || type == 4) {
        slot.range.SetBitmap(res::kBitmapHorzBar, setting.colour, kBarBackground,
                             res::kBitmapHorzBarCap);
    } else {
        slot.range.ReleaseBitmap();
    }
}

void CStatDataSrc::SetPlainColumn(int index, int32_t columnId, int parameter) {
    if (index < 0 || index >= kMaxColumns) return;
    std::lock_guard guard(lock_);
    Slot& slot = slots_[index];
    slot.def = &GetColumnDef(columnId);
    slot.parameter = parameter;
    const std::string suffix = slot.range.Suffix();
    slot.range.SetRange64(0, 100, suffix.c_str());
    slot.cellType = slot.def->IsText()    ? kPlainTextCell
                    : slot.def->Is64Bit() ? kPlain64BitCell
                                          : kPlain32BitCell;
}

void CStatDataSrc::SetColumnCount(int n) {
    std::lock_guard guard(lock_);
    visibleColumns_ = std::clamp(n, 0, kMaxColumns);
}

int CStatDataSrc::GetColumnId(int index) const {
    if (index < 0 || index >= kMaxColumns || !slots_[index].def) return -1;
    return static_cast<int>(slots_[index].def->id);
}

int CStatDataSrc::GetColumnParameter(int index) const {
    return index < 0 || index >= kMaxColumns ? 0 : slots_[index].parameter;
}

int CStatDataSrc::GetColumnCellType(int index) const {
    return index < 0 || index >= kMaxColumns ? 0 : slots_[index].cellType;
}

const omHorzBarRange* CStatDataSrc::GetColumnBarRange(int index) const {
    return index < 0 || index >= kMaxColumns ? nullptr : &slots_[index].range;
}

void CStatDataSrc::SetSortLocked(int col, int direction) {
    const StatColumnDef& def = *slots_[col].def;
    sortMode_ = (def.flags & kStatColTicking) ? kSortEveryRefresh : kSortPending;
    sortColumn_ = col;
    sortDirection_ = direction == kSortDescending ? kSortDescending : kSortAscending;
    compareDef_ = &def;
    compare_ = sortDirection_ == kSortDescending ? def.compareDescending : def.compareAscending;
}

void CStatDataSrc::SetSort(int col, int direction) {
    if (!IsVisibleColumn(col)) return;
    std::lock_guard guard(lock_);
    SetSortLocked(col, direction);
}

void CStatDataSrc::ToggleSort(int col) {
    if (!IsVisibleColumn(col)) return;
    std::lock_guard guard(lock_);
    const StatColumnDef& def = *slots_[col].def;
    if (col == sortColumn_ && compareDef_ == &def) {
        sortMode_ |= kSortPending;
        sortDirection_ = sortDirection_ == kSortAscending ? kSortDescending : kSortAscending;
        compare_ = sortDirection_ == kSortDescending ? def.compareDescending : def.compareAscending;
        return;
    }
    SetSortLocked(col, (def.flags & kStatColAscending) ? kSortAscending : kSortDescending);
}

bool CStatDataSrc::SortNow(int col, int direction) {
    if (!IsVisibleColumn(col)) return false;
    std::lock_guard guard(lock_);
    if (!collector_ || index_.empty()) return false;
    SetSortLocked(col, direction);
    SortLocked();
    return true;
}

bool CStatDataSrc::Rebuild() {
    std::lock_guard guard(lock_);
    if (!collector_) return false;
    index_.clear();
    FillRowsLocked();
    if (!index_.empty() && compare_) SortLocked();
    return true;
}

const void* CStatDataSrc::GetRowEntry(long row) {
    std::lock_guard guard(lock_);
    if (row < 0 || static_cast<size_t>(row) >= index_.size()) return nullptr;
    return RecordLocked(row);
}

void CStatDataSrc::Clear() {
    std::lock_guard guard(lock_);
    index_.clear();
    rowCount_ = 0;
    sortMode_ = 0;
    sortColumn_ = -1;
    sortDirection_ = kSortAscending;
    compare_ = nullptr;
    compareDef_ = nullptr;
    ReleaseSortBuffersLocked();
}

void CStatDataSrc::ReleaseSortBuffersLocked() {
    std::vector<SortRow>().swap(sortRows_);
    std::vector<SortRow>().swap(sortKeys_);
    std::string().swap(sortTexts_);
    std::vector<uint32_t>().swap(sortStarts_);
    std::vector<uint32_t>().swap(sortedIndex_);
    std::vector<SortRow>().swap(sortScratch_);
}

void CStatDataSrc::Detach() {
    if (!collector_) return;
    Clear();
    std::lock_guard guard(lock_);
    visibleColumns_ = 0;
    collector_ = nullptr;
}

uint32_t CStatDataSrc::SortMode() {
    std::lock_guard guard(lock_);
    return sortMode_;
}

int CStatDataSrc::SortColumn() {
    std::lock_guard guard(lock_);
    return sortColumn_;
}

int CStatDataSrc::SortDirection() {
    std::lock_guard guard(lock_);
    return sortDirection_;
}

StatCompareFunction CStatDataSrc::CompareFunction() {
    std::lock_guard guard(lock_);
    return compare_;
}

CStatDataSrc* NewStatDataSource(StatColumnTable table) {
    if (table == StatColumnTable::kDuplex) return new (std::nothrow) CDuplexStatDataSrc;
    return new (std::nothrow) CNonDuplexStatDataSrc;
}

CStatDataSrc* CreateStatDataSource(CStatCollectorBase& collector) {
    CStatDataSrc* source = NewStatDataSource(collector.GetStatType().columnTable);
    if (source) source->AttachCollector(&collector);
    return source;
}
