/*
 * Checks the image encoders byte by byte or by round trip. EncodeBmp output is compared as hex
 * against hand-built headers and rows. EncodePng output is decoded again through DecodePng and
 * compared pixel by pixel. WritePng must leave an existing file whole when it refuses. The octree
 * quantizer is tested for exact palettes on few colours, a palette within the limit on many
 * colours, and refusal of empty input.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "platform/image/bmp_writer.h"
#include "platform/image/octree_quantizer.h"
#include "platform/image/png_writer.h"
#include "tests/platform/image/png_test_reader.h"

namespace {

using platform::IndexedImage;
using platform::RgbImage;

// Turns bytes into lowercase hex, high nibble first and two digits a byte, so a mismatch in the
// golden tests shows which byte differs.
std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// 3 x 2: red green blue / white black grey.
RgbImage SixColours() {
    RgbImage image(3, 2);
    image.Set(0, 0, 0xFF0000);
    image.Set(1, 0, 0x00FF00);
    image.Set(2, 0, 0x0000FF);
    image.Set(0, 1, 0xFFFFFF);
    image.Set(1, 1, 0x000000);
    image.Set(2, 1, 0x808080);
    return image;
}

TEST(BmpWriter, TwentyFourBitGoldenBytes) {
    RgbImage image = SixColours();
    image.dpi = 96;  // 3780 pixels per metre
    const std::string expected =
        // file header: "BM", size 14+40+24, reserved, offset 54
        "424d4e000000000000003600000028000000"
        // width 3, height 2, 1 plane, 24 bits, no compression, 24 bytes, 3780 x 3780 ppm
        "0300000002000000010018000000000018000000c40e0000c40e00000000000000000000"
        // bottom row first (white black grey), blue-green-red, padded to 12 bytes
        "ffffff000000808080000000"
        "0000ff00ff00ff0000000000";
    EXPECT_EQ(Hex(platform::EncodeBmp(image)), expected);
}

TEST(BmpWriter, PaletteDepthsPackRowsBottomUp) {
    IndexedImage image;
    image.width = 3;
    image.height = 2;
    image.palette = {0xFFFFFF, 0x4080FF};
    image.indices = {1, 0, 1, 0, 1, 1};
    image.bitsPerPixel = 1;
    const std::string oneBit = platform::EncodeBmp(image);
    // 54 header bytes, 2 palette entries, two rows of 4 bytes.
    ASSERT_EQ(oneBit.size(), 54u + 8 + 8);
    EXPECT_EQ(Hex(oneBit.substr(28, 2)), "0100");              // bits per pixel
    EXPECT_EQ(Hex(oneBit.substr(46, 4)), "02000000");          // colours used
    EXPECT_EQ(Hex(oneBit.substr(54, 8)), "ffffff00ff804000");  // blue, green, red, 0
    EXPECT_EQ(Hex(oneBit.substr(62)), "60000000a0000000");     // 011, then 101

    // The bottom row is indices 0, 1, 1 and the top row is 1, 0, 1. At 4 bits each index is a
    // nibble, so the rows become 01 10 and 10 10, each padded to 4 bytes.
    image.bitsPerPixel = 4;
    EXPECT_EQ(Hex(platform::EncodeBmp(image).substr(62)), "0110000010100000");
    // At 8 bits each index takes a whole byte: 00 01 01 plus one pad byte, then 01 00 01 plus one.
    image.bitsPerPixel = 8;
    EXPECT_EQ(Hex(platform::EncodeBmp(image).substr(62)), "0001010001000100");

    image.indices.pop_back();  // one index short: refused
    EXPECT_TRUE(platform::EncodeBmp(image).empty());
}

TEST(PngWriter, TwentyFourBitReadsBackWithTransparentKey) {
    RgbImage image = SixColours();
    image.dpi = 300;
    // The second argument names a colour to make transparent; only the white pixel at (0, 1)
    // carries it.
    const DecodedPng png = DecodePng(platform::EncodePng(image, 0xFFFFFFu));
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_RGB);
    // 300 dots per inch divided by 0.0254 metres per inch is about 11811.02, stored as a whole
    // number of pixels per metre.
    EXPECT_EQ(png.pixelsPerMetre, 11811u);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) EXPECT_EQ(png.At(x, y), image.At(x, y)) << x << "," << y;
    }
    EXPECT_TRUE(png.Clear(0, 1));  // the white pixel
    EXPECT_FALSE(png.Clear(1, 1));
}

TEST(PngWriter, PaletteImagesKeepDepthAndTransparentEntry) {
    for (int bits : {1, 4, 8}) {
        IndexedImage image;
        image.width = 5;
        image.height = 3;
        image.bitsPerPixel = bits;
        image.palette = {0x4080FF, 0xFFFFFF};
        image.transparentIndex = 1;
        // Every third pixel uses palette entry 0 and the rest use the transparent entry 1, so the
        // Clear check below expects transparency exactly where i % 3 != 0.
        for (int i = 0; i < 15; ++i) image.indices.push_back(i % 3 == 0 ? 0 : 1);
        const DecodedPng png = DecodePng(platform::EncodePng(image));
        ASSERT_TRUE(png.ok) << bits;
        EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_PALETTE);
        EXPECT_EQ(png.bitDepth, bits);
        EXPECT_EQ(png.paletteSize, 2);
        for (int i = 0; i < 15; ++i) {
            EXPECT_EQ(png.At(i % 5, i / 5), i % 3 == 0 ? 0x4080FFu : 0xFFFFFFu);
            EXPECT_EQ(png.Clear(i % 5, i / 5), i % 3 != 0);
        }
    }
}

TEST(PngWriter, WritesThroughTemporaryFileAndKeepsOldFileOnFailure) {
    const auto dir = std::filesystem::temp_directory_path() / "vexa_png_writer_test";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto path = dir / "chart.png";
    ASSERT_TRUE(platform::WritePng(path, SixColours()));
    const std::string first = ReadAll(path);
    EXPECT_TRUE(DecodePng(first).ok);

    // A default RgbImage has no pixels. The refused write must leave the earlier file's bytes and
    // no temporary file behind.
    EXPECT_FALSE(platform::WritePng(path, RgbImage{}));  // nothing to write
    EXPECT_EQ(ReadAll(path), first);
    // Only the file itself is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                            std::filesystem::directory_iterator()),
              1);
    std::filesystem::remove_all(dir);
}

TEST(OctreeQuantizer, FewColoursStayExact) {
    const RgbImage image = SixColours();
    IndexedImage out;
    ASSERT_TRUE(platform::QuantizeOctree(image, 256, 6, out));
    EXPECT_EQ(out.palette.size(), 6u);
    // Six colours need more than one bit but fit in four, so the test expects a depth of 4.
    EXPECT_EQ(out.bitsPerPixel, 4);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) EXPECT_EQ(out.At(x, y), image.At(x, y));
    }
    // Index 5 is pixel (2, 1), the grey one; a colour absent from the palette gives -1.
    EXPECT_EQ(platform::FindPaletteEntry(out, 0x808080), out.indices[5]);
    EXPECT_EQ(platform::FindPaletteEntry(out, 0x123456), -1);
}

TEST(OctreeQuantizer, ManyColoursReduceToAtMostTheLimit) {
    // A gradient of 64 x 64 x 16 distinct colours.
    RgbImage image(256, 256);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            image.Set(x, y, platform::MakeRgb(x, y, (x ^ y) & 0xF0));
        }
    }
    struct Case {
        int colours;
        int bits;
        int depth;
    };
    // Each case gives the colour limit, the value passed as the quantizer's third argument, and
    // the expected bits per pixel. A limit of 1 is still written at depth 1.
    for (const Case c : {Case{256, 6, 8}, Case{16, 6, 4}, Case{2, 8, 1}, Case{1, 3, 1}}) {
        IndexedImage out;
        ASSERT_TRUE(platform::QuantizeOctree(image, c.colours, c.bits, out));
        EXPECT_LE(out.palette.size(), static_cast<size_t>(c.colours));
        EXPECT_GE(out.palette.size(), 1u);
        EXPECT_EQ(out.bitsPerPixel, c.depth) << c.colours;
        std::set<uint8_t> used(out.indices.begin(), out.indices.end());
        EXPECT_LT(*used.rbegin(), out.palette.size());
        // Each pixel maps to a colour near its own (the coarsest case aside).
        if (c.colours == 256) {
            // A stride of 997 samples about 66 pixels spread over many rows and columns. Each
            // channel may differ by at most 48.
            for (int i = 0; i < 256 * 256; i += 997) {
                const uint32_t a = image.At(i % 256, i / 256);
                const uint32_t b = out.At(i % 256, i / 256);
                for (int shift : {16, 8, 0}) {
                    EXPECT_LE(std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)), 48);
                }
            }
        }
    }
}

TEST(OctreeQuantizer, RefusesEmptyImageAndZeroColours) {
    IndexedImage out;
    EXPECT_FALSE(platform::QuantizeOctree(RgbImage{}, 256, 6, out));
    EXPECT_FALSE(platform::QuantizeOctree(SixColours(), 0, 6, out));
}

}  // namespace
