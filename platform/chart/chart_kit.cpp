/*
 * Draws bar, line and pie charts onto a Cairo context and turns a page of them into an RGB image
 * or an SVG document. Page::Draw fills the background, then calls DrawGraph for each graph.
 * DrawGraph clips to the page and draws the legend. It then either draws a pie, or builds a Frame
 * that maps data into pixels and draws the axes, then the bars or lines inside a clip, then the
 * free texts and the title. Every label goes through Painter::Text, which either paints it or,
 * when given a list, records it as a PlacedText; ToSvg relies on that to write the labels as real
 * SVG text elements. Non-finite values are turned into 0 or clamped before they reach Cairo, and
 * SanitizeText replaces control characters and invalid UTF-8 with '?'.
 */
#include "platform/chart/chart_kit.h"

#include <cairo-svg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <numbers>

#include "platform/atomic_file.h"
#include "platform/markup_escape.h"

namespace chart {
namespace {

constexpr double kPi = std::numbers::pi;
// Coordinates are kept this far around the page: Cairo's fixed-point numbers
// cannot hold much more, and nothing beyond the page is visible anyway.
constexpr double kCoordinateLimit = 100000;
// Pixels kept free between a pie's labels and the page's edge.
constexpr double kLabelMargin = 2;

// NaN and both infinities become 0, so a bad data value is drawn as zero instead of poisoning a
// path.
double Finite(double v) { return std::isfinite(v) ? v : 0.0; }

// NaN has no place in a clamp, so it goes to 0 first; infinities end up at the nearer limit.
double ClampCoordinate(double v) {
    if (std::isnan(v)) return 0;
    return std::clamp(v, -kCoordinateLimit, kCoordinateLimit);
}

// Cairo takes colour channels from 0 to 1, so each 0–255 byte is divided by 255.
void SetColour(cairo_t* cr, Colour c) {
    cairo_set_source_rgb(cr, platform::RedOf(c) / 255.0, platform::GreenOf(c) / 255.0,
                         platform::BlueOf(c) / 255.0);
}

// A linear blend per channel: share 0 keeps c and share 1 gives `with`. For example, a red channel
// of 200 mixed with white at 0.35 gives 200·0.65 + 255·0.35 = 219.25, which rounds to 219.
Colour Mix(Colour c, Colour with, double share) {
    auto mix = [share](uint8_t a, uint8_t b) {
        return static_cast<uint8_t>(std::lround(a * (1 - share) + b * share));
    };
    return platform::MakeRgb(mix(platform::RedOf(c), platform::RedOf(with)),
                             mix(platform::GreenOf(c), platform::GreenOf(with)),
                             mix(platform::BlueOf(c), platform::BlueOf(with)));
}

// The lighter and darker shades are used for the top and side faces of 3D bars, the walls of a 3D
// pie and the outline of filled lines.
Colour Lighter(Colour c) { return Mix(c, 0xFFFFFF, 0.35); }
Colour Darker(Colour c) { return Mix(c, 0x000000, 0.35); }

// A rectangle in pixels.
struct Box {
    // Screen coordinates, so top is the smaller y.
    double left, top, right, bottom;

    // How far one can go from (x, y) in the direction (ux, uy) and stay
    // inside; 0 from a point outside.
    double Room(double x, double y, double ux, double uy) const {
        if (x < left || x > right || y < top || y > bottom) return 0;
        // For each direction component beyond the 1e-9 threshold, the distance to the wall it
        // heads for is that gap divided by the component, and the smallest distance wins. From
        // (40, 50) in a box 0..100 with direction (1, 0), that gives (100 − 40) / 1 = 60. A
        // direction with both parts near zero leaves the room infinite.
        double room = std::numeric_limits<double>::infinity();
        if (ux > 1e-9) room = std::min(room, (right - x) / ux);
        if (ux < -1e-9) room = std::min(room, (left - x) / ux);
        if (uy > 1e-9) room = std::min(room, (bottom - y) / uy);
        if (uy < -1e-9) room = std::min(room, (top - y) / uy);
        return room;
    }
};

// Where a graph draws: the painter's context, its texts' destination and the
// page's resolution.
struct Painter {
    cairo_t* cr;
    int dpi;
    std::vector<PlacedText>* texts;
    double pageWidth;
    double pageHeight;

    // Points are 1/72 inch, so 12 pt at 96 dpi is 16 pixels.
    double Pixels(const Font& font) const { return font.points * dpi / 72.0; }

    // TextWidth, LineHeight and Text all select the font on the shared context first, so each call
    // leaves that font current.
    void UseFont(const Font& font) const {
        cairo_select_font_face(cr, font.family.c_str(), CAIRO_FONT_SLANT_NORMAL,
                               font.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, Pixels(font));
    }

    double TextWidth(const std::string& text, const Font& font) const {
        UseFont(font);
        cairo_text_extents_t extents;
        cairo_text_extents(cr, text.c_str(), &extents);
        // The advance is used, not the ink extent, and Text aligns with the same measure, so a
        // shortened label and its placement agree.
        return extents.x_advance;
    }

    double LineHeight(const Font& font) const {
        UseFont(font);
        cairo_font_extents_t extents;
        cairo_font_extents(cr, &extents);
        // These are the font's extents, not the string's, so every text in one font gets the same
        // height.
        return extents.ascent + extents.descent;
    }

