#pragma once

class wxMDIParentFrame;

// GTK's GtkPositionType of the two places the tabs are put.
inline constexpr int kGtkPosTop = 2;
inline constexpr int kGtkPosBottom = 3;

// Puts the tabs of the frame's document windows at the bottom of its MDI
// area, or at the top. False when the area is not GTK's notebook, whose
// tabs this moves (wx offers no call for it).
bool SetMdiTabPosition(wxMDIParentFrame& frame, bool bottom);
