#pragma once

#include <string>
#include <string_view>

// The longest run of characters without a space that a message box shows on
// one line: about 700 pixels of its text, so that a box fits a 1280-pixel
// screen with room to spare.
inline constexpr size_t kMessageLineChars = 72;

// `text` (UTF-8) with every run of more than kMessageLineChars characters
// without a space (a long path) broken into lines, after the last "/" that
// keeps a line within the limit, or at the limit where there is none.
std::string BreakLongRuns(std::string_view text);
