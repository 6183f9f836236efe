#include "stats/reports/chart_data_source.h"

void omChartDataSource::MakeDataSet(chart::Graph& graph) {
    const int length = GetHistoryLength();
    graph.x.clear();
    graph.series.clear();
    if (length <= 0) return;
    if (const double* xs = GetXValues()) graph.x.assign(xs, xs + length);
    // In a ring the oldest value follows the current position: the series
    // run oldest first.
    int start = IsRing() ? GetCurrentPosition() : 0;
    if (start < 0 || start >= length) start = 0;
    const int count = GetSeriesCount();
    for (int i = 0; i < count; ++i) {
        chart::Series series;
        series.label = GetSeriesLabel(i);
        series.colour = GetSeriesStyle(i).GetRgb();
        if (const double* ys = GetYBuffer(i)) {
            series.values.reserve(static_cast<size_t>(length));
            for (int k = 0; k < length; ++k) series.values.push_back(ys[(start + k) % length]);
        }
        graph.series.push_back(std::move(series));
    }
    graph_ = &graph;
}
