#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// The program's string table: texts keyed by the numeric string ids that the
// program's resources use. Texts are UTF-8 and kept exactly as they are shown;
// command strings hold a description, "\n" and the command's short name.
struct omStringRow {
    uint32_t id;
    std::string_view text;
};

// The text of a string id, or an empty view when the table has no such id.
std::string_view LoadResString(uint32_t id);
// The short name of a command string (the text after its "\n"), as a
// title names the command; the whole text when it has no "\n".
std::string_view LoadResCommandName(uint32_t id);

// Every row in table order (tests check that ids are unique).
std::span<const omStringRow> AllResStrings();
