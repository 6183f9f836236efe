/*
 * Tests ReportChart, which turns one sorted numeric report column into bar or pie entries and
 * encodes them as images, along with the chart image, style palette and data-source classes it
 * draws with. FakeChartSource answers ReportChart's source calls from a vector of label and value
 * rows plus a Total row at index RowCount(). It sorts descending only on column 2 and can be set
 * to fail the sort or give a text total. Builds are checked through their entry lists, and output
 * through PNGs decoded in memory and SVG and BMP files read back from a per-process temporary
 * folder.
 */
#include "stats/reports/report_chart.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "stats/reports/chart_data_source.h"
#include "stats/reports/chart_image.h"
#include "stats/reports/chart_object_style.h"
#include "stats/reports/chart_page.h"
#include "tests/platform/chart/font_cache_release.h"
#include "tests/platform/image/png_test_reader.h"

namespace {

// Rows of one numeric column, sorted descending when asked, and a Total.
class FakeChartSource : public IF_ReportChartSource {
  public:
    // Label and value pairs. total is answered for the row one past the last, index RowCount().
    std::vector<std::pair<std::string, double>> rows;
    double total = 0;
    bool totalIsText = false;
    bool sortFails = false;
    // The direction of the last successful sort. Build is expected to ask for 32.
    int sortedDirection = 0;

