#pragma once

class wxListCtrl;
class wxWindow;

// Widens each column of a report list to its heading and the widest text in
// it (the first column with room for the check box when the list shows
// them), up to `maxColumnWidth`; no column narrows. The list then asks its
// sizer for room to show every column whole beside a vertical scroll bar, so
// that a dialog that fits its pages shows them without scrolling sideways.
void FitListColumns(wxListCtrl& list, int maxColumnWidth);

// Fits a report list whose column `whole` always shows its texts whole (an
// address beside its names): that column gets its heading's and widest
// text's width, `wholeWidth` at least. The other columns share the rest of
// the list's width, each up to its widest text (`maxColumnWidth` at most)
// and down to a few characters; a text cut short ends in an ellipsis. The
// list asks its sizer only for the whole column and the others at their
// narrowest, so that a dialog fits a small screen, and shares its width
// anew whenever it is resized.
void FitListColumnsAround(wxListCtrl& list, int whole, int wholeWidth, int maxColumnWidth);

// Sets the lists under `root` that FitListColumnsAround fits to ask their
// sizers for every column at its wanted width (`whole`), or back for the
// whole column and the others at their narrowest: a dialog measures so how
// large it would like to be where the screen has room.
void AskForWholeListColumns(wxWindow& root, bool whole);