    // The text, or as much of it as fits in `room` pixels followed by an
    // ellipsis; empty when not even the ellipsis fits.
    std::string Shortened(const std::string& text, const Font& font, double room) const {
        // A text that already fits is returned unchanged, and so is any text when room is
        // infinite.
        if (TextWidth(text, font) <= room) return text;
        static constexpr const char* kEllipsis = "\u2026";
        std::string head = text;
        // Characters are removed from the end one at a time, and the first prefix that fits with
        // the ellipsis is returned.
        while (!head.empty()) {
            // Drop one whole UTF-8 character.
            size_t end = head.size() - 1;
            while (end > 0 && (static_cast<unsigned char>(head[end]) & 0xC0) == 0x80) --end;
            // The walk back stops on the lead byte, so the resize removes the whole character. For
            // "né" (bytes n, C3, A9), end goes from 2 to 1 and the result is "n".
            head.resize(end);
            if (TextWidth(head + kEllipsis, font) <= room) return head + kEllipsis;
        }
        return TextWidth(kEllipsis, font) <= room ? kEllipsis : std::string();
    }

    // Places a text at a point (see TextItem for angle and align); with
    // `inside`, shortened so that it stays within that rectangle.
    void Text(double x, double y, const std::string& raw, const Font& font, Colour colour,
              double angle = 0, double align = 0, const Box* inside = nullptr) const {
        if (raw.empty()) return;
        // Sanitizing comes before measuring, so a replaced byte is measured as the '?' that will
        // be shown.
        std::string text = SanitizeText(raw);
        if (inside) {
            const double radians = angle * kPi / 180.0;
            // The angle is in degrees, anticlockwise. Because screen y grows downwards, the
            // baseline direction is (cos, −sin).
            const double ux = std::cos(radians), uy = -std::sin(radians);
            // The text runs align x its width back from the point and the rest on.
            const double ahead = inside->Room(x, y, ux, uy);
            const double behind = inside->Room(x, y, -ux, -uy);
            double room = std::numeric_limits<double>::infinity();
            // A text of width W reaches (1 − align)·W ahead of the point and align·W behind it, so
            // W is limited by both rooms. With align 0.5, 30 px ahead and 50 px behind, the limit
            // is min(60, 100) = 60 px; align 0 or 1 uses only one side.
            if (align < 1) room = std::min(room, ahead / (1 - align));
            if (align > 0) room = std::min(room, behind / align);
            text = Shortened(text, font, room);
            if (text.empty()) return;
        }
        UseFont(font);
        cairo_text_extents_t extents;
        cairo_text_extents(cr, text.c_str(), &extents);
        cairo_font_extents_t font_extents;
        cairo_font_extents(cr, &font_extents);
        const double radians = angle * kPi / 180.0;
        // Along the baseline (screen y grows downwards) and across it.
        const double ux = std::cos(radians), uy = -std::sin(radians);
        const double nx = std::sin(radians), ny = std::cos(radians);
        // Shifting back by align times the advance makes align 0 start at the point, 0.5 centre on
        // it and 1 end at it.
        const double along = -align * extents.x_advance;
        // Half of ascent minus descent, taken along the normal, moves the baseline so that the
        // middle of the glyphs sits on the point instead of their baseline.
        const double across = (font_extents.ascent - font_extents.descent) / 2;
        const double ox = ClampCoordinate(x + along * ux + across * nx);
        const double oy = ClampCoordinate(y + along * uy + across * ny);
        // With a list, the text is only recorded at its final origin and angle and nothing is
        // painted; ToSvg writes these records out as SVG text.
        if (texts) {
            texts->push_back({ox, oy, angle, text, font, Pixels(font), colour});
            return;
        }
        cairo_save(cr);
        SetColour(cr, colour);
        cairo_translate(cr, ox, oy);
        // Cairo's positive rotation turns clockwise on a y-down screen, so the anticlockwise angle
        // is negated.
        cairo_rotate(cr, -radians);
        cairo_move_to(cr, 0, 0);
        cairo_show_text(cr, text.c_str());
        cairo_restore(cr);
    }
};

// The axes' frame in pixels and the mapping of data values into it. In 3D the
// back wall lies `depth` pixels up and to the right of the front.
struct Frame {
    // In 3D, left..right and top..bottom describe the front plane; the back wall is shifted by
    // depth.
    double left, top, right, bottom, depth;
    double xmin, xmax, ymin, ymax;