    // Any column but 2 is refused, so a Build over another column fails. The sort is descending
    // whatever the direction, and stable_sort keeps equal values in their input order.
    bool SortRows(int column, int direction) override {
        if (sortFails || column != 2) return false;
        sortedDirection = direction;
        std::stable_sort(rows.begin(), rows.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
        return true;
    }
    long RowCount() override { return static_cast<long>(rows.size()); }
    // The Total row is index RowCount(). It reports failure when totalIsText, which Build must
    // treat as a refusal.
    bool NumberCell(int column, long row, double& value) override {
        if (row == RowCount()) {
            value = total;
            return !totalIsText;
        }
        if (row < 0 || row > RowCount()) return false;
        value = rows[static_cast<size_t>(row)].second;
        return true;
    }
    std::string Heading(int) override { return "Bytes"; }
    std::string RowLabel(long row) override { return rows[static_cast<size_t>(row)].first; }
};

// Labels are host0, host1 and so on in input order and the total is their sum, so an entry's label
// shows which input row it came from after sorting: in {10, 60, 30}, 60 is host1.
FakeChartSource Rows(std::vector<double> values) {
    FakeChartSource s;
    for (size_t i = 0; i < values.size(); ++i) {
        s.rows.emplace_back("host" + std::to_string(i), values[i]);
        s.total += values[i];
    }
    return s;
}

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ReportChartTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id in the folder name keeps test processes running side by side apart.
        dir_ = std::filesystem::temp_directory_path() /
               ("vexa_report_chart_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // A failed encode is marked by the EXPECT, and the string is still decoded, so callers check
    // png.ok.
    DecodedPng SavedPng(ReportChart& chart) {
        std::string png;
        EXPECT_TRUE(chart.EncodePng(png));
        return DecodePng(png);
    }

    std::filesystem::path dir_;
};

TEST_F(ReportChartTest, TypesPickKindSizeLegendAndThreshold) {
    struct Case {
        int type;
        int kind;
        bool large;
        bool legend;
        int width, height;
    };
    const Case cases[] = {
        {1, ReportChart::kBar, false, false, 320, 200},
        {2, ReportChart::kBar, true, false, 640, 400},
        {3, ReportChart::kBar3D, false, false, 320, 200},
        {4, ReportChart::kBar3D, true, false, 640, 400},
        {5, ReportChart::kPie, false, true, 320, 200},
        {6, ReportChart::kPie, true, true, 640, 400},
        {7, ReportChart::kPie3D, false, true, 320, 200},
        {8, ReportChart::kPie3D, true, true, 640, 400},
        {9, ReportChart::kBar, true, false, 640, 400},
    };
    // One ReportChart serves every type. LastChart must return the same omChart for all small
    // types and another for all large types, so each size's image object is made once and kept.
    ReportChart chart;
    // Large and small charts are two objects made once each.
    omChart* smallChart = nullptr;
    omChart* largeChart = nullptr;
    for (const Case& c : cases) {
        FakeChartSource source = Rows({10, 60, 30});
        ASSERT_TRUE(chart.Build(c.type, 5, source, 2)) << c.type;
        omChart*& made = c.large ? largeChart : smallChart;
        if (!made) made = chart.LastChart();
        EXPECT_EQ(chart.LastChart(), made) << c.type;
        EXPECT_EQ(source.sortedDirection, 32);
        EXPECT_EQ(chart.Kind(), c.kind) << c.type;
        EXPECT_EQ(chart.IsLarge(), c.large) << c.type;
        EXPECT_EQ(chart.HasLegend(), c.legend) << c.type;
        EXPECT_EQ(chart.Width(), c.width);
        EXPECT_EQ(chart.Height(), c.height);
        EXPECT_EQ(chart.Title(), "Bytes");
        ASSERT_EQ(chart.EntryCount(), 3);
        EXPECT_EQ(chart.EntryAt(0).label, "host1");  // sorted: 60, 30, 10
        EXPECT_EQ(chart.EntryAt(2).value, 10);
        EXPECT_FALSE(chart.HasRest());
    }
    EXPECT_NE(smallChart, nullptr);
    EXPECT_NE(largeChart, nullptr);
    EXPECT_NE(smallChart, largeChart);

    // Types outside 1 to 9 are refused, and a refused build leaves nothing to encode, even on an
    // object that built successfully before.
    for (int type : {0, 10, -1}) {
        FakeChartSource source = Rows({1});
        EXPECT_FALSE(chart.Build(type, 5, source, 2)) << type;
        std::string png;
        EXPECT_FALSE(chart.EncodePng(png));
    }
}

TEST_F(ReportChartTest, EntriesRestAndOther) {
    ReportChart chart;
    {  // A small pie: the third row is 4 % of the total, under the 5 % threshold.
        // Sorted 50, 40, 4, 3, 3 of a total of 100: 50 and 40 become entries, 4 is 4 % and ends
        // them, and Other takes 4 + 3 + 3 = 10.
        FakeChartSource source = Rows({3, 40, 4, 50, 3});
        ASSERT_TRUE(chart.Build(5, 5, source, 2));
        ASSERT_EQ(chart.EntryCount(), 3);
        EXPECT_TRUE(chart.HasRest());
        EXPECT_EQ(chart.EntryAt(1).value, 40);
        EXPECT_EQ(chart.EntryAt(2).label, "Other");
        EXPECT_EQ(chart.EntryAt(2).value, 10);
        EXPECT_EQ(chart.EntryAt(2).colour, 0x00FF00u);  // third colour of the palette
        // The large pie's threshold is 3 %: 4 % stays an entry, 3 % ends them.
        source = Rows({3, 40, 4, 50, 3});
        // Sorted the same way, 50, 40 and 4 are entries, the first 3 is 3 % and ends them, and
        // Other is 3 + 3 = 6.
        ASSERT_TRUE(chart.Build(6, 5, source, 2));
        ASSERT_EQ(chart.EntryCount(), 4);
        EXPECT_EQ(chart.EntryAt(2).value, 4);
        EXPECT_EQ(chart.EntryAt(3).value, 6);
    }
    {  // k = 5 over 3 rows: three bars, no rest.
        FakeChartSource source = Rows({5, 7, 9});
        ASSERT_TRUE(chart.Build(1, 5, source, 2));
        EXPECT_EQ(chart.EntryCount(), 3);
        EXPECT_FALSE(chart.HasRest());
    }
    {  // k = 20 is cut to 15 entries plus the rest.
        std::vector<double> values;
        for (int i = 0; i < 30; ++i) values.push_back(100 + i);
        FakeChartSource source = Rows(values);
        // Values 100 to 129 sort to 129 first. The 15 kept entries are 129 down to 115, and Other
        // is the Total minus their sum.
        ASSERT_TRUE(chart.Build(2, 20, source, 2));
        ASSERT_EQ(chart.EntryCount(), 16);
        EXPECT_EQ(chart.EntryAt(0).value, 129);
        EXPECT_EQ(chart.EntryAt(15).label, "Other");
        double shown = 0;
        for (int i = 0; i < 15; ++i) shown += chart.EntryAt(i).value;
        EXPECT_EQ(chart.EntryAt(15).value, source.total - shown);
        EXPECT_EQ(chart.EntryAt(15).colour, 0x3399CCu);
    }
    {  // A row of 0 ends a bar chart; a rest equal to 0 adds no entry.
        // Sorted 8, 0, 0: the first zero ends the entries and sets HasRest. The rest, 8 - 8 = 0,
        // adds no Other entry, leaving one entry.
        FakeChartSource source = Rows({8, 0, 0});
        ASSERT_TRUE(chart.Build(1, 5, source, 2));
        EXPECT_EQ(chart.EntryCount(), 1);
        EXPECT_TRUE(chart.HasRest());
    }
    {  // A Total below the sum of the entries adds no negative rest.
        // k = 2 keeps 8 and 6. Total 10 minus 14 would be -4, so no Other entry is added.
        FakeChartSource source = Rows({8, 6, 4});
        source.total = 10;
        ASSERT_TRUE(chart.Build(1, 2, source, 2));
        EXPECT_EQ(chart.EntryCount(), 2);
    }
    {  // Labels are cut to 74 bytes, never inside a UTF-8 character.
        FakeChartSource source = Rows({1});
        // 73 ASCII bytes come before a two-byte character whose bytes would be the 74th and 75th.
        // A cut at 74 would split it, so the label stops after 73.
        source.rows[0].first = std::string(73, 'a') + "\xc3\xa4" + "tail";
        ASSERT_TRUE(chart.Build(1, 5, source, 2));
        EXPECT_EQ(chart.EntryAt(0).label, std::string(73, 'a'));
    }
}

TEST_F(ReportChartTest, RefusesTextTotalAndFailedSort) {
    ReportChart chart;
    FakeChartSource text = Rows({3, 2});
    text.totalIsText = true;
    EXPECT_FALSE(chart.Build(5, 5, text, 2));
    FakeChartSource unsorted = Rows({3, 2});
    unsorted.sortFails = true;
    EXPECT_FALSE(chart.Build(5, 5, unsorted, 2));
    FakeChartSource wrongColumn = Rows({3, 2});
    EXPECT_FALSE(chart.Build(5, 5, wrongColumn, 7));
}

TEST_F(ReportChartTest, BarChartPngHasSizeColoursAndLabels) {
    ReportChart chart;
    FakeChartSource source = Rows({100, 30, 60});
    ASSERT_TRUE(chart.Build(1, 5, source, 2));
    const DecodedPng png = SavedPng(chart);
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.width, 320);
    EXPECT_EQ(png.height, 200);
    EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(png.pixelsPerMetre, 3780u);  // 96 dpi
    // Plot area: x from 85 px (x = -0.2) to 316.8 px (x = 3); y axis 0..100
    // from 194 px up to 10 px. Bar i stands from i to i + 0.7; sorted: 100, 60, 30.
    const auto px = [](double x) { return static_cast<int>(85 + (x + 0.2) / 3.2 * 231.8); };
    const auto py = [](double y) { return static_cast<int>(194 - y / 100 * 184); };
    EXPECT_EQ(png.At(px(0.1), py(10)), 0x4080FFu);
    EXPECT_EQ(png.At(px(2.6), py(10)), 0x4080FFu);
    EXPECT_EQ(png.At(px(2.35), py(50)), 0xFFFFFFu);  // above the third bar (30)
    EXPECT_TRUE(png.Clear(px(2.35), py(50)));        // white is transparent
    EXPECT_EQ(png.At(px(0.85), py(10)), 0xFFFFFFu);  // between bars
    EXPECT_EQ(png.At(px(-0.1), py(10)), 0xFFFFFFu);  // the gap before the first
    // The labels of the first two bars (at or above half the axis) are white
    // inside them; the third's stands in black above it.
    bool whiteInBar = false, blackAboveBar = false;
    // From py(98) down to py(60) at x = 0.35 the column is inside the 100 bar, whose colour is not
    // white, so any white pixel there is label text.
    for (int y = py(98); y < py(60); ++y) whiteInBar |= png.At(px(0.35), y) == 0xFFFFFFu;
    // From 90 down to 31 on the axis, above the 30 bar's top, any pixel that is not white at its
    // centre is its label.
    for (int y = py(90); y < py(31); ++y) blackAboveBar |= png.At(px(2.35), y) != 0xFFFFFFu;
    EXPECT_TRUE(whiteInBar);
    EXPECT_TRUE(blackAboveBar);
    // Value labels and the vertical title left of the axis.
    bool axisText = false, title = false;
    for (int y = 0; y < 200; ++y) {
        // Columns 58 to 81 and 30 to 55 both lie left of the plot area, which starts at 85 px.
        for (int x = 58; x < 82; ++x) axisText |= png.At(x, y) != 0xFFFFFFu;
        for (int x = 30; x < 56; ++x) title |= png.At(x, y) != 0xFFFFFFu;
    }
    EXPECT_TRUE(axisText);
    EXPECT_TRUE(title);
}

// Long learned names: a bar's label stops at the plot area's edge rather than
// running off the image, and pie labels stop short of the image's edges.
TEST_F(ReportChartTest, LongLabelsStayInsideTheImage) {
    const std::string name = "a learned name much longer than the chart is high or wide";
    ReportChart bars;
    FakeChartSource tall = Rows({100, 30});
    tall.rows[1].first = name;
    ASSERT_TRUE(bars.Build(1, 5, tall, 2));
    DecodedPng png = SavedPng(bars);
    ASSERT_TRUE(png.ok);
    // The short bar's label reads upwards from above it and stops at the plot
    // area's top (row 10 of 200) over that bar (x 211 to 285).
    for (int y = 0; y < 9; ++y) {
        for (int x = 215; x < 281; ++x) EXPECT_EQ(png.At(x, y), 0xFFFFFFu) << x << "," << y;
    }

    // Type 5 is the small flat pie and type 8 the large 3D one. For both, the two outermost pixel
    // columns on each side must stay white in every row.
    for (int type : {5, 8}) {
        ReportChart pie;
        FakeChartSource slices = Rows({40, 35, 25});
        for (auto& row : slices.rows) row.first = name + " " + row.first;
        ASSERT_TRUE(pie.Build(type, 5, slices, 2));
        png = SavedPng(pie);
        ASSERT_TRUE(png.ok);
        for (int y = 0; y < png.height; ++y) {
            for (int x : {0, 1, png.width - 2, png.width - 1}) {
                EXPECT_EQ(png.At(x, y), 0xFFFFFFu) << type << ": " << x << "," << y;
            }
        }
    }
}

TEST_F(ReportChartTest, PieChartPngHasPaletteColoursInItsSlices) {
    for (int type : {6, 8}) {
        ReportChart chart;
        FakeChartSource source = Rows({50, 25, 25});
        ASSERT_TRUE(chart.Build(type, 5, source, 2));
        const DecodedPng png = SavedPng(chart);
        ASSERT_TRUE(png.ok);
        ASSERT_EQ(png.width, 640);
        ASSERT_EQ(png.height, 400);
        // Plot area 32..608 x 20..380; flat: centre (320, 200), radius 144;
        // 3D: centre (320, 164), radius 100.8, half as high.
        const bool threeD = type == 8;
        // In 3D the radius 100.8 truncates to 100 and the vertical radius is half of it. Points at
        // half the radius and a third of the vertical radius fall inside each slice.
        const int cy = threeD ? 164 : 200;
        const int r = threeD ? 100 : 144;
        const int ry = threeD ? 50 : 144;
        EXPECT_EQ(png.At(320 + r / 2, cy), 0x0000FFu) << type;           // first half: right
        EXPECT_EQ(png.At(320 - r / 2, cy + ry / 3), 0x00FFFFu) << type;  // second: lower left
        EXPECT_EQ(png.At(320 - r / 2, cy - ry / 3), 0x00FF00u) << type;  // third: upper left
        // Labels beside the pie.
        bool labelRight = false;
        for (int x = 320 + r + 2; x < 640; ++x) {
            for (int y = cy - 20; y < cy + 20; ++y) labelRight |= png.At(x, y) != 0xFFFFFFu;
        }
        EXPECT_TRUE(labelRight) << type;
        const auto legend = chart.Legend();
        ASSERT_EQ(legend.size(), 3u);
        EXPECT_EQ(legend[0].colour, 0xFF0000u);  // blue as COLORREF
        EXPECT_EQ(legend[1].colour, 0xFFFF00u);  // cyan
        // Legend entries follow the sorted entries, so the first holds the 50 slice.
        EXPECT_EQ(legend[0].value, 50u);
    }
}

// Byte counts in the millions label the value axis in plain numbers with
// their letter, as load over time does, never in exponent form.
TEST_F(ReportChartTest, LargeCountsLabelTheAxisInPlainNumbers) {
    ReportChart chart;
    FakeChartSource source = Rows({2.4e6, 1.1e6});
    ASSERT_TRUE(chart.Build(1, 5, source, 2));
    const omReportChartPage page(chart.Width(), chart.Height(), chart.Kind(), chart);
    const auto svg = dir_ / "bytes.svg";
    ASSERT_TRUE(page.SaveSvg(svg));
    const std::string document = ReadAll(svg);
    // The SVG must hold an axis label ending in " M" just before a tag, and no "e+0" exponent
    // anywhere.
    EXPECT_NE(document.find(" M<"), std::string::npos) << document;
    EXPECT_EQ(document.find("e+0"), std::string::npos) << document;
}

TEST_F(ReportChartTest, EmptyAndHugeDataDrawWithoutCrash) {
    ReportChart chart;
    FakeChartSource empty = Rows({});
    for (int type = 1; type <= 9; ++type) {
        // Building over no rows succeeds for every type with no entries, and the empty chart still
        // encodes.
        ASSERT_TRUE(chart.Build(type, 5, empty, 2)) << type;
        EXPECT_EQ(chart.EntryCount(), 0);
        std::string png;
        EXPECT_TRUE(chart.EncodePng(png));
    }
    // 1.8e19 is close to the top of the unsigned 64-bit range, and every type must still draw and
    // save such values as a BMP.
    FakeChartSource huge = Rows({1.8e19, 9e18, 1});
    for (int type = 1; type <= 9; ++type) {
        ASSERT_TRUE(chart.Build(type, 5, huge, 2)) << type;
        EXPECT_TRUE(chart.Save(dir_ / "huge.bmp", omChart::kFormatBmp, 0, 0));
    }
}

// A graph of one bar whose edges fall on whole pixels: white and one colour.
class OneBarGraph : public omQCGraphWnd {
  public:
    void DrawGraph(chart::Graph& g, const omQCPage&) override {
        // Both axes are hidden, so the image holds only the bar's colour and the white background.
        g.plotArea = {0, 0, 1, 1};
        g.plot = chart::PlotType::kBars;
        g.barWidth = 2;
        g.xAxis.maximum = 10;
        g.xAxis.visible = false;
        g.yAxis.visible = false;
        g.x = {5};
        chart::Series bar;
        bar.colour = 0x4080FF;
        bar.values = {0.5};
        g.series.push_back(bar);
    }
};

TEST(ChartImage, TwoColourChartSavesAsOneBitPaletteWithWhiteTransparent) {
    omChart chart(100, 50);
    ASSERT_EQ(chart.Create(24), omChart::kOk);
    chart.SetTransparentColor(0xFFFFFF, true);
    omQCPage page(100, 50, 120);
    page.AddGraph(std::make_unique<OneBarGraph>());
    ASSERT_EQ(chart.Render(&page), omChart::kOk);
    EXPECT_EQ(chart.Resolution(), 120);
    const auto path = std::filesystem::temp_directory_path() / "vexa_two_colour_chart.png";
    ASSERT_EQ(chart.Save(path, omChart::kFormatPng, 256, 6), omChart::kOk);
    const DecodedPng png = DecodePng(ReadAll(path));
    std::filesystem::remove(path);
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_PALETTE);
    // With only two colours in the image, the saved palette shrinks to two entries at one bit per
    // pixel.
    EXPECT_EQ(png.bitDepth, 1);
    EXPECT_EQ(png.paletteSize, 2);
    EXPECT_EQ(png.At(50, 40), 0x4080FFu);
    EXPECT_FALSE(png.Clear(50, 40));
    EXPECT_EQ(png.At(10, 10), 0xFFFFFFu);
    EXPECT_TRUE(png.Clear(10, 10));

