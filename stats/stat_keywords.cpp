/*
 * Holds the fixed keyword tables of the column settings and looks them up both ways, each by a
 * linear scan in table order.
 */
#include "stats/stat_keywords.h"

#include <array>

namespace {

constexpr std::array<StatKeyword, 5> kDisplayTypes{{
    {"Text", 0},
    {"Small Bar", 1},
    {"Small Bar(%)", 2},
    {"Bar", 3},
    {"Bar(%)", 4},
}};

constexpr std::array<StatKeyword, 2> kSortOrders{{
    {"ascending", 128},
    {"descending", 256},
}};

// Kept in the report page's listing order rather than by value, so a lookup by number must scan
// instead of index.
constexpr std::array<StatKeyword, 10> kChartTypes{{
    {"None", 0},
    {"Horz Bar (HTML)", 9},
    {"Bar (Small)", 1},
    {"Bar (Large)", 2},
    {"3D Bar (Small)", 3},
    {"3D Bar (Large)", 4},
    {"Pie (Small)", 5},
    {"Pie (Large)", 6},
    {"3D Pie (Small)", 7},
    {"3D Pie (Large)", 8},
}};

}  // namespace

std::span<const StatKeyword> StatDisplayTypeKeywords() { return kDisplayTypes; }
std::span<const StatKeyword> StatSortOrderKeywords() { return kSortOrders; }
std::span<const StatKeyword> StatChartTypeKeywords() { return kChartTypes; }

// A miss gives 0, which is also the value of "Text" and "None", so callers cannot tell a miss from
// those entries.
int32_t StatKeywordValue(std::span<const StatKeyword> table, std::string_view text) {
    for (const StatKeyword& keyword : table) {
        if (keyword.text == text) return keyword.value;
    }
    return 0;
}

std::string_view StatChartTypeText(int32_t chartType) {
    for (const StatKeyword& keyword : kChartTypes) {
        if (keyword.value == chartType) return keyword.text;
    }
    return kChartTypes[0].text;
}