    // A linear map from data to pixels. With xmin 0, xmax 10, left 100 and right 300, the value 5
    // maps to 100 + 0.5·200 = 200. An empty, inverted or NaN span maps every value to left.
    double X(double v) const {
        const double span = xmax - xmin;
        if (!(span > 0)) return left;
        return ClampCoordinate(left + (Finite(v) - xmin) / span * (right - left));
    }
    // The axis is inverted: ymin lands on bottom and ymax on top.
    double Y(double v) const {
        const double span = ymax - ymin;
        if (!(span > 0)) return bottom;
        return ClampCoordinate(bottom - (Finite(v) - ymin) / span * (bottom - top));
    }
    // Bars grow from zero when zero is within the range, and from the nearer end otherwise. With
    // ymin 5 and ymax 20, the base is Y(5), the bottom.
    double Base() const { return Y(std::clamp(0.0, ymin, ymax)); }
    double Width() const { return right - left; }
};

void Rectangle(cairo_t* cr, double x0, double y0, double x1, double y1, Colour fill) {
    // Corners are normalised, so a bar whose end lies above its base (a positive value) and one
    // whose end lies below it (a negative value) both fill correctly.
    cairo_rectangle(cr, std::min(x0, x1), std::min(y0, y1), std::fabs(x1 - x0), std::fabs(y1 - y0));
    SetColour(cr, fill);
    cairo_fill(cr);
}

void Polygon(cairo_t* cr, std::initializer_list<std::pair<double, double>> points, Colour fill) {
    bool first = true;
    for (const auto& [x, y] : points) {
        if (first) {
            cairo_move_to(cr, x, y);
            first = false;
        } else {
            cairo_line_to(cr, x, y);
        }
    }
    cairo_close_path(cr);
    SetColour(cr, fill);
    cairo_fill(cr);
}

void Line(cairo_t* cr, double x0, double y0, double x1, double y1, Colour colour,
          double width = 1) {
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    SetColour(cr, colour);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

// A bar from y0 (base) to y1 between x0 and x1; in 3D with a top and a side
// face `depth` pixels deep.
void Bar(cairo_t* cr, double x0, double x1, double y0, double y1, double depth, Colour colour) {
    if (depth > 0) {
        const double top = std::min(y0, y1);
        const double low = std::max(y0, y1);
        Polygon(cr, {{x0, top}, {x0 + depth, top - depth}, {x1 + depth, top - depth}, {x1, top}},
                Lighter(colour));
        Polygon(cr, {{x1, top}, {x1 + depth, top - depth}, {x1 + depth, low - depth}, {x1, low}},
                Darker(colour));
    }
    Rectangle(cr, x0, y0, x1, y1, colour);
}

double PointX(const Graph& g, size_t i) {
    // Without an x value for a point, its index is used, so points fall at 0, 1, 2, and so on.
    return i < g.x.size() ? Finite(g.x[i]) : static_cast<double>(i);
}

size_t PointCount(const Graph& g) {
    // The longest series sets the count; ValueAt reads the missing points of shorter series as 0.
    size_t n = 0;
    for (const Series& s : g.series) n = std::max(n, s.values.size());
    return n;
}

double ValueAt(const Series& s, size_t i) { return i < s.values.size() ? Finite(s.values[i]) : 0; }

void DrawAxes(const Painter& p, const Graph& g, const Frame& f) {
    cairo_t* cr = p.cr;
    const Colour axisColour = 0x000000;
    const Colour gridColour = 0xC0C0C0;
    const double d = f.depth;
    if (d > 0) {
        // Back wall and floor.
        Line(cr, f.left, f.top, f.left + d, f.top - d, gridColour);
        Line(cr, f.left + d, f.top - d, f.left + d, f.bottom - d, gridColour);
        Line(cr, f.left + d, f.bottom - d, f.right + d, f.bottom - d, gridColour);
        Line(cr, f.left, f.bottom, f.left + d, f.bottom - d, gridColour);
        Line(cr, f.right, f.bottom, f.right + d, f.bottom - d, gridColour);
    }

    const Axis& ya = g.yAxis;
    double labelWidth = 0;
    if (ya.visible) {
        if (ya.step > 0 && f.ymax > f.ymin) {
            const double eps = ya.step * 1e-9;
            // The tick count is capped at 1000 so that a tiny step cannot loop for long. The 1e-9
            // slack keeps the last tick when the range divides exactly: 0..100 with step 20 gives
            // 5 steps and ticks 0, 20, …, 100.
            const int steps =
                static_cast<int>(std::min(1000.0, (f.ymax - f.ymin) / ya.step + 1e-9));
            for (int k = 0; k <= steps; ++k) {
                const double v = f.ymin + k * ya.step;
                if (v > f.ymax + eps) break;
                // Rounding and adding 0.5 puts one-pixel lines on pixel centres so they stay
                // sharp.
                const double y = std::round(f.Y(v)) + 0.5;
                // No grid line at k = 0, the bottom of the range; in 3D the line lies on the back
                // wall with a short diagonal to the front.
                if (ya.gridLines && k > 0) {
                    Line(cr, f.left + d, y - d, f.right + d, y - d, gridColour);
                    if (d > 0) Line(cr, f.left, y, f.left + d, y - d, gridColour);
                }
                Line(cr, f.left - 4, y, f.left, y, axisColour);
                // Custom labels replace the automatic ones. The widest label is remembered so that
                // the axis title can sit clear of it.
                if (ya.showLabels && ya.customLabels.empty()) {
                    const std::string text = FormatAxisValue(v, ya.step, ya.exponentLabels);
                    labelWidth = std::max(labelWidth, p.TextWidth(text, ya.labelFont));
                    // Align 1 right-aligns the label so it ends 6 px left of the axis.
                    p.Text(f.left - 6, f.Y(v), text, ya.labelFont, axisColour, 0, 1);
                }
            }
        }
        for (const AxisLabel& label : ya.customLabels) {
            // The break means custom labels are drawn only when showLabels is set.
            if (!ya.showLabels) break;
            labelWidth = std::max(labelWidth, p.TextWidth(label.text, ya.labelFont));
            p.Text(f.left - 6, f.Y(label.at), label.text, ya.labelFont, axisColour, 0, 1);
        }
        Line(cr, std::round(f.left) + 0.5, f.top, std::round(f.left) + 0.5, f.bottom, axisColour);
        if (!ya.title.empty()) {
            // The title's centre lies 8 px plus the widest label plus half a line left of the
            // frame; rotated by 90°, it reads upwards and is centred on the frame's middle.
            const double x = f.left - 8 - labelWidth - p.LineHeight(ya.titleFont) / 2;
            p.Text(x, (f.top + f.bottom) / 2, ya.title, ya.titleFont, axisColour, 90, 0.5);
        }
    }

    const Axis& xa = g.xAxis;
    if (xa.visible) {
        const double labelHeight = p.LineHeight(xa.labelFont);
        // Text centres vertically on the point, so half a line height puts the labels' top 4 px
        // below the axis.
        const double labelY = f.bottom + 4 + labelHeight / 2;
        bool anyLabel = false;
        if (xa.step > 0 && f.xmax > f.xmin) {
            // Unlike the y axis, the first tick is the first multiple of the step at or above
            // xmin: with xmin 3 and step 2, ceil(1.5)·2 = 4.
            const double first = std::ceil(f.xmin / xa.step - 1e-9) * xa.step;
            for (int k = 0; k < 1000; ++k) {
                const double v = first + k * xa.step;
                if (v > f.xmax + xa.step * 1e-9) break;
                const double x = std::round(f.X(v)) + 0.5;
                if (xa.gridLines) Line(cr, x + d, f.top - d, x + d, f.bottom - d, gridColour);
                Line(cr, x, f.bottom, x, f.bottom + 3, axisColour);
                if (xa.showLabels && xa.customLabels.empty()) {
                    p.Text(f.X(v), labelY, FormatAxisValue(v, xa.step, xa.exponentLabels),
                           xa.labelFont, axisColour, 0, 0.5);
                    anyLabel = true;
                }
            }
        }
        for (const AxisLabel& label : xa.customLabels) {
            if (!xa.showLabels) break;
            const double x = std::round(f.X(label.at)) + 0.5;
            Line(cr, x, f.bottom, x, f.bottom + 3, axisColour);
            p.Text(f.X(label.at), labelY, label.text, xa.labelFont, axisColour, 0, 0.5);
            anyLabel = true;
        }
        Line(cr, f.left, std::round(f.bottom) + 0.5, f.right, std::round(f.bottom) + 0.5,
             axisColour);
        if (!xa.title.empty()) {
            // The title goes below the labels when any were drawn, and directly below the axis
            // otherwise.
            const double top = f.bottom + 4 + (anyLabel ? labelHeight + 4 : 0);
            p.Text((f.left + f.right) / 2, top + p.LineHeight(xa.titleFont) / 2, xa.title,
                   xa.titleFont, axisColour, 0, 0.5);
        }
    }
}

void DrawBars(const Painter& p, const Graph& g, const Frame& f) {
    cairo_t* cr = p.cr;
    const size_t n = PointCount(g);
    const size_t k = g.series.size();
    if (k == 0) return;
    // Pixels per x unit; barWidth is in x units. For 400 px over x 0..10, unit is 40, and barWidth
    // 0.8 gives half 16.
    const double unit = f.xmax > f.xmin ? f.Width() / (f.xmax - f.xmin) : 0;
    const double half = g.barWidth * unit / 2;
    // The 3D depth of a bar is at most 1.2 times its half width, so narrow bars are not drawn
    // deeper than they are wide.
    const double barDepth = g.threeD ? std::min(f.depth, half * 1.2) : 0;
    // Centre of point i's bar (or group of bars).
    const double groupHalf = g.plot == PlotType::kGroupBars ? half * static_cast<double>(k) : half;
    const auto centre = [&](size_t i) {
        return f.X(PointX(g, i)) + (g.barsFromX ? groupHalf : 0.0);
    };

    switch (g.plot) {
        case PlotType::kBars:
            // Each series is drawn at the same positions as the earlier ones and covers them;
            // per-point colours override the series colour.
            for (const Series& s : g.series) {
                for (size_t i = 0; i < n; ++i) {
                    const double cx = centre(i);
                    Bar(cr, cx - half, cx + half, f.Base(), f.Y(ValueAt(s, i)), barDepth,
                        i < s.pointColours.size() ? s.pointColours[i] : s.colour);
                }
            }
            break;
        case PlotType::kStackedBars:
            for (size_t i = 0; i < n; ++i) {
                const double cx = centre(i);
                double sum = 0;
                for (const Series& s : g.series) {
                    // Negative and zero values are skipped, so each bar is stacked on the sum of
                    // the earlier positive values at that point.
                    const double v = std::max(0.0, ValueAt(s, i));
                    if (v <= 0) continue;
                    Bar(cr, cx - half, cx + half, f.Y(sum), f.Y(sum + v), barDepth, s.colour);
                    sum += v;
                }
            }
            break;
        case PlotType::kGroupBars:
            for (size_t i = 0; i < n; ++i) {
                const double cx = centre(i);
                for (size_t s = 0; s < k; ++s) {
                    // Bars sit side by side around the centre and touch each other. With k = 3,
                    // the offsets are −2·half, 0 and +2·half.
                    const double offset = (static_cast<double>(s) - (k - 1) / 2.0) * 2 * half;
                    Bar(cr, cx + offset - half, cx + offset + half, f.Base(),
                        f.Y(ValueAt(g.series[s], i)), barDepth, g.series[s].colour);
                }
            }
            break;
        case PlotType::kDeepBars: {
            // The first series stands in front; each further one a step behind.
            const double step = f.depth / static_cast<double>(k);
            const double own = std::min(step * 0.8, half * 1.2);
            for (size_t s = k; s-- > 0;) {
                const double shift = step * static_cast<double>(s);
                for (size_t i = 0; i < n; ++i) {
                    const double cx = centre(i) + shift;
                    const double v = ValueAt(g.series[s], i);
                    if (v == 0) continue;
                    Bar(cr, cx - half, cx + half, f.Base() - shift, f.Y(v) - shift, own,
                        g.series[s].colour);
                }
            }
            break;
        }
        default:
            break;
    }
}

void DrawLines(const Painter& p, const Graph& g, const Frame& f) {
    cairo_t* cr = p.cr;
    const size_t n = PointCount(g);
    if (n == 0) return;
    // Every plot type other than kLines stacks. When stacking, negative values count as 0, so the
    // lines never cross downwards.
    const bool stacked = g.plot != PlotType::kLines;
    const bool filled = g.plot == PlotType::kStackedLinesFilled;
    std::vector<double> below(n, 0.0);
    for (const Series& s : g.series) {
        std::vector<double> above(n);
        for (size_t i = 0; i < n; ++i) {
            above[i] = (stacked ? below[i] : 0.0) +
                       (stacked ? std::max(0.0, ValueAt(s, i)) : ValueAt(s, i));
        }
        if (filled) {
            // The fill goes along this series' top from left to right and back along the previous
            // sum from right to left, closing the band between them. For the first series, `below`
            // is all zeros.
            for (size_t i = 0; i < n; ++i) {
                const double x = f.X(PointX(g, i));
                i == 0 ? cairo_move_to(cr, x, f.Y(above[i])) : cairo_line_to(cr, x, f.Y(above[i]));
            }
            for (size_t i = n; i-- > 0;) cairo_line_to(cr, f.X(PointX(g, i)), f.Y(below[i]));
            cairo_close_path(cr);
            SetColour(cr, s.colour);
            cairo_fill(cr);
        }
        if (n == 1) {
            // A single position: a short mark so the value shows.
            const double x = f.X(PointX(g, 0));
            Line(cr, x - 3, f.Y(above[0]), x + 3, f.Y(above[0]),
                 filled ? Darker(s.colour) : s.colour, 2);
        } else {
            for (size_t i = 0; i < n; ++i) {
                const double x = f.X(PointX(g, i));
                i == 0 ? cairo_move_to(cr, x, f.Y(above[i])) : cairo_line_to(cr, x, f.Y(above[i]));
            }
            // Filled bands are outlined in a darker shade so the line shows against the fill.
            SetColour(cr, filled ? Darker(s.colour) : s.colour);
            cairo_set_line_width(cr, 2);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            cairo_stroke(cr);
        }
        if (stacked) below = above;
    }
}

void DrawPie(const Painter& p, const Graph& g, double L, double T, double R, double B) {
    cairo_t* cr = p.cr;
    if (g.series.empty()) return;
    // Only the first series is shown. Its non-positive and non-finite values get no slice, and a
    // sum that overflows to infinity also draws nothing.
    const Series& s = g.series.front();
    double total = 0;
    for (double v : s.values) total += std::max(0.0, Finite(v));
    if (!(total > 0) || !std::isfinite(total)) return;

    const double w = R - L, h = B - T;
    // The centre and size are relative to the area. In an area of 400×300 with size 0.8, rx is
    // 120; in 3D, ry is 60 and the wall is 21.6 px thick.
    const double cx = L + g.pie.centreX * w;
    const double cy = T + g.pie.centreY * h;
    const double rx = g.pie.size * std::min(w, h) / 2;
    const double ry = g.threeD ? rx * 0.5 : rx;
    const double thickness = g.threeD ? rx * 0.18 : 0;
    if (!(rx > 0)) return;

    struct Slice {
        double from, to;
        Colour colour;
        std::string label;
    };
    std::vector<Slice> slices;
    // Since y grows downwards, increasing angles run clockwise, and the slices cover −π/2 to 3π/2.
    double angle = -kPi / 2;  // from twelve o'clock, clockwise on screen
    for (size_t i = 0; i < s.values.size(); ++i) {
        const double v = std::max(0.0, Finite(s.values[i]));
        if (v <= 0) continue;
        const double sweep = v / total * 2 * kPi;
        slices.push_back({angle, angle + sweep,
                          i < s.pointColours.size() ? s.pointColours[i] : s.colour,
                          i < s.pointLabels.size() ? s.pointLabels[i] : std::string()});
        angle += sweep;
    }
    auto point = [&](double a, double drop) {
        return std::pair{cx + rx * std::cos(a), cy + ry * std::sin(a) + drop};
    };

    if (thickness > 0) {
        // Side walls of the front half (angles 0 to pi point down on screen).
        for (const Slice& sl : slices) {
            for (double base : {-2 * kPi, 0.0, 2 * kPi}) {
                const double a0 = std::max(sl.from, base);
                const double a1 = std::min(sl.to, base + kPi);
                if (a1 <= a0) continue;
                // The wall is sampled about every 0.05 radians, with at least 2 steps. The outline
                // runs along the rim and back along the rim dropped by the thickness.
                const int steps = std::max(2, static_cast<int>((a1 - a0) / 0.05));
                for (int j = 0; j <= steps; ++j) {
                    const auto [x, y] = point(a0 + (a1 - a0) * j / steps, 0);
                    j == 0 ? cairo_move_to(cr, x, y) : cairo_line_to(cr, x, y);
                }
                for (int j = steps; j >= 0; --j) {
                    const auto [x, y] = point(a0 + (a1 - a0) * j / steps, thickness);
                    cairo_line_to(cr, x, y);
                }
                cairo_close_path(cr);
                SetColour(cr, Darker(sl.colour));
                cairo_fill(cr);
            }
        }
    }
    for (const Slice& sl : slices) {
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        // The arc is built as a circle squashed by ry/rx. Cairo stores path points in device
        // space, so restoring before filling keeps the ellipse while the outline's width stays
        // unsquashed.
        cairo_scale(cr, 1, ry / rx);
        cairo_move_to(cr, 0, 0);
        if (sl.to - sl.from >= 2 * kPi - 1e-9) {
            // For a single full slice, the move to the centre is dropped so that no radius line is
            // drawn.
            cairo_new_path(cr);
            cairo_arc(cr, 0, 0, rx, 0, 2 * kPi);
        } else {
            cairo_arc(cr, 0, 0, rx, sl.from, sl.to);
        }
        cairo_close_path(cr);
        cairo_restore(cr);
        SetColour(cr, sl.colour);
        cairo_fill_preserve(cr);
        SetColour(cr, 0x404040);
        cairo_set_line_width(cr, 0.5);
        cairo_stroke(cr);
    }
    if (g.pie.labels) {
        const Box page{kLabelMargin, kLabelMargin, p.pageWidth - kLabelMargin,
                       p.pageHeight - kLabelMargin};
        Font font = g.xAxis.labelFont;
        for (const Slice& sl : slices) {
            const double mid = (sl.from + sl.to) / 2;
            // Labels sit just outside the rim at 1.08 times the radius, and lower-half labels are
            // dropped by the wall. Right-half labels start at the point and left-half ones end
            // there, all shortened to stay on the page within the margin.
            const double drop = std::sin(mid) > 0 ? thickness : 0;
            const double lx = cx + rx * 1.08 * std::cos(mid);
            const double ly = cy + ry * 1.08 * std::sin(mid) + drop;
            p.Text(lx, ly, sl.label, font, 0x000000, 0, std::cos(mid) >= 0 ? 0 : 1, &page);
        }
    }
}

void DrawLegend(const Painter& p, const Graph& g, int pageWidth, int pageHeight) {
    if (g.legend.side == LegendSide::kNone) return;
    cairo_t* cr = p.cr;
    std::vector<std::pair<std::string, Colour>> entries;
    // For a pie, the legend lists every value with its point label and colour, including values
    // that got no slice; other graphs list one entry per series.
    if (g.plot == PlotType::kPie && !g.series.empty()) {
        const Series& s = g.series.front();
        for (size_t i = 0; i < s.values.size(); ++i) {
            entries.emplace_back(i < s.pointLabels.size() ? s.pointLabels[i] : std::string(),
                                 i < s.pointColours.size() ? s.pointColours[i] : s.colour);
        }
    } else {
        for (const Series& s : g.series) entries.emplace_back(s.label, s.colour);
    }
    const double L = g.legend.area.left * pageWidth, T = g.legend.area.top * pageHeight;
    const double R = g.legend.area.right * pageWidth, B = g.legend.area.bottom * pageHeight;
    if (!(R > L && B > T)) return;
    // The clip cuts off entries that run past the box. The border is drawn on half pixels one
    // pixel inside it, so it stays sharp.
    cairo_save(cr);
    cairo_rectangle(cr, L, T, R - L, B - T);
    cairo_clip(cr);
    Rectangle(cr, L, T, R, B, 0xFFFFFF);
    cairo_rectangle(cr, std::round(L) + 0.5, std::round(T) + 0.5, std::round(R - L) - 1,
                    std::round(B - T) - 1);
    SetColour(cr, 0x808080);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);

    const double line = p.LineHeight(g.legend.font);
    const double rowHeight = line * 1.4;
    const double box = line * 0.7;
    const bool vertical = g.legend.side == LegendSide::kLeft || g.legend.side == LegendSide::kRight;
    double x = L + 6, y = T + 4;
    for (const auto& [label, colour] : entries) {
        // An entry is its swatch, a 6 px gap, the text and 12 px of spacing. In a horizontal
        // legend, a row wraps when the next entry would pass the right edge, unless it is the
        // first in its row, so an over-long entry does not leave empty rows.
        const double width = box + 6 + p.TextWidth(SanitizeText(label), g.legend.font) + 12;
        if (!vertical && x > L + 6 && x + width > R) {
            x = L + 6;
            y += rowHeight;
        }
        const double mid = y + rowHeight / 2;
        Rectangle(cr, x, mid - box / 2, x + box, mid + box / 2, colour);
        p.Text(x + box + 6, mid, label, g.legend.font, 0x000000);
        if (vertical) {
            y += rowHeight;
        } else {
            x += width;
        }
    }
    cairo_restore(cr);
}

bool IsBarPlot(PlotType t) {
    return t == PlotType::kBars || t == PlotType::kStackedBars || t == PlotType::kGroupBars ||
           t == PlotType::kDeepBars;
}

}  // namespace

AxisScale AutoScaleAxis(int axisType, double lengthUnits, double minimum, double maximum) {
    minimum = Finite(minimum);
    maximum = Finite(maximum);
    if (minimum > maximum) std::swap(minimum, maximum);
    // Both ends at zero give the fixed scale 0..1 in steps of 0.2.
    if (minimum == 0 && maximum == 0) return {0, 1, 0.2};
    double range = maximum - minimum;
    // Equal ends have no range, so the magnitude of the value sets the scale instead; 5..5 is
    // scaled as a range of 5. An overflowing difference is replaced by a large finite one.
    if (!(range > 0)) range = std::fabs(maximum);
    if (!std::isfinite(range)) range = std::numeric_limits<double>::max() / 4;
    // The scale aims for one tick per 80 length units, with between 2 and 10 ticks. For example,
    // 0..87 over 400 units gives a target of 5, rough 17.4, magnitude 10, and a step of 20 (10 is
    // too small). That gives a minimum of 0 and a maximum of ceil(4.35)·20 = 100.
    const double target = std::clamp(std::round(Finite(lengthUnits) / 80.0), 2.0, 10.0);
    const double rough = range / target;
    const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
    double step = 10 * magnitude;
    for (double nice : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        // The tolerance lets a rough step that is exactly a nice value choose that value instead
        // of the next one.
        if (nice * magnitude >= rough * (1 - 1e-9)) {
            step = nice * magnitude;
            break;
        }
    }
    AxisScale scale;
    scale.step = step;
    scale.minimum = std::floor(minimum / step + 1e-9) * step;
    scale.maximum = std::ceil(maximum / step - 1e-9) * step;
    if (scale.maximum < maximum) scale.maximum += step;
    // For axisType 2, a maximum that lands exactly on a tick gets one more step above it.
    if (axisType == 2 && std::fabs(scale.maximum - maximum) <= step * 1e-9) scale.maximum += step;
    if (scale.maximum <= scale.minimum) scale.maximum = scale.minimum + step;
    if (!std::isfinite(scale.maximum)) scale.maximum = std::numeric_limits<double>::max();
    return scale;
}

namespace {

// The decimals a label needs to show the step: 0.25 needs two although 0.1
// would take one, 2.5 needs one.
int StepDecimals(double step) {
    if (!(step > 0)) return 0;
    // The start is the number of decimals that reaches the step's first digit, raised until the
    // scaled step is whole. For 0.25, that is 1, then 2; for 2.5, it is 0, then 1. The cap is 10
    // decimals.
    int decimals = step < 1 ? static_cast<int>(std::ceil(-std::log10(step) - 1e-9)) : 0;
    while (decimals < 10 && std::fabs(step * std::pow(10.0, decimals) -
                                      std::round(step * std::pow(10.0, decimals))) > 1e-6) {
        ++decimals;
    }
    return decimals;
}

}  // namespace

std::string FormatAxisValue(double value, double step, bool exponent) {
    char text[64];
    // A value within a billionth of a step counts as zero, so rounding residue in tick sums prints
    // as 0.
    if (std::fabs(value) < std::fabs(step) * 1e-9) value = 0;
    if (!exponent && std::fabs(step) > kPlainAxisStepLimit) {
        // Thousands, millions ... with their letter, so that long numbers
        // stay short and read like the small ones.
        static constexpr const char* kUnits[] = {"K", "M", "G", "T", "P", "E"};
        double scale = 1000;
        size_t unit = 0;
        // The unit grows by 1000 while the step, in that unit, still reaches 1000. A step of
        // 250000 stays at K with 0 decimals, so 1500000 prints as "1500 K".
        while (unit + 1 < std::size(kUnits) && std::fabs(step) / scale >= 1000) {
            scale *= 1000;
            ++unit;
        }
        if (std::fabs(step) / scale < 1000) {
            if (value == 0) return "0";
            std::snprintf(text, sizeof text, "%.*f %s", StepDecimals(std::fabs(step) / scale),
                          value / scale, kUnits[unit]);
            return text;
        }
        // A step too large even for the last letter falls through to exponent form.
        exponent = true;  // beyond the letters
    }
    if (exponent) {
        std::snprintf(text, sizeof text, "%.1e", value);
    } else {
        std::snprintf(text, sizeof text, "%.*f", StepDecimals(step), value);
    }
    return text;
}

void DrawGraph(cairo_t* cr, const Graph& g, int pageWidth, int pageHeight, int dpi,
               std::vector<PlacedText>* texts) {
    if (!cr || pageWidth <= 0 || pageHeight <= 0) return;
    // A dpi that is not positive is treated as 96.
    const Painter p{cr, dpi > 0 ? dpi : 96, texts, static_cast<double>(pageWidth),
                    static_cast<double>(pageHeight)};
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, pageWidth, pageHeight);
    cairo_clip(cr);
    // The legend is drawn first, so the plot paints over it wherever the two overlap.
    DrawLegend(p, g, pageWidth, pageHeight);
    const double L = g.plotArea.left * pageWidth, T = g.plotArea.top * pageHeight;
    const double R = g.plotArea.right * pageWidth, B = g.plotArea.bottom * pageHeight;
    if (R > L && B > T) {
        if (g.plot == PlotType::kPie) {
            DrawPie(p, g, L, T, R, B);
        } else {
            Frame f{};
            // Deep bars need room for every series one behind the other.
            const double side = std::min(R - L, B - T);
            f.depth =
                !g.threeD ? 0
                : g.plot == PlotType::kDeepBars
                    ? side * std::clamp(0.04 * static_cast<double>(g.series.size()), 0.06, 0.3)
                    : side * 0.06;
            f.left = L;
            // The front plane is shrunk from the top and right by the depth so that the back wall
            // still fits within the area.
            f.top = T + f.depth;
            f.right = R - f.depth;
            f.bottom = B;
            f.xmin = g.xAxis.minimum;
            f.xmax = g.xAxis.maximum;
            f.ymin = g.yAxis.minimum;
            f.ymax = g.yAxis.maximum;
            DrawAxes(p, g, f);
            cairo_save(cr);
            // Bars and lines stay within the frame and its 3D depth.
            cairo_rectangle(cr, f.left, T, R - f.left, f.bottom - T);
            cairo_clip(cr);
            if (IsBarPlot(g.plot)) {
                DrawBars(p, g, f);
            } else if (g.plot != PlotType::kNone) {
                DrawLines(p, g, f);
            }
            cairo_restore(cr);
            const Box plotArea{L, T, R, B};
            // Free texts are placed in data coordinates. With fitPlotArea, they are shortened to
            // stay within the plot area.
            for (const TextItem& t : g.texts) {
                p.Text(f.X(t.x), f.Y(t.y), t.text, t.font, t.colour, t.angle, t.align,
                       t.fitPlotArea ? &plotArea : nullptr);
            }
        }
        if (!g.title.empty()) {
            // The title is centred in the band above the plot area.
            p.Text((L + R) / 2, T / 2, g.title, g.titleFont, 0x000000, 0, 0.5);
        }
    }
    cairo_restore(cr);
}

