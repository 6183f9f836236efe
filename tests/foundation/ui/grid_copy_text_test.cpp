#include "foundation/ui/grid_copy_text.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::string Copy(const std::vector<omGridCellRef>& cells) {
    size_t i = 0;
    return BuildCopyText(
        [&](omGridCellRef& out) {
            if (i == cells.size()) return false;
            out = cells[i++];
            return true;
        },
        [](const omGridCellRef& c) {
            return "r" + std::to_string(c.row) + "c" + std::to_string(c.col);
        });
}

TEST(GridCopyText, TabsBetweenCellsNewlinesBetweenRows) {
    struct Case {
        std::vector<omGridCellRef> cells;
        const char* text;
    } cases[] = {
        {{{0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}, "r1c0\tr1c1\tr1c2\nr2c0\tr2c1\tr2c2"},
        {{{3, 7}}, "r7c3"},
        {{}, ""},
        {{{0, 5}, {0, 6}, {0, 7}}, "r5c0\nr6c0\nr7c0"},
        // A second selected block that starts on the row the first one ended on.
        {{{0, 1}, {1, 1}, {4, 1}}, "r1c0\tr1c1\tr1c4"},
    };
    for (const Case& c : cases) EXPECT_EQ(Copy(c.cells), c.text);
}

}  // namespace
