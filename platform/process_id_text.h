#pragma once

#include <string_view>

namespace platform {

// A process id written in decimal, as the program writes its own into a
// lock file or an answer: 1 to 10 digits, no sign, no leading zero. False
// for anything else.
bool ParseProcessId(std::string_view text, long* pid);

}  // namespace platform
