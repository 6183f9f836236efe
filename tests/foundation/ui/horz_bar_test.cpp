/*
 * Tests the computations behind the horizontal bar cell. ComputeBarContent turns a cell value and
 * an omHorzBarRange into label text and a fill fraction. omHorzBarRange orders its bounds and
 * shares a reference-counted omHorzBarBitmap. TintBarPixels recolours the bar picture. The
 * geometry helpers place the bar in a cell, map bar columns to picture columns so the caps stay at
 * both ends, and place the label. Most tests are tables of cases checked in a loop.
 */
#include <gtest/gtest.h>

#include "foundation/ui/horz_bar_layout.h"
#include "foundation/ui/horz_bar_range.h"
#include "resources/image_resources.h"
#include "resources/resource_ids.h"

namespace {

CUGCell U32(uint32_t v) {
    CUGCell c;
    c.SetUInt32(v);
    return c;
}

CUGCell U64(uint64_t v) {
    CUGCell c;
    c.SetUInt64(v);
    return c;
}

CUGCell Text(const char* t) {
    CUGCell c;
    c.SetText(t);
    return c;
}

TEST(HorzBarContent, TextsAndFractions) {
    // The constructor takes the maximum, then the minimum, then the suffix.
    const omHorzBarRange percent(100, 0, "%");
    const omHorzBarRange plain(100, 0, " pkts");
    omHorzBarRange offset;
    // Range 200..300: 250 gives (250 - 200) / 100 = 0.5, and 257 shows as 57%.
    offset.SetRange(300, 200, "");
    omHorzBarRange wide;
    // SetRange64 takes the minimum first; 1 << 39 is half of 1 << 40, giving 0.5.
    wide.SetRange64(0, 1ll << 40, " B");
    struct Case {
        omHorzBarKind kind;
        CUGCell cell;
        const omHorzBarRange* range;
        const char* text;
        double fraction;
    } cases[] = {
        {omHorzBarKind::kValue32, U32(50), &plain, "50 pkts", 0.5},
        {omHorzBarKind::kValue32, U32(150), &plain, "150 pkts", 1.0},  // text unclamped
        {omHorzBarKind::kValue32, Text("25"), &plain, "25 pkts", 0.25},
        {omHorzBarKind::kValue32, Text("junk"), &plain, "0 pkts", 0.0},
        {omHorzBarKind::kValue32, U32(0xFFFFFFFF), &plain, "-1 pkts", 0.0},  // signed long
        {omHorzBarKind::kValue32, U32(250), &offset, "250", 0.5},
        {omHorzBarKind::kPercent32, U32(29), &percent, "29%", 0.29},
        {omHorzBarKind::kPercent32, U32(150), &percent, "150%", 1.0},
        {omHorzBarKind::kPercent32, U32(static_cast<uint32_t>(-5)), &percent, "-5%", 0.0},
        {omHorzBarKind::kPercent32, U32(100), &percent, "100%", 1.0},
        {omHorzBarKind::kPercent32, U32(257), &offset, "57%", 0.57},
        {omHorzBarKind::kValue64, U64(1ull << 39), &wide, "549755813888 B", 0.5},
        {omHorzBarKind::kPercent64, U64((1ull << 40) * 29 / 100 + 1), &wide, "29%", 0.29},
        {omHorzBarKind::kPercent64, U64(~0ull), &wide, "0%", 0.0},  // -1 as a signed value
    };
    // Value kinds print the raw value with the suffix, while percent kinds print the position
    // within the range. In both, only the fraction is clamped to 0..1: 150 prints "150 pkts" yet
    // fills 1.0, and 0xFFFFFFFF read as signed -1 fills 0.
    for (const Case& c : cases) {
        const omBarContent got = ComputeBarContent(c.kind, c.cell, *c.range);
        EXPECT_EQ(got.text, c.text);
        EXPECT_NEAR(got.fraction, c.fraction, 1e-9) << c.text;
    }
}

// Every whole percent of a 0..100 range must print as itself, in both the 32-bit and 64-bit kinds.
TEST(HorzBarContent, PercentsOfZeroToHundredAreExact) {
    const omHorzBarRange percent(100, 0, "%");
    for (uint32_t v = 0; v <= 100; ++v) {
        EXPECT_EQ(ComputeBarContent(omHorzBarKind::kPercent32, U32(v), percent).text,
                  std::to_string(v) + "%");
        EXPECT_EQ(ComputeBarContent(omHorzBarKind::kPercent64, U64(v), percent).text,
                  std::to_string(v) + "%");
    }
}

TEST(HorzBarContent, ExtremeRangesDoNotOverflow) {
    omHorzBarRange full;
    full.SetRange64(INT64_MIN, INT64_MAX, "");
    // INT64_MAX - INT64_MIN does not fit in int64, yet 0 must still come out as the middle: 50%.
    const omBarContent got = ComputeBarContent(omHorzBarKind::kPercent64, U64(0), full);
    EXPECT_EQ(got.text, "50%");
    EXPECT_NEAR(got.fraction, 0.5, 1e-9);
    // A range made equal by its constructor draws nothing instead of dividing by 0.
    const omHorzBarRange empty(7, 7, "");
    EXPECT_EQ(ComputeBarContent(omHorzBarKind::kPercent32, U32(7), empty).text, "0%");
}

TEST(HorzBarRange, RangeRules) {
    struct Case {
        int32_t max;
        int32_t min;
        int64_t wantMin;
        int64_t wantMax;
    } cases[] = {{5, 5, 0, 100}, {10, 20, 10, 20}, {20, 10, 10, 20}, {-1, -9, -9, -1}};
    // SetRange takes the maximum first and SetRange64 the minimum first. Both swap reversed
    // bounds, turn equal bounds into 0..100, and a null suffix becomes "". Example: SetRange(10,
    // 20) gives minimum 10 and maximum 20.
    for (const Case& c : cases) {
        omHorzBarRange r;
        r.SetRange(c.max, c.min, "x");
        EXPECT_EQ(r.Minimum(), c.wantMin);
        EXPECT_EQ(r.Maximum(), c.wantMax);
        EXPECT_EQ(r.Suffix(), "x");
        omHorzBarRange r64;
        r64.SetRange64(c.min, c.max, nullptr);
        EXPECT_EQ(r64.Minimum(), c.wantMin);
        EXPECT_EQ(r64.Maximum(), c.wantMax);
        EXPECT_EQ(r64.Suffix(), "");
    }
}

TEST(HorzBarRange, BitmapIsSharedAndKeptWhenLoadingFails) {
    omHorzBarRange range(100, 0, "%");
    EXPECT_EQ(range.Bitmap(), nullptr);
    // The last argument becomes the cap width. The resource's picture is 64 pixels wide.
    ASSERT_TRUE(range.SetBitmap(res::kBitmapHorzBar, 0xFF8C8C, 0xFFFFFF, 12));
    const omHorzBarBitmap* first = range.Bitmap();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->CapWidth(), 12);
    EXPECT_EQ(first->Width(), 64);

