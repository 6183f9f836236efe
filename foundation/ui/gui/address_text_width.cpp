#include "foundation/ui/gui/address_text_width.h"

#include <wx/dcclient.h>
#include <wx/font.h>
#include <wx/window.h>

#include <algorithm>
#include <initializer_list>

namespace {

// Room beside the text: the cell renderer's margins and a grid line.
constexpr int kCellMargins = 8;

int WidestText(wxWindow& window, const wxFont& font, std::initializer_list<const char*> texts) {
    wxClientDC dc(&window);
    dc.SetFont(font.IsOk() ? font : window.GetFont());
    int widest = 0;
    for (const char* text : texts) widest = std::max(widest, dc.GetTextExtent(text).x);
    return widest + kCellMargins;
}

}  // namespace

int AddressColumnWidth(wxWindow& window, const wxFont& font) {
    return WidestText(window, font,
                      {"Samsung Electronics Co.,Ltd-CC1800",
                       "2001:db8:1234:5678:9abc:def0:1234:5678"});
}

int AddressPairWidth(wxWindow& window, const wxFont& font) {
    return WidestText(window, font, {"255.255.255.255 <-> 255.255.255.255 - OSPFIGP"});
}