    // The vector form names no texts here but is a whole document.
    const auto svg = std::filesystem::temp_directory_path() / "vexa_two_colour_chart.svg";
    ASSERT_TRUE(page.SaveSvg(svg));
    const std::string document = ReadAll(svg);
    std::filesystem::remove(svg);
    EXPECT_NE(document.find("<svg"), std::string::npos);
    EXPECT_NE(document.find("</svg>"), std::string::npos);

    // 24-bit: the transparent colour is marked as such.
    const auto bmp = std::filesystem::temp_directory_path() / "vexa_two_colour_chart.bmp";
    ASSERT_EQ(chart.Save(bmp, omChart::kFormatBmp, 1, 0), omChart::kOk);
    const std::string bytes = ReadAll(bmp);
    std::filesystem::remove(bmp);
    // 54 header bytes plus 3 bytes per pixel for 100 by 50 pixels is 15054. A row of 300 bytes
    // needs no padding to a multiple of four. Byte 28 of a BMP header is its bits-per-pixel field.
    ASSERT_EQ(bytes.size(), 54u + 100 * 50 * 3);
    EXPECT_EQ(bytes[28], 24);
}

TEST(ChartImage, ResultCodes) {
    omChart chart(100, 50);
    omQCPage page(100, 50);
    // Render and Save report their own codes before Create, and a second Create is refused.
    EXPECT_EQ(chart.Render(&page), omChart::kNothingToRender);  // not created
    EXPECT_EQ(chart.Save(std::filesystem::temp_directory_path() / "vexa_never.png",
                         omChart::kFormatPng, 0, 0),
              omChart::kNotCreated);
    ASSERT_EQ(chart.Create(24), omChart::kOk);
    EXPECT_EQ(chart.Create(24), omChart::kAlreadyCreated);
    EXPECT_EQ(chart.Render(nullptr), omChart::kNothingToRender);
    // A folder that cannot be made: its parent is a file.
    const auto blocker = std::filesystem::temp_directory_path() / "vexa_chart_blocker";
    std::ofstream(blocker) << "x";
    EXPECT_EQ(chart.Save(blocker / "y.png", omChart::kFormatPng, 256, 6), omChart::kCannotWrite);
    std::filesystem::remove(blocker);
    EXPECT_EQ(chart.Save(blocker.string() + ".gif", 3, 0, 0), omChart::kCannotWrite);
    omChart flat(0, 10);
    EXPECT_EQ(flat.Create(24), omChart::kBadSize);
    // A zero width is a bad size, while a width of 1 << 20 = 1,048,576 gets past the size check
    // but fails at creation.
    omChart huge(1 << 20, 10);
    EXPECT_EQ(huge.Create(24), omChart::kCannotCreate);
}

