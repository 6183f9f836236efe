/*
 * Adapts a TimeStatHistory to the chart's data source interface by forwarding each query to the
 * history. The only state of its own is the x values 0 .. length - 1, filled once in the
 * constructor.
 */
#include "stats/reports/time_stat_data_source.h"

#include "stats/reports/time_stat_history.h"

omHistoryDataSource::omHistoryDataSource(TimeStatHistory& history) : history_(history) {
    for (int i = 0; i < history.Length(); ++i) x_.push_back(i);
}

int omHistoryDataSource::GetHistoryLength() const { return history_.Length(); }

platform::RecursiveLock& omHistoryDataSource::GetLock() { return history_.Lock(); }

int omHistoryDataSource::GetSeriesCount() const { return history_.SeriesCount(); }

int omHistoryDataSource::GetCurrentPosition() const { return history_.Position(); }

double* omHistoryDataSource::GetYBuffer(int series) { return history_.SeriesValues(series); }

const omChartObjectStyle& omHistoryDataSource::GetSeriesStyle(int series) const {
    // The history's index (-1 for "Other" and unstyled series) is looked up in the default
    // palette; when that yields no style, the default object style is used.
    if (const omChartObjectStyle* style =
            GetDefaultChartStylePalette().StyleAt(history_.SeriesStyle(series))) {
        return *style;
    }
    return GetDefaultChartObjectStyle();
}

std::string omHistoryDataSource::GetSeriesLabel(int series) const {
    return history_.SeriesLabel(series);
}

void omHistoryDataSource::MakeDataSet(chart::Graph& graph) {
    omChartDataSource::MakeDataSet(graph);
    while (ChangeCount() != history_.ChangeCounter()) NoteChange();
    while (UpdateCount() != history_.UpdateCounter()) NoteUpdate();
}
