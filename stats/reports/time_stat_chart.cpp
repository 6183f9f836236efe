/*
 * Turns a load-over-time history and its settings into one chart graph. The plot area and legend
 * box come from the legend position, legend size and margins, and the axes from the history's
 * length, interval and largest values. The series are filled by a temporary omHistoryDataSource.
 * BuildTimeStatGraph reads the history's settings, counters and maxima and then lets the data
 * source read its rings, so the caller holds the history's lock for the whole build.
 * BuildTimeStatPage puts that graph on a page of the given size and resolution as its only graph.
 */
#include "stats/reports/time_stat_chart.h"

#include <algorithm>
#include <ctime>

#include "stats/reports/time_stat_data_source.h"
#include "stats/reports/time_stat_history.h"
#include "stats/stat_column_def.h"
#include "stats/stat_type_entry.h"

namespace {

// Automatic axis scaling runs over an axis of this many units.
constexpr double kAxisUnits = 400;

// Relies on the chart type order: every type from stacked bars upward is drawn as bars, and these
// start the x axis at -0.2 instead of 0.
bool IsBarType(int type) { return type >= kTimeStatStackedBars; }
// The three types drawn with depth; the graph's threeD flag follows this, and AutoScaleAxis then
// gets 2 instead of 1 as its first argument.
bool IsThreeD(int type) {
    return type == kTimeStatStackedBars3D || type == kTimeStatGroupBars3D ||
           type == kTimeStatDeepBars;
}

chart::Font Arial(double points) { return {"Arial", points, false}; }

}  // namespace

// Margins and legend size are stored as percentages; the rectangle reads as left, top, right,
// bottom, and the legend size is taken off the side the legend sits on (right for any other
// position). Example: left 10, legend 20, bottom 14, legend right gives {0.10, 0.03, 0.77, 0.86}.
chart::PageRect TimeStatPlotArea(const omTimeStatInfo::Fields& s) {
    const double L = s.leftMargin / 100.0, S = s.legendSize / 100.0, B = s.bottomMargin / 100.0;
    switch (s.LegendPosition()) {
        case kTimeStatLegendTop:
            return {L, S, 0.97, 1 - B};
        case kTimeStatLegendBottom:
            return {L, 0.03, 0.97, 1 - B - S};
        case kTimeStatLegendLeft:
            return {L + S, 0.03, 0.97, 1 - B};
        default:
            return {L, 0.03, 0.97 - S, 1 - B};
    }
}

// b is the label step in periods. It is 1 below five periods, otherwise a fifth of n, raised by
// one when n / b still exceeds five. For n = 60, b = 12, giving labels at offsets -60, -48, -36,
// -24, -12 and 0.
std::vector<chart::AxisLabel> TimeStatXLabels(int n, int interval) {
    std::vector<chart::AxisLabel> labels;
    if (n <= 0) return labels;
    int b = 1;
    if (n >= 5) {
        b = n / 5;
        if (n / b > 5) ++b;
    }
    // Offset -n lands at x = 0 and offset 0 at x = n, the axis maximum; the size check caps the
    // list at six labels.
    for (int offset = -n; offset <= 0 && labels.size() < 6; offset += b) {
        // Widened before multiplying, so the product of an int offset and an int interval is
        // computed in long long; with interval 60, offset -12 reads "-720".
        const long long seconds = static_cast<long long>(offset) * interval;
        // Offset 0 is written as "-0" explicitly, since std::to_string(0) would give "0".
        labels.push_back({static_cast<double>(n + offset),
                          offset == 0 ? std::string("-0") : std::to_string(seconds)});
    }
    return labels;
}

std::string TimeStatYTitle(const omTimeStatInfo::Fields& s) {
    std::string title;
    // The name comes from the statistics type named by the settings' module and the value column;
    // when either lookup fails, the title starts straight with the separator.
    if (const StatTypeEntry* type = FindStatType(s.module.c_str())) {
        if (const StatColumnDef* def = FindStatColumn(type->columnTable, s.valueColumn)) {
            title = def->name;
        }
    }
    title += "  /  ";
    const int interval = s.Interval();
    // Only 1, 60 and 3600 seconds get a unit name; any other interval appends its number of
    // seconds, so 300 appends "300".
    switch (interval) {
        case 1:
            title += "s";
            break;
        case 60:
            title += "min";
            break;
        case 3600:
            title += "h";
            break;
        default:
            title += std::to_string(interval);
            break;
    }
    return title;
}

std::string TimeStatChartTitle(const std::string& title, int64_t unixSeconds) {
    std::string text = title;
    if (!text.empty()) text += "   ";
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    char buffer[128];
    // localtime_r applies the local zone. If conversion or formatting fails, no time is added, but
    // the three blanks after a non-empty title stay.
    if (localtime_r(&t, &local) && std::strftime(buffer, sizeof buffer, "%c", &local) > 0) {
        text += buffer;
    }
    return text;
}

