/*
 * Builds the bar and pie charts of an HTML report from one statistics column. Build sorts the
 * source descending and reads the top rows and the Total row through IF_ReportChartSource, which
 * StatDataSrcChartSource implements over CStatDataSrc. It fills ReportChart's fixed entry array,
 * adding a rest entry when rows were left out, then renders an omReportChartPage whose one graph
 * reads those entries back through EntryAt. The drawn chart stays in last_ for Save and EncodePng
 * until the next build clears it.
 */
#include "stats/reports/report_chart.h"

#include <algorithm>
#include <cmath>

#include "foundation/ui/ug_cell.h"
#include "resources/string_table.h"
#include "stats/reports/chart_object_style.h"
#include "stats/stat_data_src.h"

namespace {

// Dots per inch of every chart page.
constexpr int kResolution = 96;
// String-table id of the label given to the rest entry.
constexpr uint32_t kOtherString = 240;
// All bars of a bar graph share this one colour; only pies use the palette.
constexpr chart::Colour kBarColour = 0x4080FF;

// Cuts a label to at most `limit` bytes without splitting a UTF-8 character.
std::string CutLabel(std::string label, size_t limit) {
    // A label that fits is returned whole.
    if (label.size() <= limit) return label;
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(label[end]) & 0xC0) == 0x80) --end;
    label.resize(end);
    return label;
}

}  // namespace

// ---- StatDataSrcChartSource ----

bool StatDataSrcChartSource::SortRows(int column, int direction) {
    // The column must exist and have a non-negative id; otherwise nothing is sorted.
    if (column < 0 || column >= source_.GetColumnCount() || source_.GetColumnId(column) < 0) {
        return false;
    }
    source_.SetSort(column, direction);
    // The build result is the sort result, so a failed rebuild makes Build fail.
    return source_.Rebuild();
}

long StatDataSrcChartSource::RowCount() { return source_.GetNumRows(); }

bool StatDataSrcChartSource::NumberCell(int column, long row, double& value) {
    CUGCell cell;
    // Only 32-bit and 64-bit unsigned cells count as numbers; text and any other type give false,
    // as does a missing cell.
    if (source_.GetCell(column, row, &cell) != kUgSuccess) return false;
    switch (cell.GetDataType()) {
        case CUGCell::kTypeUInt32:
            value = static_cast<double>(cell.GetUInt32());
            return true;
        case CUGCell::kTypeUInt64:
            value = static_cast<double>(cell.GetUInt64());
            return true;
        default:
            return false;
    }
}

std::string StatDataSrcChartSource::Heading(int column) {
    CUGCell cell;
    std::string text;
    // Row -1 is the heading cell; when it cannot be read, the heading is empty.
    if (source_.GetCell(column, -1, &cell) == kUgSuccess) cell.GetTextCopy(text);
    return text;
}

std::string StatDataSrcChartSource::RowLabel(long row) { return source_.GetRowLabel(row); }

// ---- ReportChart ----

ReportChart::ReportChart() = default;
ReportChart::~ReportChart() = default;

std::unique_ptr<ReportChartMaker> NewReportChart() { return std::make_unique<ReportChart>(); }

// The direction argument is ignored, because the chart always shows the largest rows.
bool ReportChart::Build(int chartType, int entries, CStatDataSrc& source, int column,
                        int /*sortDirection*/) {
    StatDataSrcChartSource adapter(source);
    return Build(chartType, entries, adapter, column);
}

