#pragma once

#include <string>

// "temp": opens the captures of every adapter for the program named by the
// prefix and serves them over a socket in the caller's private folder until
// the program lets go. Returns the exit code.
int ServeCaptures(const std::string& folder, const std::string& prefix);
