#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Images of the program, kept as PNG files in resources/images and built into
// the program, so that it needs no resource folder at run time.

// Decoded pixels: 3 bytes (red, green, blue) a pixel, rows top to bottom.
struct omRgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

// The PNG bytes of an image id; empty when the program has no such image.
std::span<const uint8_t> FindImageResource(uint32_t id);

// Decodes an image id; transparent parts become white. False when the id is
// unknown or its bytes do not decode.
bool LoadImageResource(uint32_t id, omRgbImage& out);
