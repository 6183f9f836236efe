/*
 * An owner-drawn combo box whose instances all share one small font and one item height, both made
 * lazily and kept in function-local statics. The constructor sets the shared font and fills the
 * height cache through ItemHeight before wx asks OnMeasureItem, so measuring normally returns the
 * cached value. Whichever of the two runs first decides the height for every instance for the rest
 * of the process. Items and backgrounds are painted in the system button or highlight colours.
 */
#include "foundation/ui/gui/tiny_combo_box_ctrl.h"

#include <wx/dcclient.h>
#include <wx/dcscreen.h>
#include <wx/gdicmn.h>
#include <wx/settings.h>

namespace {

constexpr int kFontPoints = 7;
constexpr int kItemPadding = 2;

// The shared item height; 0 until first computed. Only the UI thread
// touches it.
int& CachedItemHeight() {
    static int height = 0;
    return height;
}

bool Selected(int flags) { return (flags & wxODCB_PAINTING_SELECTED) != 0; }

}  // namespace

omTinyComboBox::omTinyComboBox(wxWindow* parent, wxWindowID id, const wxArrayString& choices,
                               long style)
    : wxOwnerDrawnComboBox(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, choices,
                           style) {
    SetFont(SharedFont());
    // Called for its side effect: it fills the shared height cache from a screen DC before wx
    // measures any item.
    ItemHeight();
}

const wxFont& omTinyComboBox::SharedFont() {
    // The font list belongs to the toolkit and lives until it shuts down.
    static const wxFont* font = wxTheFontList->FindOrCreateFont(
        wxFontInfo(kFontPoints).Family(wxFONTFAMILY_SWISS).FaceName("Small Fonts"));
    return *font;
}

int omTinyComboBox::ItemHeight() {
    int& height = CachedItemHeight();
    // The first caller computes and stores the value; every later call, including those from
    // OnMeasureItem, reuses it.
    if (height == 0) {
        wxScreenDC dc;
        dc.SetFont(SharedFont());
        // For instance, a text height of 9 pixels gives an item height of 11.
        height = dc.GetTextExtent("Apl,").GetHeight() + kItemPadding;
    }
    return height;
}

wxCoord omTinyComboBox::OnMeasureItem(size_t) const {
    int& height = CachedItemHeight();
    // Only reached when nothing has filled the cache yet; it measures with this control's own
    // font, and the value it stores is then shared by every instance.
    if (height == 0) height = GetTextExtent("Apl").GetHeight() + kItemPadding;
    return height;
}

void omTinyComboBox::OnDrawBackground(wxDC& dc, const wxRect& rect, int, int flags) const {
    // Selected rows fill with the highlight colour, others with the button face; pen and brush
    // share the colour so the rectangle has no visible outline.
    const wxColour fill = wxSystemSettings::GetColour(Selected(flags) ? wxSYS_COLOUR_HIGHLIGHT
                                                                      : wxSYS_COLOUR_BTNFACE);
    dc.SetBrush(wxBrush(fill));
    dc.SetPen(wxPen(fill));
    dc.DrawRectangle(rect);
}

void omTinyComboBox::OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const {
    // With no item to draw, only the background remains.
    if (item == wxNOT_FOUND) return;
    dc.SetFont(SharedFont());
    dc.SetTextForeground(wxSystemSettings::GetColour(Selected(flags) ? wxSYS_COLOUR_HIGHLIGHTTEXT
                                                                     : wxSYS_COLOUR_BTNTEXT));
    const wxString text = GetString(static_cast<unsigned>(item));
    // Centres the text vertically: a 15-pixel row with 11-pixel text starts 2 pixels below the
    // top.
    const int y = rect.y + (rect.height - dc.GetTextExtent(text).GetHeight()) / 2;
    dc.DrawText(text, rect.x + kItemPadding, y);
}
