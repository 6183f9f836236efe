#pragma once

#include <functional>
#include <string>

// The display this program's windows are on, as its start named it
// (DISPLAY, else WAYLAND_DISPLAY); empty when none is named.
std::string DisplayName();

// Runs `initialize`, the toolkit's start on its display, with the toolkit's
// log messages kept from the user's screen: a start that cannot open the
// display would otherwise show its message in a window, which needs the
// display it could not open. Returns why the display could not be opened
// (naming it, with the toolkit's reason), empty when the start succeeded;
// messages of a start that succeeded go to standard error.
std::string StartOnDisplay(const std::function<bool()>& initialize);
