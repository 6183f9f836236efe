#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/values/hash_array.h"
#include "foundation/values/recorded_value.h"
#include "platform/recursive_lock.h"
#include "stats/reports/time_stat_info.h"

class CStatCollectorBase;

// One entity's history: the key parts of the statistics entry it stands for
// (address infos, protocol descriptors or a packet source; compared as
// identities, never read), its values per period as a ring of history length,
// their sum, the period it was last updated in, its series slot (-1 when not
// shown), the selection mark, its label and its style (an index into the
// default chart palette, -1 when it has none).
struct HistoryDataHead {
    std::array<const void*, 3> key{};
    std::unique_ptr<double[]> values;
    double sum = 0;
    uint32_t lastPeriod = 0;
    int32_t slot = -1;
    bool selected = false;
    std::string label;
    int32_t style = -1;
};

// "HIST_DATA_HEAD": the entity record as a value, for the type table only
// (never stored).
class omHistoryDataHead : public omRecordedValue<omHistoryDataHead>, public HistoryDataHead {
  public:
    static omTypeRecord typeRecord;
    static omValBaseData* CreateInstance() { return new omHistoryDataHead; }

    omValBaseData* Clone() const override { return CreateInstance(); }
    bool Assign(const omValBaseData& other) override { return other.IsOfType(&CreateInstance); }
};

// "HIST_DATA_ARRAY": the entities of a history, hashed by their key parts
// (157 buckets, room for 100 at first, growing by 50). Never stored.
class omHistoryDataArray final : public omRecordedValue<omHistoryDataArray, omValArrayBase> {
  public:
    static constexpr uint32_t kBuckets = 157;
    static constexpr uint32_t kInitialCapacity = 100;
    static constexpr uint32_t kGrowthStep = 50;
    static omTypeRecord typeRecord;
    static omValBaseData* CreateInstance() { return new omHistoryDataArray; }

    ~omHistoryDataArray() override { Clear(); }
    bool Init() {
        return store_.Init(kBuckets, sizeof(HistoryDataHead), kInitialCapacity, kGrowthStep);
    }

    // The entity of the key, or a new one with `length` zeroed values (null
    // when memory fails). `created` tells which.
    HistoryDataHead* FindOrAdd(const std::array<const void*, 3>& key, int length, bool& created);
    HistoryDataHead* Find(const std::array<const void*, 3>& key) const;
    template <class F>
    void ForEachHead(F&& f) const {
        store_.ForEach([&](void* p, uint32_t) { f(*static_cast<HistoryDataHead*>(p)); });
    }
    // Destroys every entity.
    void Clear();

    void ConstructRecord(void* payload) override;
    void DestroyRecord(void* payload) override;
    omValBaseData* Clone() const override { return CreateInstance(); }
    bool Assign(const omValBaseData&) override { return false; }
};

// The history of a load-over-time document: per period, the chosen column's
// value of the top rows of the finished collector, per entity, in a ring of
// the history length; the totals ring; the series the chart shows (the
// entities with the largest sums, one slot and one style each, and "Other").
//
// AddPeriod runs on the tick thread (or the UI thread at start and stop)
// under the history's lock; the chart reads under the same lock (Lock).
class TimeStatHistory {
  public:
    // Only the first rows of a period's collector enter the history.
    static constexpr long kRowsPerPeriod = 18;
    // Tracking more than this many entities keeps only the largest sums.
    static constexpr uint32_t kCompactionThreshold = 500;
    static constexpr uint32_t kCompactionKeep = 50;
    // Styles of the default palette.
    static constexpr int kStyleCount = 12;

    explicit TimeStatHistory(const omTimeStatInfo::Fields& settings);
    TimeStatHistory(const TimeStatHistory&) = delete;
    TimeStatHistory& operator=(const TimeStatHistory&) = delete;

    // False when memory failed while it was made.
    bool IsReady() const { return ready_; }

    // Adds the finished collector as the period at the current position, and
    // deletes it.
    void AddPeriod(CStatCollectorBase* collector);

    const omTimeStatInfo::Fields& Settings() const { return settings_; }
    platform::RecursiveLock& Lock() const { return lock_; }

    // Everything below: read under Lock().
    int Length() const { return length_; }
    // The ring position the next period is written to.
    int Position() const { return position_; }
    // The number the next period gets (the first is 1).
    uint32_t Period() const { return period_; }
    int64_t LastPeriodTime() const { return lastPeriodTime_; }
    double LargestTotal() const { return largestTotal_; }
    double LargestSingle() const { return largestSingle_; }
    const double* Totals() const { return totals_.data(); }
    uint32_t TrackedCount() const;
    // Series the chart shows: the entities in slots 0 .. SelectedCount() - 1,
    // then "Other".
    int SelectedCount() const { return selected_; }
    int SeriesCount() const { return selected_ + 1; }
    // A series' values in ring order (Length() values); null out of range.
    const double* SeriesValues(int series) const;
    double* SeriesValues(int series) {
        return const_cast<double*>(std::as_const(*this).SeriesValues(series));
    }
    // The entity of a slot, null for "Other" and empty slots.
    const HistoryDataHead* SlotEntity(int slot) const;
    std::string SeriesLabel(int series) const;
    // The series' style (palette index), -1 for "Other" and series without one.
    int32_t SeriesStyle(int series) const;
    // Moves when the shown series change (the legend is renewed), and with
    // every period added.
    uint32_t ChangeCounter() const { return changeCounter_; }
    uint32_t UpdateCounter() const { return updateCounter_; }
    // The entity of a key, null when not tracked.
    const HistoryDataHead* Find(const std::array<const void*, 3>& key) const;

  private:
    omHistoryDataArray& Current() { return *arrays_[current_]; }
    const omHistoryDataArray& Current() const { return *arrays_[current_]; }
    // Reads the period's rows into the entities at the current position.
    void ReadCollector(CStatCollectorBase& collector);
    // Sorted by sum, largest first; equal sums in creation order.
    std::vector<HistoryDataHead*> BySum();
    bool SelectTopList();
    void CompactIfNeeded();
    bool AssignSlots();
    void UpdateOther(bool everyPosition);
    void ReturnStyle(HistoryDataHead& head);

    const omTimeStatInfo::Fields settings_;
    const int length_;
    const int groups_;
    bool ready_ = false;
    mutable platform::RecursiveLock lock_;
    std::array<std::unique_ptr<omHistoryDataArray>, 2> arrays_;
    int current_ = 0;
    int position_ = 0;
    uint32_t period_ = 1;
    int64_t lastPeriodTime_ = 0;
    double largestTotal_ = 1.0;
    double largestSingle_ = 1.0;
    std::vector<double> totals_;
    std::vector<double> other_;
    std::deque<int32_t> freeStyles_;
    std::vector<HistoryDataHead*> previousTop_;
    std::vector<HistoryDataHead*> currentTop_;
    std::vector<HistoryDataHead*> slots_;  // groups - 1
    int selected_ = 0;
    uint32_t changeCounter_ = 0;
    uint32_t updateCounter_ = 0;
};
