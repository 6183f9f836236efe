#include "platform/chart/chart_kit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/platform/chart/font_cache_release.h"

namespace {

using chart::AxisScale;
using chart::Graph;
using chart::Page;
using chart::PlotType;

// Whether a rectangle of the image holds any pixel other than the background.
bool Inked(const platform::RgbImage& image, int x0, int y0, int x1, int y1,
           platform::RgbColour background = 0xFFFFFF) {
    for (int y = std::max(0, y0); y < std::min(image.height, y1); ++y) {
        for (int x = std::max(0, x0); x < std::min(image.width, x1); ++x) {
            if (image.At(x, y) != background) return true;
        }
    }
    return false;
}

// Start tags and end tags pair up, in order, and the document ends with the root.
bool BalancedXml(const std::string& xml) {
    std::vector<std::string> open;
    size_t at = 0;
    while ((at = xml.find('<', at)) != std::string::npos) {
        const size_t end = xml.find('>', at);
        if (end == std::string::npos) return false;
        const std::string tag = xml.substr(at + 1, end - at - 1);
        at = end + 1;
        if (tag.empty() || tag[0] == '?' || tag[0] == '!') continue;
        if (tag.back() == '/') continue;
        const size_t nameEnd = tag.find_first_of(" \t\r\n");
        if (tag[0] == '/') {
            if (open.empty() || open.back() != tag.substr(1)) return false;
            open.pop_back();
        } else {
            open.push_back(tag.substr(0, nameEnd));
        }
    }
    return open.empty();
}

Graph BarGraph(std::vector<double> values) {
    Graph g;
    g.plotArea = {0.2, 0.05, 0.99, 0.9};
    g.plot = PlotType::kBars;
    chart::Series s;
    s.colour = 0x4080FF;
    s.values = std::move(values);
    g.series.push_back(s);
    double largest = 0;
    for (double v : g.series[0].values) largest = std::max(largest, v);
    const AxisScale scale = chart::AutoScaleAxis(1, 184, 0, largest);
    g.yAxis.maximum = scale.maximum;
    g.yAxis.step = scale.step;
    g.yAxis.title = "Bytes";
    g.xAxis.minimum = -0.2;
    g.xAxis.maximum = static_cast<double>(g.series[0].values.size());
    g.xAxis.step = 1;
    return g;
}

TEST(ChartAutoScale, SimpleEndsAndStepsThatEncloseTheValues) {
    struct Case {
        int type;
        double length, maximum;
        double end, step;
    };
    const Case cases[] = {
        {1, 640, 95, 100, 20},    {1, 184, 95, 100, 50},  {1, 400, 12500, 12500, 2500},
        {1, 400, 0.37, 0.4, 0.1}, {2, 400, 100, 120, 20}, {1, 400, 100, 100, 20},
        {1, 400, 0, 1, 0.2},      {1, 640, 7, 7, 1},
    };
    for (const Case& c : cases) {
        const AxisScale s = chart::AutoScaleAxis(c.type, c.length, 0, c.maximum);
        EXPECT_EQ(s.minimum, 0) << c.maximum;
        EXPECT_NEAR(s.maximum, c.end, 1e-9) << c.maximum;
        EXPECT_NEAR(s.step, c.step, 1e-9) << c.maximum;
    }
    // Huge and broken values still give a usable, finite axis.
    for (double v : {1e18, 1.7e308, std::numeric_limits<double>::infinity(), std::nan("")}) {
        const AxisScale s = chart::AutoScaleAxis(1, 400, 0, v);
        EXPECT_TRUE(std::isfinite(s.maximum) && std::isfinite(s.step) && s.step > 0) << v;
        EXPECT_GT(s.maximum, s.minimum);
    }
}

TEST(ChartAutoScale, AxisLabelsTakeTheDecimalsOfTheStepAndALetterForLargeSteps) {
    const struct {
        double value, step;
        bool exponent;
        const char* text;
    } cases[] = {
        {0.5, 0.25, false, "0.50"},
        {0.3, 0.1, false, "0.3"},
        {40000, 10000, false, "40000"},
        {40000, 20000, false, "40 K"},
        {0, 20000, false, "0"},
        {750000, 250000, false, "750 K"},
        {7500000, 2500000, false, "7.5 M"},
        {5000000, 2500000, false, "5.0 M"},
        {4e9, 2e9, false, "4 G"},
        {4e21, 2e21, false, "4.0e+21"},
        {1500000, 500000, true, "1.5e+06"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(chart::FormatAxisValue(c.value, c.step, c.exponent), c.text)
            << c.value << " step " << c.step;
    }
}

TEST(ChartPage, BarsLabelsAndAxesLandOnTheImage) {
    Page page(320, 200);
    Graph g = BarGraph({90, 45, 10});
    g.texts.push_back({0, 80, "first", {"Arial", 10, false}, 0xFFFFFF, 90, 1});
    page.graphs.push_back(g);
    platform::RgbImage image;
    ASSERT_TRUE(page.Render(image));
    ASSERT_EQ(image.width, 320);
    ASSERT_EQ(image.height, 200);
    EXPECT_EQ(image.dpi, 96);
    EXPECT_EQ(image.At(0, 0), 0xFFFFFFu);
    // Plot frame: x from 64 px (-0.2) to 316 px (3), y from 180 (0) up to 10 (100).
    const auto px = [](double x) { return static_cast<int>(64 + (x + 0.2) / 3.2 * 252); };
    const auto py = [](double y) { return static_cast<int>(180 - y / 100 * 170); };
    EXPECT_EQ(image.At(px(1), py(20)), 0x4080FFu);  // inside the second bar
    EXPECT_EQ(image.At(px(2), py(5)), 0x4080FFu);
    EXPECT_EQ(image.At(px(2), py(30)), 0xFFFFFFu);    // above the third bar
    EXPECT_EQ(image.At(px(1.5), py(20)), 0xFFFFFFu);  // between bars
    // The white label inside the first bar, the value labels and title left of the axis.
    bool labelInBar = false;
    for (int y = py(80); y < py(80) + 30 && !labelInBar; ++y) {
        labelInBar = image.At(px(0), y) != 0x4080FFu;
    }
    EXPECT_TRUE(labelInBar);
    EXPECT_TRUE(Inked(image, 30, 0, 62, 200));
    EXPECT_TRUE(Inked(image, 0, 60, 28, 140));
    EXPECT_TRUE(Inked(image, 64, 182, 316, 200));  // x labels
}

TEST(ChartPage, PieSlicesLegendAndThreeD) {
    for (bool threeD : {false, true}) {
        Page page(320, 200);
        Graph g;
        g.plot = PlotType::kPie;
        g.plotArea = {0.05, 0.05, 0.6, 0.95};
        g.threeD = threeD;
        if (threeD) g.pie = {0.5, 0.4, 0.56, true};
        chart::Series s;
        s.values = {50, 30, 20};
        s.pointColours = {0x0000FF, 0x00FFFF, 0x00FF00};
        s.pointLabels = {"alpha", "beta", "gamma"};
        g.series.push_back(s);
        g.legend.side = chart::LegendSide::kRight;
        g.legend.area = {0.65, 0.05, 0.98, 0.95};
        page.graphs.push_back(g);
        platform::RgbImage image;
        ASSERT_TRUE(page.Render(image));
        // Plot area 16..192 x 10..190; centre (104, 100) flat, (104, 82) in 3D.
        const int cy = threeD ? 82 : 100;
        const int r = threeD ? 49 : 70;
        const int ry = threeD ? r / 2 : r;
        // The first half (50) runs clockwise from twelve o'clock: the right side.
        EXPECT_EQ(image.At(104 + r / 2, cy), 0x0000FFu) << threeD;
        // 30 % follows, then 20 % ends at twelve o'clock: upper left is the third.
        EXPECT_EQ(image.At(104 - r / 3, cy - ry / 2), 0x00FF00u) << threeD;
        EXPECT_EQ(image.At(104 - r / 2, cy + ry / 3), 0x00FFFFu) << threeD;
        // Legend: colour boxes and labels in its band.
        EXPECT_TRUE(Inked(image, 212, 12, 310, 30));
    }
}

TEST(ChartPage, BarsStandCentredOrFromTheirX) {
    struct Case {
        PlotType kind;
        bool fromX;
        int firstLeft, secondLeft;  // pixel columns where each series' bar starts
    };
    // x 0..10 over 100 px; bars at x = 2, 1 unit wide.
    const Case cases[] = {
        {PlotType::kGroupBars, false, 10, 20},
        {PlotType::kGroupBars, true, 20, 30},
        {PlotType::kStackedBars, true, 20, 20},
    };
    for (const Case& c : cases) {
        Page page(100, 50);
        Graph g;
        g.plotArea = {0, 0, 1, 1};
        g.plot = c.kind;
        g.barWidth = 1;
        g.barsFromX = c.fromX;
        g.xAxis.maximum = 10;
        g.xAxis.visible = false;
        g.yAxis.maximum = 2;
        g.yAxis.visible = false;
        g.x = {2};
        for (platform::RgbColour colour : {0xFF0000u, 0x0000FFu}) {
            chart::Series s;
            s.colour = colour;
            s.values = {1};
            g.series.push_back(s);
        }
        page.graphs.push_back(g);
        platform::RgbImage image;
        ASSERT_TRUE(page.Render(image));
        const int lowY = 40, highY = c.kind == PlotType::kStackedBars ? 10 : 40;
        EXPECT_EQ(image.At(c.firstLeft - 1, lowY), 0xFFFFFFu);
        EXPECT_EQ(image.At(c.firstLeft + 1, lowY), 0xFF0000u);
        EXPECT_EQ(image.At(c.secondLeft + 8, highY), 0x0000FFu);
        EXPECT_EQ(image.At(c.secondLeft + 11, highY), 0xFFFFFFu);
    }
}

TEST(ChartPage, EveryPlotKindDrawsEmptyHugeAndBrokenData) {
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::vector<double>> data = {
        {}, {0, 0, 0}, {1e300, 1e-300, 5}, {nan, inf, -inf, -5}, {7}};
    for (PlotType kind :
         {PlotType::kLines, PlotType::kStackedLines, PlotType::kStackedLinesFilled, PlotType::kBars,
          PlotType::kStackedBars, PlotType::kGroupBars, PlotType::kDeepBars, PlotType::kPie}) {
        for (const auto& values : data) {
            for (bool threeD : {false, true}) {
                Page page(200, 120);
                Graph g = BarGraph(values);
                g.plot = kind;
                g.threeD = threeD;
                g.series.push_back(g.series[0]);
                g.series[1].label = "second \xff\x01 bad bytes";
                g.yAxis.maximum = 100;  // fixed: values far above it
                g.legend.side = chart::LegendSide::kBottom;
                g.legend.area = {0, 0.9, 1, 1};
                page.graphs.push_back(g);
                platform::RgbImage image;
                ASSERT_TRUE(page.Render(image));
                EXPECT_FALSE(page.ToSvg().empty());
            }
        }
    }
    Page empty(0, 0);
    platform::RgbImage image;
    EXPECT_FALSE(empty.Render(image));
    EXPECT_TRUE(empty.ToSvg().empty());
}

TEST(ChartPage, SvgIsWellFormedAndNamesItsTexts) {
    Page page(320, 200);
    Graph g = BarGraph({3, 2, 1});
    g.texts.push_back({0, 1, "<tcp & udp>", {"Arial", 10, false}, 0, 90, 0});
    g.title = "Bytes \"sent\"";
    page.graphs.push_back(g);
    const std::string svg = page.ToSvg();
    ASSERT_FALSE(svg.empty());
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_NE(svg.find("width=\"320px\""), std::string::npos);
    EXPECT_NE(svg.find(">&lt;tcp &amp; udp&gt;</text>"), std::string::npos);
    EXPECT_NE(svg.find(">Bytes &quot;sent&quot;</text>"), std::string::npos);
    EXPECT_NE(svg.find("rotate(-90.00"), std::string::npos);
    EXPECT_NE(svg.find(">Bytes</text>"), std::string::npos);  // axis title
    EXPECT_TRUE(BalancedXml(svg));
}

// The width of a placed text, measured as the kit measures it.
double PlacedWidth(cairo_t* cr, const chart::PlacedText& t) {
    cairo_select_font_face(cr, t.font.family.c_str(), CAIRO_FONT_SLANT_NORMAL,
                           t.font.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, t.pixels);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, t.text.c_str(), &extents);
    return extents.x_advance;
}

// Bar labels inside and above their bars, and pie labels, that would reach
// out of the plot area or the page end in an ellipsis at its edge.
TEST(ChartText, LongLabelsAreShortenedToStayInside) {
    const std::string label = "a label far longer than any bar of this chart could ever hold";
    const chart::Font font{"Arial", 10, false};
    Page page(320, 200);
    Graph bars = BarGraph({90, 45, 10});  // plot area 64..316.8 x 10..180 pixels
    bars.texts = {{0.35, 88, label, font, 0xFFFFFF, 90, 1, true},
                  {1.35, 47, label, font, 0, 90, 0, true},
                  {2.35, 12, "short", font, 0, 90, 0, true}};
    page.graphs.push_back(bars);
    Graph pie;
    pie.plot = PlotType::kPie;
    pie.plotArea = {0.3, 0.05, 0.7, 0.95};
    chart::Series slices;
    slices.values = {1, 1};
    slices.pointLabels = {label, label};
    pie.series.push_back(slices);
    page.graphs.push_back(pie);

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 320, 200);
    cairo_t* cr = cairo_create(surface);
    std::vector<chart::PlacedText> texts;
    page.Draw(cr, &texts);
    int shortened = 0;
    bool shortKept = false;
    for (const chart::PlacedText& t : texts) {
        shortKept = shortKept || t.text == "short";
        if (t.text.rfind("a label", 0) != 0) continue;
        ++shortened;
        EXPECT_LT(t.text.size(), label.size());
        EXPECT_EQ(t.text.substr(t.text.size() - 3), "\u2026");
        const double width = PlacedWidth(cr, t);
        if (t.angle == 90) {  // reads upwards from its start
            EXPECT_LE(t.y, 180.5) << t.text;
            EXPECT_GE(t.y - width, 9.5) << t.text;
        } else {
            EXPECT_GE(t.x, 1.5) << t.text;
            EXPECT_LE(t.x + width, 318.5) << t.text;
        }
    }
    EXPECT_EQ(shortened, 4);
    EXPECT_TRUE(shortKept);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

TEST(ChartText, InvalidBytesAndControlsBecomeQuestionMarks) {
    EXPECT_EQ(chart::SanitizeText("ok \xc3\xa4 \xe2\x82\xac"), "ok \xc3\xa4 \xe2\x82\xac");
    EXPECT_EQ(chart::SanitizeText("a\xff"
                                  "b\x01\xc3"),
              "a?b??");
    EXPECT_EQ(chart::SanitizeText("\xc0\xaf\xed\xa0\x80"), "?????");  // overlong, surrogate
}

}  // namespace
