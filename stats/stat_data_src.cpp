#include "stats/stat_data_src.h"

#include <algorithm>
#include <limits>
#include <new>
#include <utility>

#include "addressdb/address_info.h"
#include "decode/decode_data_elem.h"
#include "foundation/values/hash_array.h"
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

// Puts the index in the order of the rows' keys (keys[n] is the key of the
// record made n-th), keeping the index's order among equal keys.
template <class Key, class Less>
void SortByKeys(std::vector<uint32_t>& index, uint32_t stride, const std::vector<Key>& keys,
                Less less) {
    struct Row {
        Key key;
        uint32_t position;  // in the index before the sort
    };
    std::vector<Row> rows;
    rows.reserve(index.size());
    for (uint32_t i = 0; i < index.size(); ++i) {
        const size_t n = index[i] / stride;
        rows.push_back({n < keys.size() ? keys[n] : Key(), i});
    }
    std::sort(rows.begin(), rows.end(), [&less](const Row& a, const Row& b) {
        if (less(a.key, b.key)) return true;
        if (less(b.key, a.key)) return false;
        return a.position < b.position;
    });
    std::vector<uint32_t> sorted(index.size());
    for (size_t i = 0; i < rows.size(); ++i) sorted[i] = index[rows[i].position];
    index.swap(sorted);
}

}  // namespace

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
    // order would miss the cache at nearly every row.
    if (def.IsText()) {
        // Texts are compared folded once, so the sort compares plain bytes.
        const bool fits = def.FitsClasses(collector_->GetStatType().columnClasses);
        std::vector<std::string> keys;
        keys.reserve(entries.GetCount());
        entries.ForEach([&](void* entry, uint32_t) {
            AddrName holder;
            const std::string_view text =
                fits ? StatColumnSortText(table_, def, entry, holder) : std::string_view();
            std::string& key = keys.emplace_back(text.size(), '\0');
            for (size_t i = 0; i < text.size(); ++i)
                key[i] = static_cast<char>(StatFoldCase(text[i]));
        });
        SortByKeys(index_, stride, keys, [descending](const std::string& a, const std::string& b) {
            return descending ? b < a : a < b;
        });
        return;
    }
    std::vector<uint64_t> keys;
    keys.reserve(entries.GetCount());
    entries.ForEach(
        [&](void* entry, uint32_t) { keys.push_back(StatColumnQuantity(table_, def, entry)); });
    SortByKeys(index_, stride, keys,
               [descending](uint64_t a, uint64_t b) { return descending ? b < a : a < b; });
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
        slot.range.SetBitmap(kSmallBarBitmap, setting.colour, kBarBackground, kSmallBarCap);
    } else if (type == 3 || type == 4) {
        slot.range.SetBitmap(kBarBitmap, setting.colour, kBarBackground, kBarCap);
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
