/*
 * Sets a combo box's minimum width to its widest item's text plus room for the button.
 */
#include "foundation/ui/gui/combo_box_width.h"

#include <wx/combobox.h>

#include <algorithm>

namespace {

// The drop-down button and the text's margins.
constexpr int kButtonAndMargins = 48;

}  // namespace

void FitComboBoxToItems(wxComboBox& box) {
    int widest = 0;
    for (unsigned i = 0; i < box.GetCount(); ++i) {
        widest = std::max(widest, box.GetTextExtent(box.GetString(i)).x);
    }
    // For example, a widest item of 100 pixels gives a minimum width of 148; the height is left at
    // its default.
    box.SetMinSize(wxSize(widest + kButtonAndMargins, -1));
    box.InvalidateBestSize();
}
