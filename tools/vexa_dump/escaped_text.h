#pragma once

#include <string>
#include <string_view>

// Appends text that came from the traffic (a learned name, a row label) to an
// output line so that nothing in it can break the line or reach the terminal
// as a control sequence: a backslash is written as \\, control characters as
// \xNN: those of C0 (below 0x20), DEL (0x7F) and those of C1 (U+0080 to
// U+009F, the UTF-8 pairs C2 80 to C2 9F), which terminals obey as well
// (U+009B starts a command sequence, U+009D an operating-system command).
void AppendEscaped(std::string& line, std::string_view text);

// Appends text with each control character of those three kinds shown as
// '.', for outputs that show text as it reads rather than as it is stored.
void AppendShown(std::string& line, std::string_view text);

// Shows each C1 control character of the text as '.', in place: the plain
// text of a detail dump, whose other control characters the dump has shown
// so already, while its tabs and line ends are its layout.
void ShowC1Controls(std::string& text);