    // An unknown resource id fails and leaves the earlier bitmap in place.
    EXPECT_FALSE(range.SetBitmap(4242, 0x00FF00, 0xFFFFFF, 12));
    EXPECT_EQ(range.Bitmap(), first);

    {
        // Copying and assigning share the same bitmap, each adding a reference. Leaving the scope
        // drops the count back to 1.
        omHorzBarRange copy(range);
        EXPECT_EQ(copy.Bitmap(), first);
        EXPECT_EQ(first->RefCount(), 2);
        omHorzBarRange assigned;
        assigned = copy;
        EXPECT_EQ(first->RefCount(), 3);
    }
    EXPECT_EQ(first->RefCount(), 1);
    range.ReleaseBitmap();
    EXPECT_EQ(range.Bitmap(), nullptr);
}

TEST(HorzBarBitmap, TintTurnsWhiteIntoBackgroundAndShadesTheRest) {
    const uint8_t pixels[] = {0xFF, 0xFF, 0xFF, 0x80, 0x40, 0x00, 0xFF, 0xFF, 0xFE};
    // Tint 0x00BBGGRR: red 0x10, green 0x20, blue 0x30; background red 1, green 2, blue 3.
    const std::vector<uint8_t> out = TintBarPixels(pixels, 0x302010, 0x030201);
    // A pure white pixel becomes the background (1, 2, 3). Any other channel c becomes c * (tint +
    // c) / 512. Example: 0x80 * (0x10 + 0x80) / 512 = 128 * 144 / 512 = 36. The last pixel has
    // 0xFE in blue, so it counts as not white and is shaded.
    const std::vector<uint8_t> want = {1,
                                       2,
                                       3,
                                       0x80 * (0x10 + 0x80) / 512,
                                       0x40 * (0x20 + 0x40) / 512,
                                       0,
                                       0xFF * (0x10 + 0xFF) / 512,
                                       0xFF * (0x20 + 0xFF) / 512,
                                       0xFE * (0x30 + 0xFE) / 512};
    EXPECT_EQ(out, want);

    omRgbImage source{3, 1, std::vector<uint8_t>(std::begin(pixels), std::end(pixels))};
    omHorzBarBitmap* bitmap = omHorzBarBitmap::CreateFromImage(source, 0x302010, 0x030201, 1);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->FilledPixels(), want);
    // The white pixel turns into the background in the empty picture as well.
    EXPECT_EQ(bitmap->EmptyPixels()[0], 1);  // white becomes the background in both
    // Release drops the reference CreateFromImage handed out.
    bitmap->Release();

    omRgbImage broken{3, 2, std::vector<uint8_t>(9)};
    // A 3x2 image needs 18 bytes but is given only 9, so no bitmap is made.
    EXPECT_EQ(omHorzBarBitmap::CreateFromImage(broken, 0, 0, 1), nullptr);
}

