#pragma once

#include <wx/string.h>

class wxWindow;

// The file or folder a GTK file chooser holds (its selection, or in a save
// chooser its folder and the name typed), as the system's bytes: wx reads it
// as UTF-8 and loses a name that is no UTF-8. `wxPath`, wx's reading, when
// GTK gives none.
wxString GtkChooserPath(const wxWindow& chooser, const wxString& wxPath);
