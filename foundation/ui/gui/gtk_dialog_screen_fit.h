#pragma once

class wxDialog;

// Dialogs that GTK lays out itself (file and folder choosers) pick their
// size from their content's default or from the size GTK saved when one was
// last closed, whatever the screen: on a small screen their top or their
// buttons end up off it. From now on, each time `dialog` is shown it is made
// no larger than nine tenths of the work area of its parent's screen (room
// for a window manager's frame) and moved inside that area. Sizes wx sets
// are ignored by these dialogs, so this works on the GTK window once GTK has
// sized it.
void KeepGtkDialogOnScreen(wxDialog& dialog);
