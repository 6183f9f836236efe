#pragma once

#include <wx/string.h>

#include <string>

// File names are the system's bytes, in any locale. A wxString holds one
// through the toolkit's file-name conversion, which keeps every byte
// sequence (bytes that are no UTF-8 included) and gives the same bytes back.
wxString FileNameToWx(const std::string& bytes);
std::string FileNameBytes(const wxString& name);

// Text that may hold a file name's bytes, as the user is shown it: bytes
// that are no UTF-8 appear as octal escapes (\351).
wxString ShownText(const std::string& bytes);
