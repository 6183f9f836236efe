#pragma once

#include <functional>

// Losing the X display (the server ends, a logout, a dropped remote
// connection) is found by Xlib in whatever call next uses the connection,
// and the toolkit's own handler of it exits the process on the spot. This
// puts the program's handler in its place: `onLost` runs on the thread whose
// call found the loss (the UI thread, inside that call), must call nothing
// that needs the display (no window, no toolkit call), and returns the
// status the process then exits with, without returning to the toolkit or
// running the exit handlers of the libraries (which would use the display).
// Set after the toolkit has opened its display; another call replaces
// `onLost`, and an empty one makes a loss end the process at once with
// status 1, as the toolkit's handler does.
void WatchDisplayLoss(std::function<int()> onLost);
