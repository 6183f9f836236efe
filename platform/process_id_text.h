#pragma once

#include <string_view>

namespace platform {

// An id written in decimal, as the system and the program write process and
// user ids (into a lock file, an answer, a folder name, an environment
// variable): 1 to 10 digits, no sign, no leading zero but in "0" itself, at
// most 2^32 - 1. False for anything else.
bool ParseDecimalId(std::string_view text, unsigned long* id);

// A process id so written: above 0 and within a process id's range.
bool ParseProcessId(std::string_view text, long* pid);

}  // namespace platform