TEST(HorzBarGeometry, BarPlacement) {
    struct Case {
        omRect cell;
        int cap;
        double fraction;
        omBarGeometry want;
    } cases[] = {
        {{0, 0, 108, 20}, 12, 0.5, {2, 4, 104, 52}},
        {{0, 0, 108, 20}, 12, 1.0, {2, 4, 104, 104}},
        {{0, 0, 108, 20}, 12, 0.0, {2, 4, 104, 0}},
        {{10, 30, 30, 50}, 12, 0.5, {10, 34, 24, 12}},  // narrow: from the left edge, 2 caps
        {{0, 0, 28, 12}, 12, 1.0, {0, 0, 24, 24}},      // exactly 2 caps + 4: still narrow
        {{0, 0, 29, 12}, 12, 0.3, {2, 0, 25, 7}},
    };
    for (const Case& c : cases) {
        // omRect is left, top, right, bottom. A wide cell gets a 2-pixel margin on each side and
        // the bar is centred vertically: 108x20 gives left 2, width 104, top (20 - 12) / 2 = 4.
        // Cells up to two caps plus 4 wide start at the left edge with a bar of two caps (24). The
        // filled width is the fraction of the width rounded down: 0.3 * 25 = 7.5 gives 7.
        const omBarGeometry g = ComputeBarGeometry(c.cell, c.cap, 12, c.fraction);
        EXPECT_EQ(g.left, c.want.left);
        EXPECT_EQ(g.top, c.want.top);
        EXPECT_EQ(g.width, c.want.width);
        EXPECT_EQ(g.filledWidth, c.want.filledWidth);
    }
}

TEST(HorzBarGeometry, CapsStayAtBothEnds) {
    // Picture 64 wide with caps of 12: the middle is columns 12..51.
    struct Case {
        int x;
        int barWidth;
        int column;
    } cases[] = {{0, 104, 0},   {11, 104, 11}, {12, 104, 12}, {51, 104, 51},
                 {52, 104, 12}, {91, 104, 51}, {92, 104, 52}, {103, 104, 63},
                 {0, 24, 0},    {11, 24, 11},  {12, 24, 52},  {23, 24, 63}};
    // The first 12 columns come straight from the left cap, and the last 12 of the bar map onto
    // picture columns 52..63. Columns between them repeat the picture's middle 12..51: x = 52
    // gives (52 - 12) % 40 + 12 = 12. In a 24-wide bar, column 12 is already the right cap's 52.
    for (const Case& c : cases) {
        EXPECT_EQ(BarSourceColumn(c.x, c.barWidth, 12, 64), c.column)
            << "x " << c.x << " bar " << c.barWidth;
    }
}

TEST(HorzBarGeometry, TextOrigins) {
    const omRect cell{10, 20, 110, 40};  // 100 x 20, text 30 x 10
    struct Case {
        int align;
        omPoint want;
    } cases[] = {
        {0, {45, 25}},
        {kUgAlignRight, {77, 25}},
        {kUgAlignLeft | kUgAlignTop, {13, 21}},
        {kUgAlignCenter | kUgAlignBottom, {45, 29}},
        {kUgAlignRight | kUgAlignVCenter, {77, 25}},
    };
    // Centred text sits at 10 + (100 - 30) / 2 = 45 and 20 + (20 - 10) / 2 = 25. Right and left
    // alignment keep 3 pixels from the edge (77, 13). Top and bottom keep 1 pixel (21, 29).
    for (const Case& c : cases) EXPECT_EQ(BarTextOrigin(cell, 30, 10, c.align), c.want) << c.align;
}

TEST(ShapeCell, MarkerRect) {
    // The marker is inset 2 from the left, top and bottom, and is 20 wide or the cell width minus
    // 4 if smaller: 23 wide gives 7..26.
    EXPECT_EQ(ShapeMarkerRect({0, 0, 100, 18}), (omRect{2, 2, 22, 16}));
    EXPECT_EQ(ShapeMarkerRect({5, 0, 29, 18}), (omRect{7, 2, 27, 16}));  // 24 wide
    EXPECT_EQ(ShapeMarkerRect({5, 0, 28, 18}), (omRect{7, 2, 26, 16}));  // 23 wide
}

}  // namespace
