#pragma once

#include <wx/string.h>

#include <string_view>

class wxFrame;
class wxMenu;
class wxUpdateUIEvent;

// Why a menu item is greyed, told where the user looks: a greyed item keeps
// its reason as its help text, and while its menu is open the frame's status
// bar shows the reasons of the menu's greyed items (GTK highlights no greyed
// item, so their help would never show on its own).

// Enables or greys the item the event updates; a greyed menu item takes
// `reason` as its help text, an enabled one none.
void EnableOrSayWhy(wxUpdateUIEvent& event, bool enable, std::string_view reason);

// The reasons of the menu's greyed items, each after the items it greys:
// "Save, Save As: Stop the capture first."; empty when none has one.
wxString GreyedItemReasons(wxMenu& menu);

// While one of the frame's menus is open, the status bar of the frame (of
// its MDI parent for a document window) shows the reasons of its greyed
// items; it shows what it showed before once the menu closes.
void ShowGreyedItemReasons(wxFrame& frame);
