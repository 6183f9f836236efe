#pragma once

#include <wx/colour.h>

#include "foundation/ui/ug_cell.h"

// Colours stay COLORREF (0x00BBGGRR) in the program; wx sees them only here.
inline wxColour ColourFromColorref(COLORREF c) {
    return wxColour(static_cast<unsigned char>(c), static_cast<unsigned char>(c >> 8),
                    static_cast<unsigned char>(c >> 16));
}

inline COLORREF ColorrefFromColour(const wxColour& c) {
    return static_cast<COLORREF>(c.Red()) | static_cast<COLORREF>(c.Green()) << 8 |
           static_cast<COLORREF>(c.Blue()) << 16;
}
