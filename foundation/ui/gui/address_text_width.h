#pragma once

class wxFont;
class wxWindow;

// Default widths of grid columns and headings that show addresses, for a
// font: addresses as they are usually named show whole. A column of single
// addresses fits a MAC address with a long vendor name and an IPv6 address;
// a heading of pairs fits two IPv4 addresses around " <-> " and a short
// protocol name after them. The cell's margins are included. `window` is one
// the font is measured on.
int AddressColumnWidth(wxWindow& window, const wxFont& font);
int AddressPairWidth(wxWindow& window, const wxFont& font);
// The text width of the widest IPv6 address the font draws, without margins.
int Ipv6TextWidth(wxWindow& window, const wxFont& font);
