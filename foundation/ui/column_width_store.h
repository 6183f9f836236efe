#pragma once

#include <string_view>

// Where grids keep the column widths that users set: application-wide, under
// "ColWidth" / grid name / column key in the settings tree.
inline constexpr std::string_view kColumnWidthDirName = "ColWidth";

class omColumnWidthStore {
public:
    virtual ~omColumnWidthStore() = default;
    virtual void StoreColumnWidth(std::string_view gridName, int columnKey, int width) = 0;
};
