#pragma once

#include <wx/splitter.h>

// A two-row splitter that never lets a row collapse: whenever its layout
// changes, both rows are kept at least at their minimum heights (25 pixels
// or more) as far as the window's height allows.
class omAlwaysVisibleSplitterWnd : public wxSplitterWindow {
  public:
    omAlwaysVisibleSplitterWnd(wxWindow* parent, wxWindowID id = wxID_ANY,
                               const wxPoint& pos = wxDefaultPosition,
                               const wxSize& size = wxDefaultSize);

    int GetRowHeight(int row) const;

    // Applies the rule after a layout; the very first layout is left alone.
    void RecalcLayout();

  private:
    bool firstLayout_ = true;
};
