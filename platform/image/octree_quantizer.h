#pragma once

#include "platform/image/image.h"

namespace platform {

// Reduces an image to a palette of at most `maxColours` colours (1 to 256) with
// an octree of `significantBits` levels (1 to 8; other values become 6): the
// colours are sorted into the tree by their first bits of red, green and blue,
// and the branches with the fewest pixels are merged into their averages, the
// deepest first, until no more leaves than colours remain. An image with no
// more colours than that, which differ within the significant bits, keeps its
// colours exactly. The palette depth follows PaletteBitsFor. False for an empty
// image or a colour count below 1.
bool QuantizeOctree(const RgbImage& image, int maxColours, int significantBits, IndexedImage& out);

// The index of the palette entry equal to a colour, or -1.
int FindPaletteEntry(const IndexedImage& image, RgbColour colour);

}  // namespace platform
