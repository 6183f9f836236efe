/*
 * Builds the colour picker: a panel with a Default button, a grid of swatches for Colours() and a
 * Custom button, each wired to Choose, ChooseDefault or ChooseCustom. Every choice takes the
 * callback out of the popup before dismissing it, so the popup can be destroyed first and the
 * callback still runs at most once. ShowColourPopup marks the popup to destroy itself and drops it
 * below the cell.
 */
#include "foundation/ui/gui/colour_popup.h"

#include <wx/button.h>
#include <wx/colordlg.h>
#include <wx/dcclient.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <string>

#include "foundation/ui/gui/colorref_wx.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace {

constexpr uint32_t kCustomStringId = 26537;

// One colour button: a framed colour square, raised around the current colour.
class omColourSwatch : public wxWindow {
  public:
    omColourSwatch(wxWindow* parent, COLORREF colour, bool current)
        : wxWindow(parent, wxID_ANY, wxDefaultPosition,
                   wxSize(omColourPopup::kButtonSize, omColourPopup::kButtonSize)),
          colour_(colour),
          current_(current) {
        // The paint handler covers the whole client area, so no background erase is needed.
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxPaintDC dc(this);
            const wxSize size = GetClientSize();
            dc.SetBrush(wxBrush(GetParent()->GetBackgroundColour()));
            // The outer rectangle takes the parent's background and gets a black outline only for
            // the current colour. The colour square sits 3 pixels in, so an 18 x 18 swatch shows a
            // 12 x 12 square.
            dc.SetPen(current_ ? *wxBLACK_PEN : *wxTRANSPARENT_PEN);
            dc.DrawRectangle(0, 0, size.x, size.y);
            dc.SetBrush(wxBrush(ColourFromColorref(colour_)));
            dc.SetPen(*wxGREY_PEN);
            dc.DrawRectangle(3, 3, size.x - 6, size.y - 6);
        });
    }

  private:
    COLORREF colour_;
    bool current_;
};

wxString Str(uint32_t id) { return wxString::FromUTF8(std::string(LoadResString(id))); }

}  // namespace

const std::array<COLORREF, 20>& omColourPopup::Colours() {
    static const std::array<COLORREF, 20> colours = {
        0x000000, 0x808080, 0xC0C0C0, 0xFFFFFF,  // black, greys, white
        0x000080, 0x0000FF, 0x8080FF, 0x0080FF,  // maroon, red, rose, orange
        0x008080, 0x00FFFF, 0x008000, 0x00FF00,  // olive, yellow, green, lime
        0x808000, 0xFFFF00, 0x800000, 0xFF0000,  // teal, aqua, navy, blue
        0x800080, 0xFF00FF, 0x8B0000, 0x009300,  // purple, fuchsia, dark blue, green
    };
    return colours;
}

omColourPopup::omColourPopup(wxWindow* parent, COLORREF current, COLORREF automatic,
                             std::function<void(COLORREF)> chosen)
    : wxPopupTransientWindow(parent, wxBORDER_SIMPLE),
      current_(current),
      automatic_(automatic),
      chosen_(std::move(chosen)) {
    auto* panel = new wxPanel(this);
    auto* all = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxGridSizer(kColumns, 2, 2);
    for (COLORREF colour : Colours()) {
        // Only an exact match marks a swatch, so a custom current colour marks none.
        auto* button = new omColourSwatch(panel, colour, colour == current);
        button->Bind(wxEVT_LEFT_UP, [this, colour](wxMouseEvent&) { Choose(colour); });
        grid->Add(button);
    }
    auto* automaticButton = new wxButton(panel, wxID_ANY, Str(kStrDefaultColour));
    automaticButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ChooseDefault(); });
    auto* custom = new wxButton(panel, wxID_ANY, Str(kCustomStringId));
    custom->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ChooseCustom(); });
    all->Add(automaticButton, 0, wxEXPAND | wxALL, 2);
    all->Add(grid, 0, wxALL, 2);
    all->Add(custom, 0, wxEXPAND | wxALL, 2);
    panel->SetSizerAndFit(all);
    SetClientSize(panel->GetSize());
}

// Choose and ChooseCustom destroy the popup themselves after Dismiss; this covers a popup closed
// by a click elsewhere.
void omColourPopup::OnDismiss() {
    // A top-level window: Destroy only schedules the deletion.
    if (destroyOnDismiss_) Destroy();
}

void omColourPopup::Choose(COLORREF colour) {
    // Emptying chosen_ first means a second click on a popup already being deleted calls nothing.
    auto chosen = std::move(chosen_);
    chosen_ = nullptr;
    Dismiss();
    if (destroyOnDismiss_) Destroy();
    // The callback runs last, after the popup is hidden and scheduled for deletion.
    if (chosen) chosen(colour);
}

void omColourPopup::ChooseCustom() {
    wxColourData data;
    data.SetColour(ColourFromColorref(current_));
    // The dialog opens with its custom-colour part shown, starting from the cell's colour.
    data.SetChooseFull(true);
    auto chosen = std::move(chosen_);
    chosen_ = nullptr;
    // The parent is read before Destroy, so the dialog is parented to a window that outlives the
    // popup.
    wxWindow* parent = GetParent();
    Dismiss();
    if (destroyOnDismiss_) Destroy();
    wxColourDialog dialog(parent, &data);
    // Cancelling the dialog never calls the callback.
    if (dialog.ShowModal() == wxID_OK && chosen) {
        chosen(ColorrefFromColour(dialog.GetColourData().GetColour()));
    }
}

void ShowColourPopup(wxWindow* parent, const wxRect& screenCell, COLORREF current,
                     COLORREF automatic, std::function<void(COLORREF)> chosen) {
    auto* popup = new omColourPopup(parent, current, automatic, std::move(chosen));
    popup->SetDestroyOnDismiss(true);
    // A zero size places the popup's top-left at the cell's bottom-left corner.
    popup->Position(screenCell.GetBottomLeft(), wxSize(0, 0));
    popup->Popup();
}
