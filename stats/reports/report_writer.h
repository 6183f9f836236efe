#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "stats/stat_collector_base.h"

class CStatDataSrc;
class CUGCell;

// Flag bits of a report's settings beyond the weekdays of its schedule.
inline constexpr uint32_t kReportColumnHeading = 0x200;
inline constexpr uint32_t kReportTimeAndTitles = 0x400;
inline constexpr uint32_t kReportTotalRow = 0x800;
inline constexpr uint32_t kReportText = 0x10000;
inline constexpr uint32_t kReportHtml = 0x20000;
inline constexpr uint32_t kReportXhtml = 0x40000;
inline constexpr uint32_t kReportOutputBits = kReportText | kReportHtml | kReportXhtml;
inline constexpr uint32_t kReportHasTitle = 0x1000000;

inline constexpr int kMaxReportModules = 5;
// The heading marks no column.
inline constexpr int kReportNoSortMarker = -5;

// Chart types of a report column's chart word (low byte); 1 to 8 are chart
// images, 9 the bar table drawn with HTML table cells.
inline constexpr int kReportChartNone = 0;
inline constexpr int kReportChartHtmlBars = 9;
// Entries per chart when the chart word gives none.
inline constexpr int kReportChartEntriesDefault = 5;
inline constexpr int kReportChartEntriesMax = 15;

// What a report is over and how it is written, taken from the run.
struct ReportFacts {
    uint32_t flags = 0;
    std::string title;
    int rowLimit = 0;
    int64_t start = 0;  // seconds since 1970
    int64_t end = 0;
    std::string outputDirectory;  // without trailing separator
    std::string baseName;
    std::string versionText;   // "1.2": follows "Vexa V"
    std::string computerName;  // empty: unknown
    bool easyMode = kEasyStatsDefault;
    // One line per packet source that delivered nothing during part of the
    // period (its link down, its adapter removed): the figures miss that time.
    std::vector<std::string> sourceGaps{};
    // The output folder held open by the run: the chart images go into it
    // whatever its path names by now; -1: the folder of outputDirectory.
    int outputFolder = -1;
};

// One statistics module of a report: its collector, the collector's
// per-packet function, its data source and the column it is sorted by.
struct ReportModule {
    CStatCollectorBase* collector = nullptr;
    StatCollectFunction collect = nullptr;
    CStatDataSrc* source = nullptr;
    int sortColumn = -1;
    int sortDirection = 0;  // 16 ascending, 32 descending, 0 none
};

// The chart images of a report's HTML: builds the chart of a column and saves
// it as an image. The report run owns one from its first chart on.
class ReportChartMaker {
  public:
    virtual ~ReportChartMaker() = default;
    // Builds the chart of a column; false when it cannot be drawn.
    virtual bool Build(int chartType, int entries, CStatDataSrc& source, int column,
                       int sortDirection) = 0;
    // The chart last built as a PNG of at most 256 colours; false before a
    // build or when it cannot be encoded.
    virtual bool EncodePng(std::string& bytes) = 0;
    virtual int Width() const = 0;
    virtual std::string Title() const = 0;
    // The legend of the chart last built: colour (0x00BBGGRR), label, value;
    // the rest entry comes last, labelled "Other".
    struct LegendEntry {
        uint32_t colour = 0;
        std::string label;
        uint64_t value = 0;
    };
    virtual bool HasLegend() const = 0;
    virtual std::vector<LegendEntry> Legend() const = 0;
};

// The report writer: the module table of a report run and the text and HTML
// tables written from it when the run has ended.
//
// Texts taken from outside the program (address and protocol names, user
// names, the title, the computer name) are written to the HTML escaped, so a
// name cannot add markup to a page that is opened in a browser.
class omReportWriter {
  public:
    // The subfolder of the output folder that holds the chart images.
    static constexpr const char* kChartFolder = "chart";

    omReportWriter();
    virtual ~omReportWriter();
    omReportWriter(const omReportWriter&) = delete;
    omReportWriter& operator=(const omReportWriter&) = delete;

    // Registers a module; false (nothing registered) when all five are taken.
    bool AddModule(const ReportModule& module);
    int ModuleCount() const { return moduleCount_; }
    ReportModule& Module(int index) { return modules_[static_cast<size_t>(index)]; }
    // Detaches and deletes every module's data source and collector.
    void ClearModules();

    // Closes each collector's interval, sorts each data source as its module
    // asks and writes the modules into the streams given (null: not written).
    void WriteModules(std::ostream* text, std::ostream* html, bool xhtml);

    void WriteTextTable(std::ostream& out, int module);
    void WriteHtmlHead(std::ostream& out, bool xhtml);
    // The current module (see WriteModules).
    void WriteHtmlModule(std::ostream& out, bool xhtml);
    void WriteHtmlChart(std::ostream& out, bool xhtml, ReportChartMaker& chart,
                        const std::string& link);
    void WriteHtmlLegend(std::ostream& out, ReportChartMaker& chart);
    void WriteHtmlBarTable(std::ostream& out, bool xhtml, int column, int entries);
    void WriteHtmlFooter(std::ostream& out);

    ReportFacts& Facts() { return facts_; }
    const ReportFacts& Facts() const { return facts_; }
    int ChartCount() const { return chartCounter_; }
    // Why a chart image could not be saved into the chart folder (the first
    // such failure; the report links no image that was not saved); empty
    // when every one was.
    const std::string& ChartFolderProblem() const { return chartProblem_; }

    // The chart holder is made with the first chart; tests put their own.
    using ChartFactory = std::unique_ptr<ReportChartMaker> (*)();
    void SetChartFactory(ChartFactory factory) { chartFactory_ = factory; }

  protected:
    // Makes the current module the one at `index` and prepares its rows.
    void PrepareModule(int index);

  private:
    void WriteTextSourceGaps(std::ostream& out) const;
    void WriteHtmlChartImage(std::ostream& out, bool xhtml, int column, int chartWord);
    // Writes the image `png` as `name` into the chart folder of the output
    // folder, made when missing; why it cannot be written (a chart folder
    // that others may change is not used), empty when it is.
    std::string SaveChartImage(const std::string& name, const std::string& png) const;

    ReportFacts facts_;
    int moduleCount_ = 0;
    std::array<ReportModule, kMaxReportModules> modules_{};
    CStatCollectorBase* currentCollector_ = nullptr;
    CStatDataSrc* currentSource_ = nullptr;
    int sortMarker_ = kReportNoSortMarker;
    std::unique_ptr<ReportChartMaker> chart_;
    ChartFactory chartFactory_ = nullptr;
    int chartCounter_ = 0;
    std::string chartProblem_;
};

// "&", "<", ">", '"' and "'" as character references, and every character
// beyond ASCII as a numeric reference, so the text reads the same in the
// page's declared ISO-8859-1 whatever it holds; malformed UTF-8 bytes and
// characters that XML does not allow (control characters other than tab and
// line ends, C1 controls, U+FFFE, U+FFFF) become U+FFFD.
std::string ReportHtmlEscape(std::string_view text);

// A text of the text report: control characters (a tab or a line end would
// split a row) become blanks.
std::string ReportPlainText(std::string_view text);

// Local-time texts of a report: "%c", the long date and "%X".
std::string ReportTimeText(int64_t time, const char* format);
std::string ReportLongDate(int64_t time);

// The end and step of a linear axis from 0 that shows `maximum`: both simple
// decimal numbers (1, 2 or 5 times a power of ten), about five to ten steps.
struct ReportAxis {
    double end = 1;
    double step = 1;
};
ReportAxis ReportAutoScale(double maximum);
