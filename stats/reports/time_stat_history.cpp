/*
 * Keeps per-entity value rings for a load-over-time chart and picks the series to show. Under the
 * history's lock, AddPeriod first zeroes the current ring position. It then reads the top rows of
 * the finished collector into entities keyed by their entry's three key pointers, and selects the
 * largest sums. When the table grows past a threshold, it moves the largest entities into the
 * second array. Finally it assigns slots and palette styles and recomputes "Other" as the total
 * less the shown series. The slot and top lists point into whichever of the two arrays current_
 * selects.
 */
#include "stats/reports/time_stat_history.h"

#include <algorithm>
#include <mutex>
#include <new>

#include "foundation/ui/ug_cell.h"
#include "platform/clock.h"
#include "stats/dir_stat_data.h"
#include "stats/stat_collector_base.h"
#include "stats/stat_data_src.h"

namespace {

constexpr uint32_t kHistoryHeadArcs[] = {1, 3, 6, 1, 4, 1, 32473, 2, 2, 35};
constexpr uint32_t kHistoryArrayArcs[] = {1, 3, 6, 1, 4, 1, 32473, 2, 2, 36};

// Mixes each key pointer into a 64-bit state, multiplying and folding the high half down after
// each, and keeps the low 32 bits. Equal keys always hash alike; collisions are settled by the key
// comparison in Find and FindOrAdd.
uint32_t HashKey(const std::array<const void*, 3>& key) {
    uint64_t h = 0x9E3779B97F4A7C15ull;
    for (const void* part : key) {
        h ^= reinterpret_cast<uintptr_t>(part);
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 33;
    }
    return static_cast<uint32_t>(h);
}

// A counter cell's number; 0 for a text or an empty cell.
double CellNumber(CStatDataSrc& source, long row) {
    CUGCell cell;
    if (source.GetCell(0, row, &cell) != kUgSuccess) return 0;
    switch (cell.GetDataType()) {
        case CUGCell::kTypeUInt32:
            return static_cast<double>(cell.GetUInt32());
        case CUGCell::kTypeUInt64:
            return static_cast<double>(cell.GetUInt64());
        default:
            return 0;
    }
}

// Duplex and non-duplex entries are different structs with their own key1..key3, so the
// collector's kind decides the cast; the pointers are only compared, never read.
std::array<const void*, 3> EntryKey(const CStatCollectorBase& collector, const void* entry) {
    if (collector.IsDuplex()) {
        const auto* e = static_cast<const StatDuplexEntry*>(entry);
        return {e->key1, e->key2, e->key3};
    }
    const auto* e = static_cast<const StatNonDuplexEntry*>(entry);
    return {e->key1, e->key2, e->key3};
}

}  // namespace

omTypeRecord omHistoryDataHead::typeRecord{"HIST_DATA_HEAD", kHistoryHeadArcs,
                                           &omHistoryDataHead::CreateInstance};
omTypeRecord omHistoryDataArray::typeRecord{"HIST_DATA_ARRAY", kHistoryArrayArcs,
                                            &omHistoryDataArray::CreateInstance};

// ------------------------------------------------------------ omHistoryDataArray

void omHistoryDataArray::ConstructRecord(void* payload) {
    std::construct_at(static_cast<HistoryDataHead*>(payload));
}

void omHistoryDataArray::DestroyRecord(void* payload) {
    std::destroy_at(static_cast<HistoryDataHead*>(payload));
}

HistoryDataHead* omHistoryDataArray::FindOrAdd(const std::array<const void*, 3>& key, int length,
                                               bool& created) {
    // The init lambda runs only for a new entity. It allocates the ring with nothrow, and the
    // trailing () zeroes it. On allocation failure it returns false before constructing the head,
    // and FindOrAdd then gives null.
    return static_cast<HistoryDataHead*>(store_.FindOrAdd(
        HashKey(key), [&](void* p) { return static_cast<HistoryDataHead*>(p)->key == key; },
        [&](void* p) {
            auto values = std::unique_ptr<double[]>(new (std::nothrow) double[length]());
            if (!values) return false;
            HistoryDataHead* head = std::construct_at(static_cast<HistoryDataHead*>(p));
            head->key = key;
            head->values = std::move(values);
            return true;
        },
        created));
}

