#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/chart/chart_kit.h"
#include "stats/reports/time_stat_info.h"

class TimeStatHistory;

// The plot area (fractions of the page) for the settings' legend position,
// legend size and margins.
chart::PageRect TimeStatPlotArea(const omTimeStatInfo::Fields& settings);

// The x axis labels of a history of n periods of `interval` seconds: a label
// every b periods from -n up to 0, reading the offset in seconds ("-0" for
// now), at most six; label k of the past stands at x = n + offset.
std::vector<chart::AxisLabel> TimeStatXLabels(int n, int interval);

// The y axis title: the value column's name, "  /  " and the period's unit.
std::string TimeStatYTitle(const omTimeStatInfo::Fields& settings);

// The chart title: the settings' title and three blanks (when there is one),
// then the time of the last period as the locale writes it ("%c").
std::string TimeStatChartTitle(const std::string& title, int64_t unixSeconds);

// The y maximum before scaling: the largest total for the stacked types, the
// largest single value for the others, the settings' maximum without
// automatic scaling.
double TimeStatYMaximum(const TimeStatHistory& history);

// The chart of the history as the one graph of a page: its series in time
// order (oldest first) with their styles' colours, "Other" last. The caller
// holds the history's lock.
chart::Graph BuildTimeStatGraph(TimeStatHistory& history);
chart::Page BuildTimeStatPage(TimeStatHistory& history, int width, int height, int dpi);
