#pragma once

class wxMenuBar;

// The menus a packet list's window adds to a document menu bar: Edit after
// File, Packet List before Window, and New Window at the top of Window.
void AddPacketListMenus(wxMenuBar& bar);
