#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

// Address import files: per line an address and a name, each field either in
// double quotes or ended by a tab or a comma. Further fields are ignored.

// The file extensions the address pages import themselves ("txt", "csv", in
// any case); other files are settings files.
bool IsAddressImportFile(const std::filesystem::path& path);

// Most characters of a field kept; the rest of a longer field is skipped.
inline constexpr size_t kImportFieldMaxLength = 99;

// A name that a file gives an address (an import line's name, a name in an
// imported database file, a name typed by the user): UTF-8 when it is UTF-8,
// else read as Windows-1252; control characters and a leading U+FEFF (a
// byte-order mark carried into the text) removed; at most
// kImportFieldMaxLength characters, never cut inside one; white space
// trimmed. With `cutAtLimit` the bytes are a field cut at the byte limit of
// the import reader, and a UTF-8 sequence cut short at its end is dropped.
std::string ImportedAddressName(std::string_view bytes, bool cutAtLimit = false);

// One line of the file that carries both fields, trimmed; the name as
// ImportedAddressName makes it.
struct AddressImportLine {
    uint32_t lineNumber = 0;
    std::string address;
    std::string name;
};

// Reads the file line by line (CR, LF or CR LF end a line; a zero byte reads
// as a blank) and calls `line` for every line with two non-empty fields. A
// line is skipped when its first field is empty or not followed by a
// separator, or when its second field is empty. A UTF-8 byte-order mark is
// passed over; a UTF-16 file (by its byte-order mark, or without one by the
// zero byte of its first character) is read as UTF-16. Memory stays bounded
// whatever the length of a line. False when the file cannot be read, or is
// not the UTF-16 it looks like (nothing of it is read then).
bool ReadAddressImportFile(const std::filesystem::path& path,
                           const std::function<void(const AddressImportLine&)>& line);
