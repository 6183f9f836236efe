#pragma once

// Keys typed through the X server as a keyboard types them.

#include <initializer_list>
#include <string>
#include <vector>

class wxWindow;

// A chord of keys by their X names ("Control_L", "n", "Return"): pressed in
// order, then released in reverse order.
using KeyChord = std::vector<std::string>;

// Types the chords into the top-level window as one burst and returns
// before the program has read any of them; false when the display or the
// X test extension is missing. (The toolkit's simulator waits for each key
// to be handled, so it cannot type ahead.)
bool TypeAhead(wxWindow& topLevel, std::initializer_list<KeyChord> chords);
