#pragma once

#include <span>

class wxMenuBar;

// The menus a packet list's window adds to a document menu bar: Edit after
// File, Packet List before Window, and New Window at the top of Window.
void AddPacketListMenus(wxMenuBar& bar);

// The keys the commands of those menus start with, as the toolkit writes
// them; the program's shortcut keys hold them from then on.
struct PacketListKey {
    int command;
    const char* accelerator;
};
std::span<const PacketListKey> PacketListKeys();
