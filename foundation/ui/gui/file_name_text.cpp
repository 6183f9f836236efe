/*
 * Converts between file-name bytes and wxString through wx's file-name converter, and renders
 * bytes for display with invalid UTF-8 shown as octal escapes.
 */
#include "foundation/ui/gui/file_name_text.h"

#include <wx/strconv.h>

wxString FileNameToWx(const std::string& bytes) { return wxString(bytes.c_str(), *wxConvFileName); }

std::string FileNameBytes(const wxString& name) {
    const wxCharBuffer bytes = name.mb_str(*wxConvFileName);
    return std::string(bytes.data(), bytes.length());
}

wxString ShownText(const std::string& bytes) {
    return wxString(bytes.c_str(), wxMBConvUTF8(wxMBConvUTF8::MAP_INVALID_UTF8_TO_OCTAL));
}
