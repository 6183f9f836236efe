#pragma once

#include <string>
#include <string_view>

// Appends text that came from the traffic (a learned name, a row label) to an
// output line so that nothing in it can break the line or reach the terminal
// as a control sequence: a backslash is written as \\, control characters
// (below 0x20 and 0x7F) as \xNN.
void AppendEscaped(std::string& line, std::string_view text);