double TimeStatYMaximum(const TimeStatHistory& history) {
    const omTimeStatInfo::Fields& s = history.Settings();
    // Without automatic scaling, the settings' 64-bit maximumValue is used as it stands.
    if (!s.AutoScale()) return static_cast<double>(s.maximumValue);
    const int type = s.chartType;
    // Stacked types are the range from stacked lines to 3D stacked bars in the type order. Their
    // heights add up, so the largest period total bounds them. The other types need only the
    // largest single value, which the history also raises for "Other". Both maxima start at 1.0 in
    // the history, so a history without data still gives a nonzero maximum.
    const bool stacked = type >= kTimeStatStackedLines && type <= kTimeStatStackedBars3D;
    return stacked ? history.LargestTotal() : history.LargestSingle();
}

chart::Graph BuildTimeStatGraph(TimeStatHistory& history) {
    const omTimeStatInfo::Fields& s = history.Settings();
    // A stored type outside the table is drawn as the nearest end: a negative value as lines, a
    // too-large one as the last type.
    const int type = std::clamp<int>(s.chartType, 0, kTimeStatChartTypeCount - 1);
    const int n = history.Length();
    const int groups = s.Groups();
    chart::Graph g;
    g.plotArea = TimeStatPlotArea(s);
    g.threeD = IsThreeD(type);

    // The rounded y maximum and step come from AutoScaleAxis over the range 0 to TimeStatYMaximum,
    // spread over kAxisUnits units.
    const chart::AxisScale scale =
        chart::AutoScaleAxis(g.threeD ? 2 : 1, kAxisUnits, 0, TimeStatYMaximum(history));
    g.xAxis.minimum = IsBarType(type) ? -0.2 : 0;
    // x spans 0 to n, covering the data source's x values 0 .. n - 1 and the labels placed at n +
    // offset.
    g.xAxis.maximum = n;
    g.xAxis.labelFont = Arial(11);
    g.xAxis.customLabels = TimeStatXLabels(n, s.Interval());
    g.xAxis.title = TimeStatChartTitle(s.title, history.LastPeriodTime());
    g.xAxis.titleFont = Arial(11);
    g.yAxis.minimum = 0;
    g.yAxis.maximum = scale.maximum;
    g.yAxis.step = scale.step;
    g.yAxis.labelFont = Arial(11);
    // Counts of any size read as plain numbers ("40 K" above a step of
    // 10000); only a step too small for decimals takes the exponent form.
    g.yAxis.exponentLabels = scale.step < chart::kSmallestDecimalAxisStep;
    g.yAxis.gridLines = s.YGridLines();
    g.yAxis.title = TimeStatYTitle(s);
    g.yAxis.titleFont = Arial(11);

    switch (type) {
        case kTimeStatLines:
            g.plot = chart::PlotType::kLines;
            break;
        case kTimeStatStackedLines:
            g.plot = chart::PlotType::kStackedLines;
            break;
        case kTimeStatStackedLinesFilled:
            g.plot = chart::PlotType::kStackedLinesFilled;
            break;
        case kTimeStatStackedBars:
        case kTimeStatStackedBars3D:
            g.plot = chart::PlotType::kStackedBars;
            g.barWidth = 0.7;
            break;
        case kTimeStatGroupBars:
            g.plot = chart::PlotType::kGroupBars;
            // Bar widths are fractions of one period. Grouped bars share a period among the groups
            // with one spare width (5 groups give 1/6), and the 3D form with two (1/7). Deep bars
            // add a quarter per group (4 groups give 1/2).
            g.barWidth = 1.0 / (groups + 1);
            break;
        case kTimeStatGroupBars3D:
            g.plot = chart::PlotType::kGroupBars;
            g.barWidth = 1.0 / (groups + 2);
            break;
        default:
            g.plot = chart::PlotType::kDeepBars;
            g.barWidth = 1.0 / (groups * 0.25 + 1);
            break;
    }
    // The data source lives only for this call. It fills the graph's series from the history's
    // rings, labels and styles, which is why the history's lock must still be held here.
    omHistoryDataSource(history).MakeDataSet(g);

    // Legend boxes mirror TimeStatPlotArea, each taking the legend size on its side; std::max
    // keeps the top and left boxes at least 0.02 deep when the legend size is tiny. Example:
    // legend 20 on the right gives {0.78, 0.03, 0.99, 1 - B}, beside the plot's right edge at
    // 0.77.
    const double L = s.leftMargin / 100.0, S = s.legendSize / 100.0, B = s.bottomMargin / 100.0;
    switch (s.LegendPosition()) {
        case kTimeStatLegendTop:
            g.legend = {
                chart::LegendSide::kTop, {L, 0.01, 0.97, std::max(0.02, S - 0.02)}, Arial(10)};
            break;
        case kTimeStatLegendBottom:
            g.legend = {chart::LegendSide::kBottom, {L, 1 - S, 0.97, 0.99}, Arial(10)};
            break;
        case kTimeStatLegendLeft:
            g.legend = {
                chart::LegendSide::kLeft, {0.01, 0.03, std::max(0.02, S - 0.01), 1 - B}, Arial(10)};
            break;
        default:
            g.legend = {chart::LegendSide::kRight, {0.98 - S, 0.03, 0.99, 1 - B}, Arial(10)};
            break;
    }
    return g;
}

chart::Page BuildTimeStatPage(TimeStatHistory& history, int width, int height, int dpi) {
    chart::Page page(width, height, dpi);
    page.graphs.push_back(BuildTimeStatGraph(history));
    return page;
}
