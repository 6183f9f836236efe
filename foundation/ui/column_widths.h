#pragma once

#include <string_view>

#include "foundation/values/dir_handle.h"

// Grids keep the column widths that users set application-wide, in the
// settings tree: root / "ColWidth" / grid name / integer column key ("INT").
inline constexpr std::string_view kColumnWidthDirName = "ColWidth";

// Stores one width, making the two directories when absent; false when the
// tree cannot take it (the key holds a value of another type, memory).
bool StoreColumnWidth(omDir& root, std::string_view gridName, int columnKey, int width);
