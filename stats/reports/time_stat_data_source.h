#pragma once

#include <string>
#include <vector>

#include "stats/reports/chart_data_source.h"

class TimeStatHistory;

// The chart's view of a load-over-time history: the positions 0 to length - 1
// as x, the shown entities' value rings and "Other" as y buffers, each
// series with its entity's style (grey for "Other"). Read under the
// history's lock.
class omHistoryDataSource : public omChartDataSource {
  public:
    explicit omHistoryDataSource(TimeStatHistory& history);

    int GetHistoryLength() const override;
    platform::RecursiveLock& GetLock() override;
    int GetSeriesCount() const override;
    int GetCurrentPosition() const override;
    const double* GetXValues() override { return x_.data(); }
    double* GetYBuffer(int series) override;
    const omChartObjectStyle& GetSeriesStyle(int series) const override;
    std::string GetSeriesLabel(int series) const override;
    // Also takes the history's change and update counts.
    void MakeDataSet(chart::Graph& graph) override;

  private:
    TimeStatHistory& history_;
    std::vector<double> x_;
};
