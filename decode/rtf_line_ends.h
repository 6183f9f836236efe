#pragma once

#include <string_view>

// The line ends of a pane's body as the rich-text reader counts them: "\par"
// and "\line" control words and a backslash before a line break; an escaped
// backslash is text. The body is what rtfstream writes (no groups, no
// destinations). Runs several bytes at a time, because alignment counts both
// panes of every decoded packet.
int CountRtfLineEnds(std::string_view body);