void Page::Draw(cairo_t* cr, std::vector<PlacedText>* texts) const {
    if (!cr || width <= 0 || height <= 0) return;
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, width, height);
    SetColour(cr, background);
    cairo_fill(cr);
    cairo_restore(cr);
    // Graphs are drawn in order, so later ones cover earlier ones; each one clips to the page
    // itself.
    for (const Graph& g : graphs) DrawGraph(cr, g, width, height, dpi, texts);
}

bool Page::Render(platform::RgbImage& out) const {
    if (width <= 0 || height <= 0) return false;
    // RGB24 has no alpha. The context's status at the end reports any failure that happened while
    // drawing.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return false;
    }
    cairo_t* cr = cairo_create(surface);
    Draw(cr);
    const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    const bool copied = ok && CopySurface(surface, out);
    if (copied) out.dpi = dpi;
    cairo_surface_destroy(surface);
    return copied;
}

namespace {

cairo_status_t AppendSvg(void* closure, const unsigned char* data, unsigned int length) {
    // Cairo streams the SVG through this callback in pieces, and each piece is appended to the
    // string passed as closure.
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::string Page::ToSvg() const {
    std::string svg;
    if (width <= 0 || height <= 0) return svg;
    cairo_surface_t* surface = cairo_svg_surface_create_for_stream(AppendSvg, &svg, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return {};
    }
    // Pixel units make the SVG's coordinates match the ones used when drawing.
    cairo_svg_surface_set_document_unit(surface, CAIRO_SVG_UNIT_PX);
    std::vector<PlacedText> texts;
    cairo_t* cr = cairo_create(surface);
    // Texts are collected instead of drawn, so they end up as SVG text elements rather than glyph
    // shapes.
    Draw(cr, &texts);
    const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    // Finishing writes the last output, including the closing tag, into svg; only after that can
    // the tag be found.
    cairo_surface_finish(surface);
    const bool finished = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    const size_t end = svg.rfind("</svg>");
    if (!ok || !finished || end == std::string::npos) return {};

    std::string elements;
    char number[160];
    for (const PlacedText& t : texts) {
        std::snprintf(number, sizeof number,
                      "<text x=\"%.2f\" y=\"%.2f\" font-size=\"%.2fpx\" fill=\"#%06X\"", t.x, t.y,
                      t.pixels, static_cast<unsigned>(t.colour & 0xFFFFFF));
        elements += number;
        elements += " font-family=\"" + MarkupEscape(SanitizeText(t.font.family)) + "\"";
        if (t.font.bold) elements += " font-weight=\"bold\"";
        if (t.angle != 0) {
            // SVG's rotate turns clockwise on screen, so the anticlockwise angle is negated, with
            // the text's origin as the pivot.
            std::snprintf(number, sizeof number, " transform=\"rotate(%.2f %.2f %.2f)\"", -t.angle,
                          t.x, t.y);
            elements += number;
        }
        elements += ">" + MarkupEscape(t.text) + "</text>\n";
    }
    // Inserted just before the closing tag, the texts come after every drawn shape and so appear
    // on top of them.
    svg.insert(end, elements);
    return svg;
}

bool Page::SaveSvg(const std::filesystem::path& path) const {
    const std::string svg = ToSvg();
    return !svg.empty() && platform::WriteFileAtomically(path, svg);
}

bool CopySurface(cairo_surface_t* surface, platform::RgbImage& out) {
    if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) return false;
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    if (format != CAIRO_FORMAT_RGB24 && format != CAIRO_FORMAT_ARGB32) return false;
    // Flushing makes the drawing visible in the pixel data. Rows are read by stride because they
    // may be padded.
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface);
    const int h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    if (!data || w <= 0 || h <= 0) return false;
    platform::RgbImage image(w, h);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        // Each pixel is a native 32-bit word with its colour in the low 24 bits, and the top byte
        // is dropped.
        for (int x = 0; x < w; ++x) image.Set(x, y, row[x] & 0xFFFFFF);
    }
    out = std::move(image);
    return true;
}