TEST(ChartStyles, DefaultPaletteAndStyles) {
    const omChartObjectStylePalette& palette = GetDefaultChartStylePalette();
    // The default palette is one shared object: each call returns the same address.
    EXPECT_EQ(&palette, &GetDefaultChartStylePalette());
    ASSERT_EQ(palette.GetCount(), 12);
    EXPECT_STREQ(palette.GetTypeName(), "CHART_OBJ_STYLE_LIST");
    const chart::Colour expected[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
                                      0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080};
    for (int i = 0; i < 12; ++i) {
        const omChartObjectStyle* style = palette.StyleAt(i);
        ASSERT_NE(style, nullptr);
        EXPECT_EQ(style->GetRgb(), expected[i]);
        EXPECT_EQ(style->GetStyle1(), -1);
        EXPECT_EQ(style->GetStyle2(), 0);
        EXPECT_EQ(style->GetStyle3(), -1);
    }
    EXPECT_EQ(palette.StyleAt(0)->GetColor(), 0x0000FFu);  // COLORREF of red
    const omChartObjectStyle& fallback = GetDefaultChartObjectStyle();
    EXPECT_EQ(fallback.GetRgb(), 0x808080u);
    EXPECT_EQ(fallback.GetStyle2(), 0);
    // A style made by CreateInstance has colour 0 and style2 of -1, unlike the palette's entries,
    // whose style2 is 0.
    omRef<omValBaseData> made(omChartObjectStyle::CreateInstance());
    const auto& fresh = static_cast<const omChartObjectStyle&>(*made);
    EXPECT_STREQ(fresh.GetTypeName(), "CHART_OBJ_STYLE");
    EXPECT_EQ(fresh.GetColor(), 0u);
    EXPECT_EQ(fresh.GetStyle2(), -1);
    omRef<omValBaseData> copy(palette.Clone());
    EXPECT_TRUE(copy->Equals(palette));
}

