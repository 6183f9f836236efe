/*
 * Turns RgbImage and IndexedImage into Windows bitmap bytes in memory, and writes those bytes out
 * through WriteFileAtomically. Each encoder first calls PutHeaders, which sizes the output with
 * RowBytes and writes both headers in little-endian order through Put16 and Put32. The indexed
 * encoder then appends the palette. Both encoders append the rows bottom row first, padded by the
 * same RowBytes so the header sizes match them. An invalid image yields an empty string, which
 * both writers treat as failure.
 */
#include "platform/image/bmp_writer.h"

#include <cmath>
#include <cstdint>

#include "platform/atomic_file.h"

namespace platform {
namespace {

void Put16(std::string& out, uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void Put32(std::string& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Rounds a row's bits up to whole 32-bit words and returns bytes: width 5 at 24 bits is 120 bits,
// (120 + 31) / 32 = 4 words, so 16 bytes for 15 bytes of pixels.
size_t RowBytes(int width, int bits) {
    const size_t bitsPerRow = static_cast<size_t>(width) * static_cast<size_t>(bits);
    return (bitsPerRow + 31) / 32 * 4;
}

// Both headers; the pixel data follows the palette.
void PutHeaders(std::string& out, int width, int height, int bits, size_t paletteEntries, int dpi) {
    const size_t pixelBytes = RowBytes(width, bits) * static_cast<size_t>(height);
    // Pixel data starts after the 14-byte file header, the 40-byte info header and 4 bytes per
    // palette entry: a 16-entry palette gives 54 + 64 = 118.
    const uint32_t offset = 14 + 40 + static_cast<uint32_t>(paletteEntries) * 4;
    out.reserve(offset + pixelBytes);
    out += "BM";
    Put32(out, static_cast<uint32_t>(offset + pixelBytes));
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(width));
    // A positive height marks the rows as stored bottom to top, which is the order both encoders
    // append them in.
    Put32(out, static_cast<uint32_t>(height));
    Put16(out, 1);
    Put16(out, static_cast<uint32_t>(bits));
    Put32(out, 0);  // uncompressed
    Put32(out, static_cast<uint32_t>(pixelBytes));
    const auto ppm = static_cast<uint32_t>(DpiToPixelsPerMetre(dpi));
    Put32(out, ppm);
    Put32(out, ppm);
    Put32(out, static_cast<uint32_t>(paletteEntries));
    Put32(out, 0);
}

}  // namespace

int32_t DpiToPixelsPerMetre(int dpi) {
    if (dpi <= 0) return 0;
    // One inch is 0.0254 metres: 300 dpi gives 300 / 0.0254 = 11811.02, rounded to 11811.
    return static_cast<int32_t>(std::lround(dpi / 0.0254));
}

std::string EncodeBmp(const RgbImage& image) {
    std::string out;
    if (!image.Valid()) return out;
    PutHeaders(out, image.width, image.height, 24, 0, image.dpi);
    const size_t rowBytes = RowBytes(image.width, 24);
    // Source rows run top to bottom, so they are read from the last one up; each pixel's red,
    // green, blue bytes are written as blue, green, red.
    for (int y = image.height - 1; y >= 0; --y) {
        const uint8_t* p = image.pixels.data() + static_cast<size_t>(y) * image.width * 3;
        for (int x = 0; x < image.width; ++x, p += 3) {
            out.push_back(static_cast<char>(p[2]));
            out.push_back(static_cast<char>(p[1]));
            out.push_back(static_cast<char>(p[0]));
        }
        // Pads the row with zeros to rowBytes: a 5-pixel row of 15 bytes gets 1 zero byte.
        out.append(rowBytes - static_cast<size_t>(image.width) * 3, '\0');
    }
    return out;
}

std::string EncodeBmp(const IndexedImage& image) {
    std::string out;
    if (!image.Valid()) return out;
    const int bits = image.bitsPerPixel;
    // The palette size sets the header's colour count and the pixel offset, so the loop below must
    // write exactly that many 4-byte entries.
    PutHeaders(out, image.width, image.height, bits, image.palette.size(), image.dpi);
    for (RgbColour c : image.palette) {
        out.push_back(static_cast<char>(BlueOf(c)));
        out.push_back(static_cast<char>(GreenOf(c)));
        out.push_back(static_cast<char>(RedOf(c)));
        out.push_back('\0');
    }
    const size_t rowBytes = RowBytes(image.width, bits);
    std::string row;
    for (int y = image.height - 1; y >= 0; --y) {
        // Each row restarts zeroed because pixels are ORed into it.
        row.assign(rowBytes, '\0');
        const uint8_t* p = image.indices.data() + static_cast<size_t>(y) * image.width;
        for (int x = 0; x < image.width; ++x) {
            const size_t bit = static_cast<size_t>(x) * bits;
            // Pixels fill each byte from its high bits: at 4 bits, x = 0 gets shift 4 and x = 1
            // gets shift 0; at 1 bit, x = 9 lands in byte 1 with shift 8 - 1 - 1 = 6.
            const int shift = 8 - bits - static_cast<int>(bit % 8);
            // The index is masked to `bits` so a larger value cannot spill into a neighbour's
            // bits; at 8 bits the mask is 0xFF and the shift 0.
            row[bit / 8] = static_cast<char>(static_cast<uint8_t>(row[bit / 8]) |
                                             ((p[x] & ((1 << bits) - 1)) << shift));
        }
        out += row;
    }
    return out;
}

bool WriteBmp(const std::filesystem::path& path, const RgbImage& image) {
    const std::string bytes = EncodeBmp(image);
    // Empty bytes mean an invalid image, so nothing is written.
    return !bytes.empty() && WriteFileAtomically(path, bytes);
}

bool WriteBmp(const std::filesystem::path& path, const IndexedImage& image) {
    const std::string bytes = EncodeBmp(image);
    return !bytes.empty() && WriteFileAtomically(path, bytes);
}

}  // namespace platform
