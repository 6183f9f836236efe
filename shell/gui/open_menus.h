#pragma once

// The menus GTK shows: context menus, menus dropped from a menu bar, their
// submenus and the menus of GTK's own controls. wx runs a context menu in a
// loop of its own (wxWindow::PopupMenu) that ends once the menu hides.

// Cancels one open menu as Escape cancels it, the newest first: its parent
// and child menus close with it, and a context menu's loop ends after the
// current event. False when no menu is open.
bool CancelOpenMenu();