// A ring of four positions with two series; the next period writes position 1.
class RingSource : public omChartDataSource {
  public:
    int GetHistoryLength() const override { return 4; }
    platform::RecursiveLock& GetLock() override { return lock_; }
    int GetSeriesCount() const override { return 2; }
    int GetCurrentPosition() const override { return 1; }
    const double* GetXValues() override { return xs_; }
    double* GetYBuffer(int series) override {
        return series == 0 ? first_ : series == 1 ? second_ : nullptr;
    }
    const omChartObjectStyle& GetSeriesStyle(int series) const override {
        return series == 0 ? *GetDefaultChartStylePalette().StyleAt(2)
                           : omChartDataSource::GetSeriesStyle(series);
    }
    std::string GetSeriesLabel(int series) const override { return series ? "Other" : "tcp"; }

  private:
    platform::RecursiveLock lock_;
    double xs_[4] = {0, 1, 2, 3};
    double first_[4] = {40, 10, 20, 30};  // oldest at 1: 10, 20, 30, 40
    double second_[4] = {4, 1, 2, 3};
};

TEST(ChartDataSource, DataSetRunsOldestFirstWithStylesAndLabels) {
    RingSource source;
    chart::Graph graph;
    std::lock_guard guard(source.GetLock());
    // MakeDataSet is called with the source's lock held. It unrolls each ring from the current
    // position 1, so {40, 10, 20, 30} becomes 10, 20, 30, 40, while the x values are taken in
    // their stored order.
    source.MakeDataSet(graph);
    EXPECT_EQ(source.DataSetGraph(), &graph);
    EXPECT_EQ(graph.x, (std::vector<double>{0, 1, 2, 3}));
    ASSERT_EQ(graph.series.size(), 2u);
    EXPECT_EQ(graph.series[0].values, (std::vector<double>{10, 20, 30, 40}));
    EXPECT_EQ(graph.series[1].values, (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(graph.series[0].colour, 0x0000FFu);  // third style of the palette
    EXPECT_EQ(graph.series[1].colour, 0x808080u);  // the default style
    EXPECT_EQ(graph.series[0].label, "tcp");
}

}  // namespace