HistoryDataHead* omHistoryDataArray::Find(const std::array<const void*, 3>& key) const {
    return static_cast<HistoryDataHead*>(store_.Find(
        HashKey(key), [&](void* p) { return static_cast<HistoryDataHead*>(p)->key == key; }));
}

void omHistoryDataArray::Clear() {
    // Each head is destroyed in place, freeing its ring and label, before RemoveAll empties the
    // store.
    store_.ForEach([](void* p, uint32_t) { std::destroy_at(static_cast<HistoryDataHead*>(p)); });
    store_.RemoveAll();
}

// ------------------------------------------------------------ TimeStatHistory

TimeStatHistory::TimeStatHistory(const omTimeStatInfo::Fields& settings)
    : settings_(settings),
      length_(settings.HistoryLength()),
      groups_(settings.Groups()),
      lastPeriodTime_(platform::UnixTimeSeconds()) {
    for (auto& array : arrays_) {
        array.reset(new omHistoryDataArray);
        // If an array cannot be made or initialised, the constructor returns with ready_ false and
        // the rings unsized; AddPeriod checks ready_ before touching them.
        if (!array || !array->Init()) return;
    }
    totals_.assign(static_cast<size_t>(length_), 0.0);
    other_.assign(static_cast<size_t>(length_), 0.0);
    // One slot per group less one, since the last series is "Other", which has its own ring
    // instead of a slot.
    slots_.assign(static_cast<size_t>(groups_ - 1), nullptr);
    // Every palette index starts free; styles are taken from the front of the pool and returned to
    // its back.
    for (int32_t i = 0; i < kStyleCount; ++i) freeStyles_.push_back(i);
    ready_ = true;
}

uint32_t TimeStatHistory::TrackedCount() const { return Current().GetCount(); }

const HistoryDataHead* TimeStatHistory::Find(const std::array<const void*, 3>& key) const {
    return Current().Find(key);
}

const double* TimeStatHistory::SeriesValues(int series) const {
    // Series below selected_ are slots and series selected_ is "Other"; with 3 selected, series 3
    // reads other_, and any higher series gets null through SlotEntity.
    if (series == selected_) return other_.data();
    const HistoryDataHead* head = SlotEntity(series);
    return head ? head->values.get() : nullptr;
}

const HistoryDataHead* TimeStatHistory::SlotEntity(int slot) const {
    if (slot < 0 || slot >= selected_ || static_cast<size_t>(slot) >= slots_.size()) {
        return nullptr;
    }
    return slots_[static_cast<size_t>(slot)];
}

std::string TimeStatHistory::SeriesLabel(int series) const {
    if (series == selected_) return "Other";
    const HistoryDataHead* head = SlotEntity(series);
    return head ? head->label : std::string();
}

int32_t TimeStatHistory::SeriesStyle(int series) const {
    const HistoryDataHead* head = SlotEntity(series);
    return head ? head->style : -1;
}

void TimeStatHistory::AddPeriod(CStatCollectorBase* collector) {
    // Ownership is taken at once, so the collector is deleted on every path, including the early
    // return when not ready.
    std::unique_ptr<CStatCollectorBase> owned(collector);
    std::lock_guard guard(lock_);
    if (!ready_) return;
    const auto p = static_cast<size_t>(position_);

    // The position about to be overwritten still holds the oldest period. Subtracting it keeps
    // each sum equal to the ring's total over the last Length() periods.
    Current().ForEachHead([p](HistoryDataHead& head) {
        head.sum -= head.values[p];
        head.values[p] = 0;
    });
    totals_[p] = 0;
    // A null collector still records an empty period: the position stays zero and the ring
    // advances.
    if (owned) ReadCollector(*owned);
    owned.reset();

    // Selection comes before compaction, which carries the selected marks and slots into the new
    // array; slots are then assigned on the compacted entities.
    bool changed = SelectTopList();
    CompactIfNeeded();
    // AssignSlots is the left operand so it runs even when changed is already true.
    changed = AssignSlots() || changed;
    // A changed series set recomputes "Other" at every position, because earlier periods now
    // subtract different entities; otherwise only the current position is recomputed.
    UpdateOther(changed);
    if (changed) ++changeCounter_;

    lastPeriodTime_ = platform::UnixTimeSeconds();
    ++period_;
    // With length 60, position 59 wraps to 0.
    position_ = position_ + 1 < length_ ? position_ + 1 : 0;
    // Kept so the next SelectTopList can release the slots and styles of entities that drop out;
    // compaction has already rebuilt currentTop_ to point into the live array.
    previousTop_ = currentTop_;
    ++updateCounter_;
}

