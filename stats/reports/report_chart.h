#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "stats/reports/chart_image.h"
#include "stats/reports/chart_page.h"
#include "stats/reports/report_writer.h"

class CStatDataSrc;

// What a report chart reads of a statistics data source.
class IF_ReportChartSource {
  public:
    virtual ~IF_ReportChartSource() = default;
    // Sorts by the column in the direction (16 ascending, 32 descending) and
    // rebuilds the rows; false when the data source cannot.
    virtual bool SortRows(int column, int direction) = 0;
    virtual long RowCount() = 0;
    // The value of a number cell (32 or 64 bits); false for text or no cell.
    // Row = RowCount() is the Total row.
    virtual bool NumberCell(int column, long row, double& value) = 0;
    virtual std::string Heading(int column) = 0;
    virtual std::string RowLabel(long row) = 0;
};

// The report chart source over a statistics data source.
class StatDataSrcChartSource final : public IF_ReportChartSource {
  public:
    explicit StatDataSrcChartSource(CStatDataSrc& source) : source_(source) {}
    bool SortRows(int column, int direction) override;
    long RowCount() override;
    bool NumberCell(int column, long row, double& value) override;
    std::string Heading(int column) override;
    std::string RowLabel(long row) override;

  private:
    CStatDataSrc& source_;
};

// The charts of one report run: the bar or pie chart of a column's largest
// rows, drawn on a small (320 x 200) or large (640 x 400) chart made on first
// use and saved as an image for the HTML report.
class ReportChart final : public ReportChartMaker {
  public:
    static constexpr int kCapacity = 16;
    static constexpr size_t kMaxLabel = 74;
    // Graph kinds.
    static constexpr int kBar = 0;
    static constexpr int kBar3D = 1;
    static constexpr int kPie = 2;
    static constexpr int kPie3D = 3;
    static constexpr int kSmallWidth = 320;
    static constexpr int kSmallHeight = 200;
    static constexpr int kLargeWidth = 640;
    static constexpr int kLargeHeight = 400;
    // The report palette (0xRRGGBB): entry i takes colour i.
    static constexpr std::array<chart::Colour, kCapacity> kPalette = {
        0x0000FF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFF9900, 0xFF0000, 0x9999FF, 0xFF00FF,
        0x66CC99, 0x999999, 0x99CCFF, 0xCC6666, 0x669933, 0xFFCCFF, 0xCCCC99, 0x3399CC,
    };

    struct Entry {
        double value = 0;
        std::string label;
        chart::Colour colour = 0;  // 0xRRGGBB
    };

    ReportChart();
    ~ReportChart() override;

    // Builds the chart of column `column` with at most `entries` rows (1 to
    // 15, the rest summed up in "Other"): chart types 1 to 8 are small and
    // large bar, 3D bar, pie and 3D pie charts in that order, 9 a large flat
    // bar chart. The rows are sorted descending by the column first (the
    // chart shows the largest), whatever direction the table has. False for
    // type 0 or above 9, when the data source cannot sort, when the Total
    // cell is no number, or when the chart cannot be made or drawn.
    bool Build(int chartType, int entries, IF_ReportChartSource& source, int column);
    // Saves the chart last built (omChart::Save); false before a build or
    // when the file cannot be written.
    bool Save(const std::filesystem::path& path, int format, int colours, int colourBits);

    // ReportChartMaker.
    bool Build(int chartType, int entries, CStatDataSrc& source, int column,
               int sortDirection) override;
    // PNG of at most 256 colours, 6 significant bits per component, white
    // transparent.
    bool EncodePng(std::string& bytes) override;
    int Width() const override { return width_; }
    std::string Title() const override { return title_; }
    bool HasLegend() const override { return legend_; }
    std::vector<LegendEntry> Legend() const override;

    int Height() const { return height_; }
    int Kind() const { return kind_; }
    bool IsLarge() const { return large_; }
    bool HasRest() const { return rest_; }
    int EntryCount() const { return count_; }
    const Entry& EntryAt(int index) const { return entries_[static_cast<size_t>(index)]; }
    // The chart last built (null before a build).
    omChart* LastChart() const { return last_; }

  private:
    std::array<Entry, kCapacity> entries_{};
    int count_ = 0;
    bool rest_ = false;
    int kind_ = kBar;
    bool large_ = false;
    bool legend_ = false;
    std::string title_;
    int width_ = 0;
    int height_ = 0;
    std::unique_ptr<omChart> small_;
    std::unique_ptr<omChart> large_chart_;
    omChart* last_ = nullptr;
};

// A new report chart holder, for the report writer's chart factory.
std::unique_ptr<ReportChartMaker> NewReportChart();

// The page a report chart is drawn on: named "RepChart", white, 96 dpi, with
// the one graph of its kind.
class omReportChartPage : public omQCPage {
  public:
    omReportChartPage(int width, int height, int kind, const ReportChart& chart);
    const char* Name() const { return "RepChart"; }
    int Kind() const { return kind_; }

  private:
    int kind_;
};

// A report graph: draws the entries of a chart holder.
class omReportGraph {
  public:
    virtual ~omReportGraph() = default;
    virtual const ReportChart& Chart() const = 0;
};

// Vertical bars in one colour, each labelled with its entry's label; the
// value axis carries the title.
class omReportBarGraph final : public omReportGraph, public omQCGraphWnd {
  public:
    omReportBarGraph(const ReportChart& chart, bool threeD) : chart_(chart), threeD_(threeD) {}
    const ReportChart& Chart() const override { return chart_; }
    void DrawGraph(chart::Graph& graph, const omQCPage& page) override;

  private:
    const ReportChart& chart_;
    bool threeD_;
};

// One pie of the entries in their colours with their labels.
class omReportPieGraph final : public omReportGraph, public omQCGraphWnd {
  public:
    omReportPieGraph(const ReportChart& chart, bool threeD) : chart_(chart), threeD_(threeD) {}
    const ReportChart& Chart() const override { return chart_; }
    void DrawGraph(chart::Graph& graph, const omQCPage& page) override;

  private:
    const ReportChart& chart_;
    bool threeD_;
};
