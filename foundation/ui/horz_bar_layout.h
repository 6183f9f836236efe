#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "foundation/ui/ug_cell.h"
#include "foundation/ui/ui_rect.h"

class omHorzBarRange;

// What the bar cell types show, worked out apart from any drawing so that it
// can be checked exactly.

enum class omHorzBarKind {
    kValue32,    // the value and the suffix; 32-bit value or the cell's text
    kValue64,    // the same with the cell's 64-bit value
    kPercent32,  // the share of the range in percent
    kPercent64,
};

struct omBarContent {
    std::string text;
    double fraction = 0;  // filled share of the bar, 0 to 1
};

omBarContent ComputeBarContent(omHorzBarKind kind, const CUGCell& cell,
                               const omHorzBarRange& range);

// Where the bar goes in a cell and how much of it is filled.
struct omBarGeometry {
    int left = 0;
    int top = 0;
    int width = 0;
    int filledWidth = 0;
};

// The bar spans the cell less 2 pixels each side when the cell is wider than
// twice the cap width + 4; otherwise it starts at the cell's left edge and is
// exactly two caps wide. It is bitmapHeight high, centred vertically.
omBarGeometry ComputeBarGeometry(const omRect& cell, int capWidth, int bitmapHeight,
                                 double fraction);

// Which column of the bar picture draws column x of a bar barWidth wide: the
// left cap, the middle repeated, the right cap at the bar's right end.
int BarSourceColumn(int x, int barWidth, int capWidth, int bitmapWidth);

// Top-left corner of a text of the given size in a cell for an alignment
// (0 = centred both ways).
omPoint BarTextOrigin(const omRect& cell, int textWidth, int textHeight, int alignment);

// The tint of one picture: white becomes the background, every other channel
// p becomes p * (c + p) / 512 with c the tint's channel. Pixels are RGB.
std::vector<uint8_t> TintBarPixels(std::span<const uint8_t> rgb, COLORREF tint,
                                   COLORREF background);

// The flag marker of the shape cell type: from (left + 2, top + 2) to
// (left + 22 when the cell is wider than 23 pixels, else right - 2; bottom - 2).
omRect ShapeMarkerRect(const omRect& cell);
