#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// A colour as 0xRRGGBB.
using RgbColour = uint32_t;

inline constexpr uint8_t RedOf(RgbColour c) { return static_cast<uint8_t>(c >> 16); }
inline constexpr uint8_t GreenOf(RgbColour c) { return static_cast<uint8_t>(c >> 8); }
inline constexpr uint8_t BlueOf(RgbColour c) { return static_cast<uint8_t>(c); }
inline constexpr RgbColour MakeRgb(uint8_t r, uint8_t g, uint8_t b) {
    return (RgbColour{r} << 16) | (RgbColour{g} << 8) | b;
}

// A 24-bit image: rows top to bottom, three bytes (red, green, blue) a pixel,
// no padding. The resolution is in dots per inch, 0 when not set.
struct RgbImage {
    int width = 0;
    int height = 0;
    int dpi = 0;
    std::vector<uint8_t> pixels;

    RgbImage() = default;
    RgbImage(int w, int h, RgbColour fill = 0xFFFFFF);
    bool Valid() const {
        return width > 0 && height > 0 &&
               pixels.size() == static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
    }
    RgbColour At(int x, int y) const;
    void Set(int x, int y, RgbColour colour);
};

// A palette image: one palette index a pixel (rows top to bottom), written with
// 1, 4 or 8 bits a pixel. transparentIndex is -1 when no entry is transparent.
struct IndexedImage {
    int width = 0;
    int height = 0;
    int dpi = 0;
    int bitsPerPixel = 8;
    int transparentIndex = -1;
    std::vector<RgbColour> palette;
    std::vector<uint8_t> indices;

    bool Valid() const {
        return width > 0 && height > 0 && !palette.empty() && palette.size() <= 256 &&
               (bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8) &&
               palette.size() <= (size_t{1} << bitsPerPixel) &&
               indices.size() == static_cast<size_t>(width) * static_cast<size_t>(height);
    }
    RgbColour At(int x, int y) const {
        return palette[indices[static_cast<size_t>(y) * static_cast<size_t>(width) + x]];
    }
};

// The palette depth for a number of colours: 8 bits above 16 colours, 4 bits
// for 3 to 16, 1 bit for fewer than 3.
int PaletteBitsFor(size_t colours);

}  // namespace platform
