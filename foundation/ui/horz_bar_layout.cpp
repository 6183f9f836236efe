#include "foundation/ui/horz_bar_layout.h"

#include <algorithm>
#include <cstdlib>

#include "foundation/ui/horz_bar_range.h"

namespace {

using Wide = __int128;

// Share of value in minimum..maximum; an empty range counts as nothing filled.
double Fraction(int64_t value, int64_t minimum, int64_t maximum) {
    if (maximum <= minimum) return 0;
    const Wide span = Wide(maximum) - minimum;
    const Wide part = Wide(value) - minimum;
    return std::clamp(static_cast<double>(part) / static_cast<double>(span), 0.0, 1.0);
}

// Percent in integers, truncated towards zero, so 29 of 0..100 is exactly 29.
int64_t Percent(int64_t value, int64_t minimum, int64_t maximum) {
    if (maximum <= minimum) return 0;
    const Wide percent = (Wide(value) - minimum) * 100 / (Wide(maximum) - minimum);
    return static_cast<int64_t>(percent);
}

// A value text read as a 32-bit long, out-of-range numbers held at the limits.
int32_t TextAsLong(const CUGCell& cell) {
    const char* text = cell.GetText();
    if (!text) return 0;
    const long long v = std::strtoll(text, nullptr, 10);
    return static_cast<int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

omBarContent ComputeBarContent(omHorzBarKind kind, const CUGCell& cell,
                               const omHorzBarRange& range) {
    omBarContent out;
    const bool wide = kind == omHorzBarKind::kValue64 || kind == omHorzBarKind::kPercent64;
    const int64_t minimum = wide ? range.Minimum() : static_cast<int32_t>(range.Minimum());
    const int64_t maximum = wide ? range.Maximum() : static_cast<int32_t>(range.Maximum());
    int64_t value = 0;
    switch (kind) {
        case omHorzBarKind::kValue32:
            value = cell.GetDataType() == CUGCell::kTypeUInt32
                        ? static_cast<int32_t>(cell.GetUInt32())
                        : TextAsLong(cell);
            break;
        case omHorzBarKind::kPercent32:
            value = static_cast<int32_t>(cell.GetUInt32());
            break;
        case omHorzBarKind::kValue64:
        case omHorzBarKind::kPercent64:
            value = static_cast<int64_t>(cell.GetUInt64());
            break;
    }
    if (kind == omHorzBarKind::kValue32 || kind == omHorzBarKind::kValue64) {
        out.text = std::to_string(value) + range.Suffix();
    } else {
        out.text = std::to_string(Percent(value, minimum, maximum)) + "%";
    }
    out.fraction = Fraction(value, minimum, maximum);
    return out;
}

omBarGeometry ComputeBarGeometry(const omRect& cell, int capWidth, int bitmapHeight,
                                 double fraction) {
    omBarGeometry g;
    if (cell.Width() > 2 * capWidth + 4) {
        g.left = cell.left + 2;
        g.width = cell.Width() - 4;
    } else {
        g.left = cell.left;
        g.width = 2 * capWidth;
    }
    g.top = cell.top + (cell.Height() - bitmapHeight) / 2;
    g.filledWidth = static_cast<int>(g.width * std::clamp(fraction, 0.0, 1.0));
    return g;
}

int BarSourceColumn(int x, int barWidth, int capWidth, int bitmapWidth) {
    if (x < capWidth) return std::min(x, bitmapWidth - 1);
    const int fromRight = barWidth - x;  // 1 for the bar's last column
    if (fromRight <= capWidth) return std::max(bitmapWidth - fromRight, 0);
    const int middle = bitmapWidth - 2 * capWidth;
    if (middle <= 0) return std::clamp(capWidth, 0, bitmapWidth - 1);
    return capWidth + (x - capWidth) % middle;
}

omPoint BarTextOrigin(const omRect& cell, int textWidth, int textHeight, int alignment) {
    omPoint p;
    if (alignment & kUgAlignRight) {
        p.x = cell.right - 3 - textWidth;
    } else if (alignment & kUgAlignLeft) {
        p.x = cell.left + 3;
    } else {
        p.x = cell.left + (cell.Width() - textWidth) / 2;
    }
    if (alignment & kUgAlignBottom) {
        p.y = cell.bottom - 1 - textHeight;
    } else if (alignment & kUgAlignTop) {
        p.y = cell.top + 1;
    } else {
        p.y = cell.top + (cell.Height() - textHeight) / 2;
    }
    return p;
}

std::vector<uint8_t> TintBarPixels(std::span<const uint8_t> rgb, COLORREF tint,
                                   COLORREF background) {
    const uint8_t t[3] = {static_cast<uint8_t>(tint), static_cast<uint8_t>(tint >> 8),
                          static_cast<uint8_t>(tint >> 16)};
    const uint8_t b[3] = {static_cast<uint8_t>(background), static_cast<uint8_t>(background >> 8),
                          static_cast<uint8_t>(background >> 16)};
    std::vector<uint8_t> out(rgb.size());
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
        const bool white = rgb[i] == 0xFF && rgb[i + 1] == 0xFF && rgb[i + 2] == 0xFF;
        for (int c = 0; c < 3; ++c) {
            const unsigned p = rgb[i + c];
            out[i + c] = white ? b[c] : static_cast<uint8_t>(p * (t[c] + p) / 512);
        }
    }
    return out;
}

omRect ShapeMarkerRect(const omRect& cell) {
    return {cell.left + 2, cell.top + 2, cell.Width() > 23 ? cell.left + 22 : cell.right - 2,
            cell.bottom - 2};
}