void TimeStatHistory::ReadCollector(CStatCollectorBase& collector) {
    const auto p = static_cast<size_t>(position_);
    // Only the configured value column is shown, as column 0, and sorted descending, so the first
    // rows carry the largest values.
    std::unique_ptr<CStatDataSrc> source(NewStatDataSource(collector.GetStatType().columnTable));
    if (!source) return;
    source->SetPlainColumn(0, settings_.valueColumn, 0);
    source->SetColumnCount(1);
    source->AttachCollector(&collector);
    source->SetSort(0, CStatDataSrc::kSortDescending);
    // The interval in progress holds the period's last packets.
    collector.Tick();
    collector.UpdateTotals();
    source->Rebuild();

    const long rows = source->GetNumRows();
    // The row index equal to the row count is read as the period's total.
    totals_[p] = CellNumber(*source, rows);
    largestTotal_ = std::max(largestTotal_, totals_[p]);
    // Only the first kRowsPerPeriod (18) rows enter; other entities keep the 0 written at this
    // position.
    for (long row = 0; row < std::min(rows, kRowsPerPeriod); ++row) {
        const void* entry = source->GetRowEntry(row);
        if (!entry) continue;
        bool created = false;
        // A failed allocation skips just that row; the total is already recorded, so that row's
        // value shows up in "Other".
        HistoryDataHead* head = Current().FindOrAdd(EntryKey(collector, entry), length_, created);
        if (!head) continue;
        const double value = CellNumber(*source, row);
        head->values[p] = value;
        head->sum += value;
        largestSingle_ = std::max(largestSingle_, value);
        head->lastPeriod = period_;
        // The label is taken the first time only and then kept.
        if (head->label.empty()) head->label = source->GetRowLabel(row);
    }
    source->Detach();
}

std::vector<HistoryDataHead*> TimeStatHistory::BySum() {
    std::vector<HistoryDataHead*> heads;
    heads.reserve(Current().GetCount());
    Current().ForEachHead([&](HistoryDataHead& head) { heads.push_back(&head); });
    // stable_sort keeps equal sums in the order ForEachHead visits them.
    std::stable_sort(
        heads.begin(), heads.end(),
        [](const HistoryDataHead* a, const HistoryDataHead* b) { return a->sum > b->sum; });
    return heads;
}

bool TimeStatHistory::SelectTopList() {
    currentTop_.clear();
    for (HistoryDataHead* head : BySum()) {
        // Entities are taken by sum, largest first, up to the slot count. The loop stops at the
        // first sum that is not positive, so an entity with nothing in the whole ring is never
        // shown. selected is a temporary mark that AssignSlots clears.
        if (currentTop_.size() >= slots_.size() || !(head->sum > 0)) break;
        head->selected = true;
        currentTop_.push_back(head);
    }
    bool changed = false;
    // Entities shown last period but not picked now give up their slot and style. Only a freed
    // slot counts as a change here; new entries are counted by AssignSlots.
    for (HistoryDataHead* head : previousTop_) {
        if (head->selected) continue;
        if (head->slot >= 0) {
            slots_[static_cast<size_t>(head->slot)] = nullptr;
            head->slot = -1;
            changed = true;
        }
        ReturnStyle(*head);
    }
    return changed;
}

void TimeStatHistory::ReturnStyle(HistoryDataHead& head) {
    // -1 means no style, so a head without one adds nothing to the pool.
    if (head.style >= 0) freeStyles_.push_back(head.style);
    head.style = -1;
}

