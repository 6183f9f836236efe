/*
 * Out-of-line members of the two image types, plus the choice of palette depth from a colour
 * count.
 */
#include "platform/image/image.h"

namespace platform {

RgbImage::RgbImage(int w, int h, RgbColour fill) : width(w), height(h) {
    // A non-positive side gives a 0 by 0 image with no pixels, which Valid reports as invalid.
    if (w <= 0 || h <= 0) {
        width = height = 0;
        return;
    }
    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    pixels.resize(count * 3);
    for (size_t i = 0; i < count; ++i) {
        pixels[i * 3] = RedOf(fill);
        pixels[i * 3 + 1] = GreenOf(fill);
        pixels[i * 3 + 2] = BlueOf(fill);
    }
}

RgbColour RgbImage::At(int x, int y) const {
    // The red byte of pixel (x, y): row y times width plus x, three bytes each. x and y are not
    // checked and must lie inside the image.
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + x) * 3;
    return MakeRgb(pixels[at], pixels[at + 1], pixels[at + 2]);
}

void RgbImage::Set(int x, int y, RgbColour colour) {
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + x) * 3;
    pixels[at] = RedOf(colour);
    pixels[at + 1] = GreenOf(colour);
    pixels[at + 2] = BlueOf(colour);
}

int PaletteBitsFor(size_t colours) {
    // For example, 17 colours give 8 bits, 16 give 4, and 2 give 1.
    if (colours > 16) return 8;
    if (colours >= 3) return 4;
    return 1;
}

}  // namespace platform
