#pragma once

#include <optional>

// The rule that keeps both rows of a two-row splitter visible. Minimum heights
// are raised to at least kMinSplitterRowHeight. Returns row 0's new height, or
// nothing when the layout stays as it is:
// - row 0 below its minimum: row 0 goes to its minimum when row 1 can give
//   that much and still keep its own minimum;
// - else row 1 below its minimum: row 0 shrinks to leave row 1 its minimum
//   when row 0 still keeps its own.
inline constexpr int kMinSplitterRowHeight = 25;

std::optional<int> AlwaysVisibleRow0Height(int row0Height, int row0Min, int row1Height,
                                           int row1Min);
