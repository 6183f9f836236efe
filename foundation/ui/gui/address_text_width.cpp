#include "foundation/ui/gui/address_text_width.h"

#include <wx/dcclient.h>
#include <wx/font.h>
#include <wx/window.h>

#include <algorithm>
#include <initializer_list>

namespace {

// Room beside the text: the cell renderer's margins and a grid line.
constexpr int kCellMargins = 8;

int WidestText(wxDC& dc, std::initializer_list<wxString> texts) {
    int widest = 0;
    for (const wxString& text : texts) widest = std::max(widest, dc.GetTextExtent(text).x);
    return widest + kCellMargins;
}

// The widest IPv6 address the font draws: eight groups of its widest hex digit.
wxString WidestIpv6(wxDC& dc) {
    wxChar widest = '0';
    for (const wxChar digit : wxString("0123456789ABCDEF")) {
        if (dc.GetTextExtent(digit).x > dc.GetTextExtent(widest).x) widest = digit;
    }
    wxString address(widest, 4);
    for (int group = 1; group < 8; ++group) address += ':' + wxString(widest, 4);
    return address;
}

}  // namespace

int AddressColumnWidth(wxWindow& window, const wxFont& font) {
    wxClientDC dc(&window);
    dc.SetFont(font.IsOk() ? font : window.GetFont());
    // Vendor names of 32 characters, in mixed and in upper case, with the
    // address part of a group address.
    return WidestText(dc, {"Function ATI (Huizhou) Telecommu MC-010345",
                           "HUAWEI TECHNOLOGIES CO.,LTD MC-CC1800", WidestIpv6(dc)});
}

int AddressPairWidth(wxWindow& window, const wxFont& font) {
    wxClientDC dc(&window);
    dc.SetFont(font.IsOk() ? font : window.GetFont());
    return WidestText(dc, {"255.255.255.255 <-> 255.255.255.255 - OSPFIGP"});
}

int Ipv6TextWidth(wxWindow& window, const wxFont& font) {
    wxClientDC dc(&window);
    dc.SetFont(font.IsOk() ? font : window.GetFont());
    return dc.GetTextExtent(WidestIpv6(dc)).x;
}
