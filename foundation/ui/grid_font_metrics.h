#pragma once

#include <cstdlib>

// Row height of a grid for its font: |height| + 4 for the system font,
// |height| + |height| / 8 + 4 for a point font (height in pixels).
inline int GridRowHeightForFont(int fontHeight, bool systemFont) {
    const int h = std::abs(fontHeight);
    return systemFont ? h + 4 : h + h / 8 + 4;
}
