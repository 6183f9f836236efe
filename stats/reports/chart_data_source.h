#pragma once

#include <cstdint>
#include <string>

#include "platform/chart/chart_kit.h"
#include "platform/recursive_lock.h"
#include "stats/reports/chart_object_style.h"

// The data of a chart over time: a ring of `GetHistoryLength` positions with
// one y buffer per series, read by the chart under the data's lock. The
// load-over-time history implements it.
class omChartDataSource {
  public:
    virtual ~omChartDataSource() = default;

    // Number of x positions.
    virtual int GetHistoryLength() const = 0;
    // The lock that guards the data; the chart holds it while it reads.
    virtual platform::RecursiveLock& GetLock() = 0;
    // Number of series.
    virtual int GetSeriesCount() const = 0;
    // The position in the ring that the next period writes.
    virtual int GetCurrentPosition() const = 0;
    // Whether the positions form a ring (the oldest follows the current one).
    virtual bool IsRing() const { return true; }
    // The x values (GetHistoryLength doubles).
    virtual const double* GetXValues() = 0;
    // The y values of a series (GetHistoryLength doubles), made on first use;
    // null for a series out of range.
    virtual double* GetYBuffer(int series) = 0;
    // The style of series i; the default style when the series has none.
    virtual const omChartObjectStyle& GetSeriesStyle(int series) const {
        return GetDefaultChartObjectStyle();
    }
    // Gives the graph its x values and series (the data set) from the
    // buffers, a ring's oldest position first; call with the lock held.
    virtual void MakeDataSet(chart::Graph& graph);
    // The legend label of a series (empty by default).
    virtual std::string GetSeriesLabel(int series) const { return {}; }

    // The graph the data set was last made for, and the counters a graph
    // watches: the change counter moves when the series changed (the legend
    // is renewed), the update counter with every new period.
    const chart::Graph* DataSetGraph() const { return graph_; }
    uint32_t ChangeCount() const { return changeCount_; }
    uint32_t UpdateCount() const { return updateCount_; }

  protected:
    void NoteChange() { ++changeCount_; }
    void NoteUpdate() { ++updateCount_; }

  private:
    const chart::Graph* graph_ = nullptr;
    uint32_t changeCount_ = 0;
    uint32_t updateCount_ = 0;
};