void TimeStatHistory::CompactIfNeeded() {
    // Runs only when more than kCompactionThreshold (500) entities are tracked. The
    // kCompactionKeep (50) largest by sum move to the other array with their rings, labels, slots,
    // marks and styles; the rest are dropped.
    if (Current().GetCount() <= kCompactionThreshold) return;
    omHistoryDataArray& target = *arrays_[1 - current_];
    target.Clear();
    const std::vector<HistoryDataHead*> sorted = BySum();
    std::vector<HistoryDataHead*> kept;
    for (size_t i = 0; i < sorted.size() && kept.size() < kCompactionKeep; ++i) {
        HistoryDataHead& from = *sorted[i];
        bool created = false;
        HistoryDataHead* to = target.FindOrAdd(from.key, length_, created);
        // If a copy cannot be allocated, the remaining entities are treated as dropped.
        if (!to) break;
        to->values = std::move(from.values);
        to->sum = from.sum;
        to->lastPeriod = from.lastPeriod;
        to->slot = from.slot;
        to->selected = from.selected;
        to->label = std::move(from.label);
        to->style = from.style;
        from.style = -1;
        kept.push_back(to);
    }
    // Styles of dropped entities (none while every styled entity is
    // selected, and the selected ones come first) go back to the pool.
    for (size_t i = kept.size(); i < sorted.size(); ++i) ReturnStyle(*sorted[i]);
    // The old array is cleared only after every kept head has been copied, and then the two arrays
    // swap roles.
    Current().Clear();
    current_ = 1 - current_;
    // slots_ and currentTop_ pointed into the cleared array, so both are rebuilt from the kept
    // heads' own slot and selected fields.
    std::fill(slots_.begin(), slots_.end(), nullptr);
    currentTop_.clear();
    for (HistoryDataHead* head : kept) {
        if (head->slot >= 0) slots_[static_cast<size_t>(head->slot)] = head;
        if (head->selected) currentTop_.push_back(head);
    }
}

bool TimeStatHistory::AssignSlots() {
    const int selected = static_cast<int>(currentTop_.size());
    // Places every selected entity in a slot below the selected count, so series 0 .. selected_ -
    // 1 are contiguous. Example: with 3 selected, an entity left in slot 4 is emptied first, then
    // moved to the lowest free slot.
    bool changed = selected != selected_;
    // Entities in slots beyond the number selected move down.
    for (HistoryDataHead* head : currentTop_) {
        if (head->slot >= selected) {
            slots_[static_cast<size_t>(head->slot)] = nullptr;
            head->slot = -1;
        }
    }
    // The free-slot search starts just past the last slot filled, since every slot before it is
    // already occupied.
    size_t hint = 0;
    for (HistoryDataHead* head : currentTop_) {
        if (head->slot < 0) {
            size_t slot = hint;
            while (slot < slots_.size() && slots_[slot]) ++slot;
            if (slot >= slots_.size()) {
                // Cannot happen while slots are counted right; the last slot's
                // holder then gives it up rather than keep a stale slot.
                slot = slots_.size() - 1;
                if (slots_[slot]) slots_[slot]->slot = -1;
            }
            slots_[slot] = head;
            head->slot = static_cast<int32_t>(slot);
            hint = slot + 1;
            changed = true;
        }
        // An entity left without a style because the pool was empty gets one here in a later
        // period, once a style has been returned.
        if (head->style < 0 && !freeStyles_.empty()) {
            head->style = freeStyles_.front();
            freeStyles_.pop_front();
        }
        // Clearing the mark here means it lasts only from SelectTopList through compaction to this
        // point.
        head->selected = false;
    }
    selected_ = selected;
    return changed;
}

void TimeStatHistory::UpdateOther(bool everyPosition) {
    // "Other" at a position is the period total less the shown entities' values, never below zero.
    // Example: total 1000 with shown values 600 and 250 gives 150.
    const size_t first = everyPosition ? 0 : static_cast<size_t>(position_);
    const size_t end = everyPosition ? other_.size() : first + 1;
    for (size_t i = first; i < end; ++i) {
        double shown = 0;
        for (int s = 0; s < selected_; ++s) {
            if (const HistoryDataHead* head = slots_[static_cast<size_t>(s)])
                shown += head->values[i];
        }
        other_[i] = std::max(0.0, totals_[i] - shown);
        // "Other" is drawn as its own series, so it also raises the largest single value.
        largestSingle_ = std::max(largestSingle_, other_[i]);
    }
}