std::string SanitizeText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            // ASCII control characters and DEL become '?'; other ASCII bytes are kept.
            out.push_back(c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c));
            ++i;
            continue;
        }
        size_t length = 0;
        uint32_t code = 0;
        if ((c & 0xE0) == 0xC0) {
            length = 2;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            code = c & 0x07;
        }
        // The lead byte sets the sequence length. A stray continuation byte or a byte above F7 has
        // length 0 and is rejected, and so is a sequence cut off by the end of the text.
        bool valid = length > 0 && i + length <= text.size();
        for (size_t j = 1; valid && j < length; ++j) {
            const auto cc = static_cast<unsigned char>(text[i + j]);
            valid = (cc & 0xC0) == 0x80;
            code = (code << 6) | (cc & 0x3F);
        }
        if (valid) {
            // Indexed by length, this rejects overlong forms: C0 80 encodes 0 in two bytes, which
            // is below 0x80. Code points beyond 0x10FFFF and UTF-16 surrogates are rejected too.
            static const uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
            valid = code >= kSmallest[length] && code <= 0x10FFFF &&
                    !(code >= 0xD800 && code <= 0xDFFF);
        }
        if (valid) {
            out.append(text, i, length);
            i += length;
        } else {
            // A bad sequence costs only its first byte, and decoding resumes at the next one: "a",
            // C3, "(" becomes "a?(".
            out.push_back('?');
            ++i;
        }
    }
    return out;
}

}  // namespace chart
