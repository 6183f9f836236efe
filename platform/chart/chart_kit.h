#pragma once

// A small chart kit drawn with Cairo: a page holds graphs; a graph has a plot
// area, two axes with their scales, one plot over its series (lines, stacked
// lines, bars in flat, stacked, grouped or deep form, or a pie), free texts
// and a legend. The same drawing goes to an image surface (saved through
// platform/image), to any Cairo context on screen, or to an SVG file.

#include <cairo.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/image/image.h"

namespace chart {

using Colour = platform::RgbColour;  // 0xRRGGBB

struct Font {
    std::string family = "Arial";
    double points = 10;
    bool bold = false;
};

// A rectangle as fractions of the page, measured from its top left corner.
struct PageRect {
    double left = 0;
    double top = 0;
    double right = 1;
    double bottom = 1;
};

// The result of the automatic axis scaling.
struct AxisScale {
    double minimum = 0;
    double maximum = 1;
    double step = 0.2;
};

// Scales an axis over values from `minimum` to `maximum` for an axis of
// `lengthUnits` drawing units: an axis end and a major step of few significant
// digits (1, 2, 2.5 or 5 times a power of ten) that enclose the values; about
// one step for every 80 units, 2 to 10 steps. Axis type 1 is a linear axis,
// 2 a linear axis of a 3D plot, which keeps a free step above a maximum that
// falls on a step. An empty range (both 0) gives 0 to 1.
AxisScale AutoScaleAxis(int axisType, double lengthUnits, double minimum, double maximum);

// Label text of an axis value: exponent form ("1.5e+06") when asked, else the
// decimals the step needs; for a step above kPlainAxisStepLimit the value in
// thousands, millions ... with their letter ("20 K", "2.5 M").
inline constexpr double kPlainAxisStepLimit = 10000;
// An axis whose step is below this takes the exponent form: its plain
// labels would need more decimals than a label holds.
inline constexpr double kSmallestDecimalAxisStep = 0.0001;
std::string FormatAxisValue(double value, double step, bool exponent);

struct AxisLabel {
    double at = 0;
    std::string text;
};

struct Axis {
    double minimum = 0;
    double maximum = 1;
    // Distance of the ticks and numeric labels; 0 draws neither.
    double step = 0;
    bool visible = true;
    bool showLabels = true;
    bool exponentLabels = false;
    bool gridLines = false;
    Font labelFont;
    // Labels at chosen positions in place of the numeric ones.
    std::vector<AxisLabel> customLabels;
    std::string title;
    Font titleFont;
};

enum class PlotType {
    kNone,
    kLines,
    kStackedLines,
    kStackedLinesFilled,
    kBars,         // every series at its x, drawn over each other
    kStackedBars,  // series on top of each other
    kGroupBars,    // series side by side, each bar barWidth wide
    kDeepBars,     // series one behind the other (3D)
    kPie,          // the first series' values as slices
};

struct Series {
    std::string label;
    Colour colour = 0x808080;
    std::vector<double> values;
    // Per point, for pies (a slice's colour and label); empty: the series' own.
    std::vector<Colour> pointColours;
    std::vector<std::string> pointLabels;
};

// A text at a place in the graph's data coordinates. The angle is in degrees
// counter-clockwise (90 reads bottom to top); `align` places the point on the
// text's baseline direction: 0 at its start, 0.5 in the middle, 1 at its end;
// across that direction the text is centred on the point.
struct TextItem {
    double x = 0;
    double y = 0;
    std::string text;
    Font font;
    Colour colour = 0x000000;
    double angle = 0;
    double align = 0;
    // Shortened with an ellipsis where it would reach out of the plot area.
    bool fitPlotArea = false;
};

enum class LegendSide { kNone, kTop, kBottom, kLeft, kRight };

struct Legend {
    LegendSide side = LegendSide::kNone;
    PageRect area;
    Font font;
};

struct PieShape {
    // Centre as fractions of the plot area, and the diameter as a fraction of
    // the plot area's smaller side.
    double centreX = 0.5;
    double centreY = 0.5;
    double size = 0.8;
    // Slice labels beside the pie, shortened with an ellipsis where they
    // would reach out of the page.
    bool labels = true;
};

struct Graph {
    PageRect plotArea{0.1, 0.05, 0.95, 0.9};
    Axis xAxis;
    Axis yAxis;
    PlotType plot = PlotType::kNone;
    bool threeD = false;
    // Width of a bar in x units; a bar (a group of bars side by side) stands
    // centred on its x, or from its x to the right with barsFromX.
    double barWidth = 0.7;
    bool barsFromX = false;
    // x of each point; empty: 0, 1, 2, ...
    std::vector<double> x;
    std::vector<Series> series;
    std::vector<TextItem> texts;
    Legend legend;
    PieShape pie;
    // A title centred above the plot area (empty: none).
    std::string title;
    Font titleFont{"Arial", 11, true};
};

// A text that a drawing placed: where its baseline starts, in pixels, its
// angle, font and colour. SVG output writes these as text elements.
struct PlacedText {
    double x = 0;
    double y = 0;
    double angle = 0;
    std::string text;
    Font font;
    double pixels = 0;
    Colour colour = 0;
};

class Page {
  public:
    Page() = default;
    Page(int width, int height, int dpi = 96) : width(width), height(height), dpi(dpi) {}

    int width = 0;
    int height = 0;
    // Fonts are sized in points at this resolution.
    int dpi = 96;
    Colour background = 0xFFFFFF;
    std::vector<Graph> graphs;

    // Draws the background and every graph. With `texts` set, texts are not
    // drawn but collected there.
    void Draw(cairo_t* cr, std::vector<PlacedText>* texts = nullptr) const;
    // The page drawn on a new image; false when the page has no size or Cairo fails.
    bool Render(platform::RgbImage& out) const;
    // The page as an SVG document (pixel units, texts as text elements);
    // empty when Cairo fails.
    std::string ToSvg() const;
    // Writes ToSvg through a temporary file renamed into place.
    bool SaveSvg(const std::filesystem::path& path) const;
};

// Draws one graph of a page of the given size.
void DrawGraph(cairo_t* cr, const Graph& graph, int pageWidth, int pageHeight, int dpi,
               std::vector<PlacedText>* texts = nullptr);

// The pixels of a Cairo RGB24 or ARGB32 image surface as a 24-bit image.
bool CopySurface(cairo_surface_t* surface, platform::RgbImage& out);

// Text made safe for Cairo and XML: invalid UTF-8 bytes and control
// characters become '?'.
std::string SanitizeText(const std::string& text);

}  // namespace chart
