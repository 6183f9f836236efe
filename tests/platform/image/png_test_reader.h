/*
 * DecodePng checks the 8-byte signature, then drives libpng with a custom read callback over an
 * in-memory string. It records the header facts before any transform, then expands every pixel to
 * four bytes so rgb and alpha can be filled row by row. Any libpng error jumps back to a setjmp
 * point and yields a default DecodedPng whose ok is false, so callers check ok before At or Clear.
 */
#pragma once

// Reads PNG bytes back with libpng for the tests: every pixel as 0xRRGGBB and
// which pixels are transparent, plus the header facts the writers set.

#include <png.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct DecodedPng {
    bool ok = false;
    int width = 0;
    int height = 0;
    int colourType = -1;
    int bitDepth = 0;
    int paletteSize = 0;
    uint32_t pixelsPerMetre = 0;
    std::vector<uint32_t> rgb;
    std::vector<uint8_t> alpha;

    // Both accessors index row-major without bounds checks, so they are valid only on a
    // successfully decoded image.
    uint32_t At(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
    bool Clear(int x, int y) const { return alpha[static_cast<size_t>(y) * width + x] == 0; }
};

namespace png_test {

struct ReadCursor {
    const std::string* bytes;
    size_t at;
};

inline void ReadData(png_structp png, png_bytep data, png_size_t length) {
    auto* cursor = static_cast<ReadCursor*>(png_get_io_ptr(png));
    // A request past the end raises a libpng error, which jumps to the setjmp in DecodePng instead
    // of returning.
    if (cursor->at + length > cursor->bytes->size()) png_error(png, "short");
    std::memcpy(data, cursor->bytes->data() + cursor->at, length);
    cursor->at += length;
}

}  // namespace png_test

inline DecodedPng DecodePng(const std::string& bytes) {
    DecodedPng result;
    if (bytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8)) {
        return result;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_test::ReadCursor cursor{&bytes, 0};
    std::vector<png_byte> buffer;
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return DecodedPng{};
    }
    png_set_read_fn(png, &cursor, png_test::ReadData);
    png_read_info(png, info);
    result.width = static_cast<int>(png_get_image_width(png, info));
    result.height = static_cast<int>(png_get_image_height(png, info));
    result.colourType = png_get_color_type(png, info);
    result.bitDepth = png_get_bit_depth(png, info);
    png_colorp palette = nullptr;
    // An image without a PLTE chunk reports a palette size of 0.
    if (png_get_PLTE(png, info, &palette, &result.paletteSize) == 0) result.paletteSize = 0;
    png_uint_32 resX = 0, resY = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &resX, &resY, &unit)) result.pixelsPerMetre = resX;
    // Expansion turns palette and low-depth pixels into 8-bit RGB and any tRNS entry into alpha.
    // The filler adds opaque alpha where none exists, so each pixel is four bytes.
    png_set_expand(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    buffer.resize(rowBytes * result.height);
    rows.resize(result.height);
    for (int y = 0; y < result.height; ++y) rows[y] = buffer.data() + y * rowBytes;
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    for (int y = 0; y < result.height; ++y) {
        for (int x = 0; x < result.width; ++x) {
            const png_byte* p = rows[y] + x * 4;
            result.rgb.push_back((uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2]);
            result.alpha.push_back(p[3]);
        }
    }
    result.ok = true;
    return result;
}
