#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// The keyword tables of the statistics column settings: text to number, with
// exact (case-sensitive) comparison; a text not in a table, or empty, gives 0.
struct StatKeyword {
    std::string_view text;
    int32_t value;
};

// "Text", "Small Bar", "Small Bar(%)", "Bar", "Bar(%)": 0 to 4.
std::span<const StatKeyword> StatDisplayTypeKeywords();
// "ascending" 128, "descending" 256.
std::span<const StatKeyword> StatSortOrderKeywords();
// "None" 0, "Horz Bar (HTML)" 9, "Bar (Small)" 1 ... "3D Pie (Large)" 8, in
// the order the report content page lists them.
std::span<const StatKeyword> StatChartTypeKeywords();

int32_t StatKeywordValue(std::span<const StatKeyword> table, std::string_view text);
// The chart type's text; a number not in the table gives "None".
std::string_view StatChartTypeText(int32_t chartType);