bool ReportChart::Build(int chartType, int entries, IF_ReportChartSource& source, int column) {
    // Cleared first so that a failed build leaves no entries and a null last_, making Save and
    // EncodePng return false.
    last_ = nullptr;
    count_ = 0;
    rest_ = false;
    if (chartType <= 0 || chartType > 9) return false;
    double threshold = 0;
    if (chartType <= 8) {
        // Types 1 to 8 come in small and large pairs: type 5 gives kind (5 - 1) / 2 = 2 (pie) and,
        // since 5 is odd, small; type 8 gives kind 3 (3D pie) and large. Only pies have a legend,
        // and only they drop rows below 5% (small) or 3% (large) of the Total.
        kind_ = (chartType - 1) / 2;
        large_ = chartType % 2 == 0;
        legend_ = kind_ >= kPie;
        if (legend_) threshold = large_ ? 0.03 : 0.05;
    } else {
        // Type 9 keeps threshold 0, so it drops only rows that are not above zero.
        kind_ = kBar;
        large_ = true;
        legend_ = false;
    }

    if (!source.SortRows(column, CStatDataSrc::kSortDescending)) return false;

    // Each size has its own chart, made on first use and reused afterwards. When Create fails, the
    // slot stays empty and the next build tries again.
    std::unique_ptr<omChart>& slot = large_ ? large_chart_ : small_;
    if (!slot) {
        auto made = large_ ? std::make_unique<omChart>(kLargeWidth, kLargeHeight)
                           : std::make_unique<omChart>(kSmallWidth, kSmallHeight);
        if (made->Create(24) != omChart::kOk) return false;
        slot = std::move(made);
    }
    omChart& target = *slot;
    width_ = target.Width();
    height_ = target.Height();
    title_ = source.Heading(column);
    // White is made transparent, matching the page's white background.
    target.SetTransparentColor(0xFFFFFF, true);

    // A negative row count is read as no rows.
    const long rows = std::max(0L, source.RowCount());
    double total = 0;
    // The Total row sits at index rows, just past the data rows. Without a numeric Total the build
    // fails before any entry is written.
    if (!source.NumberCell(column, rows, total)) return false;
    // Entries are capped at 15 so that one of the 16 slots stays free for the rest entry. For
    // example, entries 20 with 30 rows gives used 15 and sets rest_.
    const long limit = std::clamp(entries, 1, kCapacity - 1);
    long used = rows;
    if (limit < rows) {
        used = limit;
        rest_ = true;
    }
    double sum = 0;
    for (long i = 0; i < used; ++i) {
        double value = 0;
        // Rows are sorted descending, so the first row that is not a number or does not exceed the
        // threshold ends the list, and the rest entry covers it. For example, a small pie with
        // Total 1000 has threshold 50, so a row of 40 stops it.
        if (!source.NumberCell(column, i, value) || !(value > threshold * total)) {
            rest_ = true;
            break;
        }
        // count_ is at most 14 here, so this index and the rest entry's stay within the 16 slots.
        Entry& e = entries_[static_cast<size_t>(count_)];
        e.value = value;
        e.label = CutLabel(source.RowLabel(i), kMaxLabel);
        e.colour = kPalette[static_cast<size_t>(count_)];
        ++count_;
        sum += value;
    }
    // The rest entry holds what the Total counts beyond the entries shown; a
    // Total below their sum (which would draw a negative slice) adds none.
    if (rest_ && total - sum > 0) {
        Entry& e = entries_[static_cast<size_t>(count_)];
        e.value = total - sum;
        e.label = std::string(LoadResString(kOtherString));
        e.colour = kPalette[static_cast<size_t>(count_)];
        ++count_;
    }

    // The page gets its graph from this holder, which must outlive the render.
    omReportChartPage page(width_, height_, kind_, *this);
    if (target.Render(&page) != omChart::kOk) return false;
    // Only a successful render makes this chart the one Save and EncodePng use.
    last_ = &target;
    return true;
}

bool ReportChart::Save(const std::filesystem::path& path, int format, int colours, int colourBits) {
    return last_ && last_->Save(path, format, colours, colourBits) == omChart::kOk;
}

bool ReportChart::EncodePng(std::string& bytes) {
    // Encodes as PNG with 256 colours and 6 bits per component, as the header promises.
    return last_ && last_->Encode(omChart::kFormatPng, 256, 6, bytes) == omChart::kOk;
}

std::vector<ReportChartMaker::LegendEntry> ReportChart::Legend() const {
    std::vector<LegendEntry> legend;
    for (int i = 0; i < count_; ++i) {
        const Entry& e = EntryAt(i);
        // Colours are converted from 0xRRGGBB, and values are rounded, with anything negative
        // shown as 0.
        legend.push_back({RgbToColorRef(e.colour), e.label,
                          static_cast<uint64_t>(std::max(0.0, std::round(e.value)))});
    }
    return legend;
}

// ---- the page and its graphs ----

omReportChartPage::omReportChartPage(int width, int height, int kind, const ReportChart& chart)
    : omQCPage(width, height, kResolution), kind_(kind) {
    // The white background becomes transparent through the chart's transparent colour.
    SetBackground(0xFFFFFF);
    switch (kind) {
        case ReportChart::kBar:
        case ReportChart::kBar3D:
            AddGraph(std::make_unique<omReportBarGraph>(chart, kind == ReportChart::kBar3D));
            break;
        case ReportChart::kPie:
        case ReportChart::kPie3D:
            AddGraph(std::make_unique<omReportPieGraph>(chart, kind == ReportChart::kPie3D));
            break;
        // Any other kind adds no graph and leaves a blank page; Build only produces kinds 0 to 3.
        default:
            break;
    }
}

