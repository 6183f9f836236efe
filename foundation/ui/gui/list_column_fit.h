#pragma once

class wxListCtrl;

// Widens each column of a report list to its heading and the widest text in
// it (the first column with room for the check box when the list shows
// them), up to `maxColumnWidth`; no column narrows. The list then asks its
// sizer for room to show every column whole beside a vertical scroll bar, so
// that a dialog that fits its pages shows them without scrolling sideways.
void FitListColumns(wxListCtrl& list, int maxColumnWidth);
