#pragma once

#include <wx/string.h>

class wxListCtrl;

// The text of a report list's cell when its column is too narrow to show it
// whole (the list draws it cut, with an ellipsis); empty otherwise.
wxString ListCutText(wxListCtrl& list, long item, int col);

// Shows, while the pointer rests on a cell of the list whose text its column
// cuts, that text whole in the pointer's tip.
void ShowCutListTextsInTips(wxListCtrl& list);
