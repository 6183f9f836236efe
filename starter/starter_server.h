#pragma once

#include <string>

// "temp": opens the captures of every adapter for the program named by the
// prefix and serves them over a socket in the caller's private folder until
// the program lets go. Returns the exit code.
int ServeCaptures(const std::string& folder, const std::string& prefix);

// "pair": the same over the socket `descriptor` that the program which
// started the starter handed to it (the program's peer of a socket pair), for
// the user `user`: a root run of the program starts it so before it becomes
// that user. The starter ends with the program.
int ServePairedCaptures(const std::string& descriptor, const std::string& user);
