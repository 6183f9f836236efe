#pragma once

#include <wx/popupwin.h>

#include <array>
#include <functional>

#include "foundation/ui/ug_cell.h"

// A small colour picker that drops down under a cell: 20 colours in 4
// columns of 18 x 18 buttons, a "Default" button that picks the automatic
// colour and a "Custom..." button that opens the system's colour dialog.
// Choosing calls back once with the colour and closes the popup; clicking
// elsewhere closes it without a choice.
class omColourPopup : public wxPopupTransientWindow {
  public:
    static constexpr int kColumns = 4;
    static constexpr int kButtonSize = 18;
    static const std::array<COLORREF, 20>& Colours();

    omColourPopup(wxWindow* parent, COLORREF current, COLORREF automatic,
                  std::function<void(COLORREF)> chosen);

    // What the buttons do (also for tests).
    void Choose(COLORREF colour);
    void ChooseDefault() { Choose(automatic_); }
    void ChooseCustom();
    // Popups opened with ShowColourPopup go when they close.
    void SetDestroyOnDismiss(bool destroy) { destroyOnDismiss_ = destroy; }

  protected:
    void OnDismiss() override;

  private:
    bool destroyOnDismiss_ = false;
    COLORREF current_;
    COLORREF automatic_;
    std::function<void(COLORREF)> chosen_;
};

// Opens the popup below the cell (screen coordinates), starting from the
// cell's colour.
void ShowColourPopup(wxWindow* parent, const wxRect& screenCell, COLORREF current,
                     COLORREF automatic, std::function<void(COLORREF)> chosen);
