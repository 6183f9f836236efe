#pragma once

#include <wx/odcombo.h>

// A small owner-drawn combo box of settings pages: a shared 7-point font and
// one item height for every instance, items drawn in the button colours.
class omTinyComboBox : public wxOwnerDrawnComboBox {
  public:
    omTinyComboBox(wxWindow* parent, wxWindowID id, const wxArrayString& choices = {},
                   long style = wxCB_READONLY);

    // The shared font, made once.
    static const wxFont& SharedFont();
    // The shared item height: the height of "Apl," in the shared font plus 2
    // (or what a measure request cached before that), computed once.
    static int ItemHeight();

  protected:
    void OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const override;
    void OnDrawBackground(wxDC& dc, const wxRect& rect, int item, int flags) const override;
    wxCoord OnMeasureItem(size_t item) const override;
};