void omReportBarGraph::DrawGraph(chart::Graph& graph, const omQCPage& page) {
    // A width of at least 1 keeps the margin division finite.
    const int width = std::max(1, page.Width());
    const int n = chart_.EntryCount();
    // Leaves about 85 pixels on the left for the value axis, at most 40% of the page. For example,
    // width 320 gives 0.266 and width 640 gives 0.133.
    graph.plotArea = {std::min(85.0 / width, 0.4), 0.05, 0.99, 0.97};
    graph.plot = chart::PlotType::kBars;
    graph.threeD = threeD_;
    graph.barWidth = 0.7;

    // Entry i's bar stands from x = i to i + 0.7: the x range -0.2 to n leaves
    // a small gap before the first bar and after the last.
    graph.barsFromX = true;
    // The centre of bar i is at i + 0.35, where its label is placed.
    const double half = graph.barWidth / 2;
    chart::Series series;
    series.colour = kBarColour;
    double largest = 0;
    for (int i = 0; i < n; ++i) {
        series.values.push_back(chart_.EntryAt(i).value);
        largest = std::max(largest, chart_.EntryAt(i).value);
    }
    graph.series.push_back(std::move(series));

    // The axis scale runs from 0 to the largest value over 92% of the page height.
    const chart::AxisScale scale =
        chart::AutoScaleAxis(threeD_ ? 2 : 1, 0.92 * page.Height(), 0, largest);
    const chart::Font font{"Arial", 10, false};
    graph.yAxis.minimum = 0;
    graph.yAxis.maximum = scale.maximum;
    graph.yAxis.step = scale.step;
    graph.yAxis.labelFont = font;
    // Counts of any size read as plain numbers, as load over time shows them.
    graph.yAxis.exponentLabels = scale.step < chart::kSmallestDecimalAxisStep;
    graph.yAxis.title = chart_.Title();
    graph.yAxis.titleFont = {"Arial", 11, true};
    graph.xAxis.minimum = -0.2;
    graph.xAxis.maximum = n;
    graph.xAxis.labelFont = font;
    // The entries are named at their bars; the x positions carry no labels.
    graph.xAxis.showLabels = false;

    const double top = scale.maximum;
    for (int i = 0; i < n; ++i) {
        const ReportChart::Entry& e = chart_.EntryAt(i);
        chart::TextItem text;
        text.x = i + half;
        text.text = e.label;
        text.font = font;
        text.angle = 90;
        // A long label is shortened rather than run below the axis or off the top.
        text.fitPlotArea = true;
        // A bar reaching half the axis gets its label inside, in white and hanging down from just
        // below its top; a shorter bar gets a black label above it, set higher in 3D. For example,
        // with top 1000, a bar of 600 has its label at 585, and a bar of 300 at 315 (340 in 3D).
        if (e.value >= top / 2) {
            text.colour = 0xFFFFFF;
            text.y = e.value - 0.015 * top;
            text.align = 1;
        } else {
            text.colour = 0x000000;
            text.y = e.value + (threeD_ ? 0.04 : 0.015) * top;
            text.align = 0;
        }
        graph.texts.push_back(std::move(text));
    }
}

void omReportPieGraph::DrawGraph(chart::Graph& graph, const omQCPage& page) {
    graph.plotArea = {0.05, 0.05, 0.95, 0.95};
    graph.plot = chart::PlotType::kPie;
    graph.threeD = threeD_;
    graph.xAxis.labelFont = {"Arial", 10, false};
    graph.pie =
        threeD_ ? chart::PieShape{0.5, 0.4, 0.56, true} : chart::PieShape{0.5, 0.5, 0.8, true};
    // One series whose points are the entries, each with its own palette colour and label.
    chart::Series series;
    for (int i = 0; i < chart_.EntryCount(); ++i) {
        const ReportChart::Entry& e = chart_.EntryAt(i);
        series.values.push_back(e.value);
        series.pointColours.push_back(e.colour);
        series.pointLabels.push_back(e.label);
    }
    graph.series.push_back(std::move(series));
}
