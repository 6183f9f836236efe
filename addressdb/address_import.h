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

// Longest field kept; the rest of a longer field is skipped.
inline constexpr size_t kImportFieldMaxLength = 99;

// One line of the file that carries both fields, trimmed. The name is UTF-8:
// a name that is not UTF-8 is read as Windows-1252.
struct AddressImportLine {
    uint32_t lineNumber = 0;
    std::string address;
    std::string name;
};

// Reads the file line by line (CR, LF or CR LF end a line; a zero byte reads
// as a blank) and calls `line` for every line with two non-empty fields. A
// line is skipped when its first field is empty or not followed by a
// separator, or when its second field is empty. Memory stays bounded whatever
// the length of a line. False when the file cannot be read.
bool ReadAddressImportFile(const std::filesystem::path& path,
                           const std::function<void(const AddressImportLine&)>& line);
