/*
 * Turns a run's statistics modules into reports: tab-separated text with CR LF line ends, and HTML
 * or XHTML pages with tables, total rows, bar tables made of nested tables, and saved PNG charts.
 * Modules sit in a fixed array owned by the writer. WriteModules calls PrepareModule on each one,
 * which closes the collector's interval, updates totals, applies the sort, rebuilds the source,
 * and sets currentCollector_, currentSource_ and sortMarker_ for the HTML writers to read. The
 * facts, set before writing, supply the title, times, flags, row limit and output folder.
 */
#include "stats/reports/report_writer.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <ostream>
#include <system_error>

#include "foundation/ui/ug_cell.h"
#include "foundation/values/path_utils.h"
#include "foundation/values/replacing_file.h"
#include "foundation/values/text_utils.h"
#include "foundation/values/utf8.h"
#include "platform/descriptor.h"
#include "platform/folder_creation.h"
#include "platform/markup_escape.h"
#include "platform/own_entry.h"
#include "platform/path_walk.h"
#include "platform/time_locale.h"
#include "stats/stat_data_src.h"

namespace {

// Both files are text files of the Windows kind: lines end with CR LF.
constexpr const char* kEol = "\r\n";
constexpr const char* kNbsp = "&nbsp;";
constexpr const char* kProductWebPage = "https://www.ombrel.example/vexa/";
constexpr const char* kOtherLabel = "Other";  // string 240

// Cell kinds of a report column (the data source's plain cell types).
constexpr int kKindText = CStatDataSrc::kPlainTextCell;
constexpr int kKind32 = CStatDataSrc::kPlain32BitCell;
constexpr int kKind64 = CStatDataSrc::kPlain64BitCell;

// One cell as read from the source. kind is its cell type; text is its printed form, with numbers
// in decimal; colour is zero when no text colour is set.
struct ReportCell {
    int kind = 0;
    std::string text;
    uint64_t value = 0;
    COLORREF colour = 0;
    bool IsNumber() const { return kind == kKind32 || kind == kKind64; }
};

ReportCell ReadCell(CStatDataSrc& source, int column, long row) {
    CUGCell cell;
    ReportCell out;
    // A cell that cannot be read gives kind 0 and empty text, which is written as an empty field
    // or as &nbsp;.
    if (source.GetCell(column, row, &cell) != kUgSuccess) return out;
    out.kind = cell.GetCellType();
    if (cell.IsSet(CUGCell::kTextColorSet)) out.colour = cell.GetTextColor();
    switch (out.kind) {
        // Kind 0 is read as text, the same as the text kind.
        case 0:
        case kKindText:
            cell.GetTextCopy(out.text);
            break;
        case kKind32:
        case kKind64:
            out.value = out.kind == kKind32 ? cell.GetUInt32() : cell.GetUInt64();
            out.text = std::to_string(out.value);
            break;
        default:
            out.text = "?";
            break;
    }
    return out;
}

// COLORREF keeps red in its low byte, so the bytes are printed from low to high to get HTML's
// RRGGBB: 0x00FF8000 gives "0080FF".
std::string ColourText(COLORREF colour) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X%02X", colour & 0xFFu, (colour >> 8) & 0xFFu,
                  (colour >> 16) & 0xFFu);
    return text;
}

// The rows written of a table: from the heading (when asked) to the row limit.
struct RowRange {
    long first = 0;
    long end = 0;    // one past the last written row
    long count = 0;  // every row of the data source; the Total row's index
};

RowRange RowsOf(CStatDataSrc& source, uint32_t flags, int rowLimit) {
    RowRange range;
    range.count = source.GetNumRows();
    // Row -1 is the source's heading row, so the heading is written by starting one row early.
    range.first = (flags & kReportColumnHeading) ? -1 : 0;
    // A limit of zero or less, or one at or above the row count, writes every row. With limit 10
    // and 25 rows, rows 0 to 9 are written, while the Total row is still read at index 25.
    range.end = rowLimit > 0 && rowLimit < range.count ? rowLimit : range.count;
    return range;
}

const char* EmptyEnd(bool xhtml) { return xhtml ? " />" : ">"; }

// The sort mark of a heading: the marker column and its direction.
const char* TextSortMark(int direction) {
    // Any direction other than descending is shown as ascending.
    return direction == CStatDataSrc::kSortDescending ? " (v)" : " (^)";
}

std::string HtmlCellText(const ReportCell& cell) {
    // Empty cells get &nbsp;, so no table cell is ever written empty.
    if (cell.text.empty()) return kNbsp;
    std::string text = ReportHtmlEscape(cell.text);
    // Colour 0 (unset, or black) gives no span.
    if (cell.colour == 0) return text;
    return "<span style=\"color: #" + ColourText(cell.colour) + "\">" + text + "</span>";
}

// Rounds halves away from zero; used for bar percentages, step counts and axis labels.
long Nearest(double value) { return std::lround(value); }

}  // namespace

std::string ReportPlainText(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        const auto byte = static_cast<unsigned char>(c);
        // Control bytes, including tab and line ends, become spaces, so a cell cannot split the
        // tab-separated fields or the CR LF lines. Bytes from 0x80 up pass through unchanged.
        if (byte < 0x20 || byte == 0x7F) c = ' ';
    }
    return out;
}

std::string ReportHtmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const auto c = static_cast<unsigned char>(text.front());
        // Characters for which MarkupReference gives a reference use it; other printable ASCII is
        // copied as is.
        if (c < 0x80) {
            if (const char* reference = MarkupReference(text.front())) {
                out += reference;
            } else if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F) {
                // XML has no control characters but tab and line ends, not
                // even as references.
                out += "&#65533;";
            } else {
                out += static_cast<char>(c);
            }
            text.remove_prefix(1);
            continue;
        }
        // Non-ASCII input is always written as a numeric reference, so the output is pure ASCII;
        // for example é (C3 A9) becomes "&#233;". Bytes that do not decode give U+FFFD.
        size_t length = 1;
        const std::optional<char32_t> decoded = DecodeUtf8(text, length);
        uint32_t code = decoded ? static_cast<uint32_t>(*decoded) : 0xFFFDu;
        // Neither the C1 controls nor the two non-characters are XML characters.
        if ((code >= 0x80 && code <= 0x9F) || code == 0xFFFE || code == 0xFFFF ||
            (code >= 0xD800 && code <= 0xDFFF)) {
            code = 0xFFFDu;
        }
        out += "&#" + std::to_string(code) + ";";
        // The min keeps the removal within the remaining text.
        text.remove_prefix(std::min(length, text.size()));
    }
    return out;
}

std::string ReportTimeText(int64_t time, const char* format) {
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm local{};
    // A time that localtime_r cannot convert gives empty text.
    if (!localtime_r(&t, &local)) return {};
    char text[128];
    // strftime returns 0 when the result does not fit in 128 bytes, which gives empty text.
    const size_t n = std::strftime(text, sizeof text, format, &local);
    return std::string(text, n);
}

std::string ReportLongDate(int64_t time) {
    return ReportTimeText(time, platform::LongDateFormat().c_str());
}

ReportAxis ReportAutoScale(double maximum) {
    ReportAxis axis;
    // Zero, negative, NaN and infinite maxima return the default axis unchanged.
    if (!(maximum > 0) || !std::isfinite(maximum)) return axis;
    // A step of 1, 2 or 5 times a power of ten that gives at most ten steps.
    const double rough = maximum / 10;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = power;
    for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
        step = factor * power;
        if (step >= rough) break;
    }
    // Example: a maximum of 4 gives rough 0.4 and step 0.5, which is raised to 1, so the end is 4.
    if (step < 1) step = 1;  // counts are whole numbers
    axis.step = step;
    axis.end = std::ceil(maximum / step) * step;
    return axis;
}

omReportWriter::omReportWriter() = default;

omReportWriter::~omReportWriter() { ClearModules(); }

bool omReportWriter::AddModule(const ReportModule& module) {
    // A full array refuses the module and leaves its pointers with the caller.
    if (moduleCount_ >= kMaxReportModules) return false;
    modules_[static_cast<size_t>(moduleCount_++)] = module;
    return true;
}

void omReportWriter::ClearModules() {
    for (int i = 0; i < moduleCount_; ++i) {
        ReportModule& m = modules_[static_cast<size_t>(i)];
        if (m.source) {
            m.source->Detach();
            delete m.source;
        }
        delete m.collector;
        // Each slot is reset after freeing, so a later clear cannot free the same pointers again.
        m = ReportModule{};
    }
    moduleCount_ = 0;
    // The current pointers point into freed modules, so they are cleared.
    currentCollector_ = nullptr;
    currentSource_ = nullptr;
}

void omReportWriter::PrepareModule(int index) {
    ReportModule& m = modules_[static_cast<size_t>(index)];
    // These are set even when one of the pair is null, so the HTML writers then skip the module.
    currentCollector_ = m.collector;
    currentSource_ = m.source;
    if (!m.collector || !m.source) return;
    m.collector->CloseFinalInterval();
    m.collector->UpdateTotals();
    // No sort column, or a direction of 0 or less, shows no marker; otherwise the marker is this
    // module's sorted column.
    if (m.sortColumn < 0 || m.sortDirection <= 0) {
        sortMarker_ = kReportNoSortMarker;
    } else {
        sortMarker_ = m.sortColumn;
        m.source->SetSort(m.sortColumn, m.sortDirection);
    }
    m.source->Rebuild();
}

void omReportWriter::WriteModules(std::ostream* text, std::ostream* html, bool xhtml) {
    for (int i = 0; i < moduleCount_; ++i) {
        const ReportModule& m = modules_[static_cast<size_t>(i)];
        if (!m.collector || !m.source) continue;
        // Text is written before HTML for each module, because a bar table in the HTML re-sorts
        // the source.
        PrepareModule(i);
        if (text) WriteTextTable(*text, i);
        if (html) WriteHtmlModule(*html, xhtml);
    }
}

void omReportWriter::WriteTextTable(std::ostream& out, int module) {
    if (module < 0 || module >= moduleCount_) return;
    const ReportModule& m = modules_[static_cast<size_t>(module)];
    if (!m.collector || !m.source || !out) return;
    CStatDataSrc& source = *m.source;
    const uint32_t flags = facts_.flags;

    if (flags & kReportTimeAndTitles) {
        // The title, start and end times, and source gaps head only the first module's section.
        if (module == 0) {
            if (!facts_.title.empty()) out << ReportPlainText(facts_.title) << kEol;
            out << "Start: " << ReportTimeText(facts_.start, "%c") << kEol;
            out << "End: " << ReportTimeText(facts_.end, "%c") << kEol;
            WriteTextSourceGaps(out);
        }
        out << kEol << ReportPlainText(m.collector->GetStatType().GetDisplayName(facts_.easyMode))
            << " Report" << kEol << kEol;
    } else if (module > 0) {
        out << kEol;
    } else if (!facts_.sourceGaps.empty()) {
        WriteTextSourceGaps(out);
        out << kEol;
    }

    const int columns = source.GetColumnCount();
    const RowRange rows = RowsOf(source, flags, facts_.rowLimit);
    for (long row = rows.first; row < rows.end; ++row) {
        for (int col = 0; col < columns; ++col) {
            if (col > 0) out << '\t';
            out << ReportPlainText(ReadCell(source, col, row).text);
            // The sort mark appears only on the heading row, after the marked column.
            if (row < 0 && col == sortMarker_) out << TextSortMark(source.SortDirection());
        }
        out << kEol;
    }
    // The Total row is read at index count, one past every data row. The first text cell is
    // written as "Total" and the others as read.
    if (flags & kReportTotalRow) {
        bool labelled = false;
        for (int col = 0; col < columns; ++col) {
            if (col > 0) out << '\t';
            const ReportCell cell = ReadCell(source, col, rows.count);
            if (!labelled && cell.kind == kKindText) {
                labelled = true;
                out << "Total";
            } else {
                out << ReportPlainText(cell.text);
            }
        }
        out << kEol;
    }
}

void omReportWriter::WriteHtmlHead(std::ostream& out, bool xhtml) {
    // The page title falls back to a fixed default, while the heading cell below falls back to
    // &nbsp;.
    const std::string title = facts_.title.empty() ? "Vexa Report" : facts_.title;
    const char* end = EmptyEnd(xhtml);
    if (xhtml) {
        out << "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>" << kEol;
        out << "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
               "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">"
            << kEol;
        out << "<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\" xml:lang=\"en\">" << kEol;
    } else {
        out << "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
               "\"http://www.w3.org/TR/html4/loose.dtd\">"
            << kEol;
        out << "<html lang=\"en\">" << kEol;
    }
    out << "<head>" << kEol;
    out << "<title>" << ReportHtmlEscape(title) << "</title>" << kEol;
    out << "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\"" << end
        << kEol;
    out << "<meta name=\"GENERATOR\" content=\"Vexa V" << ReportHtmlEscape(facts_.versionText)
        << "\"" << end << kEol;
    out << "<link rel=\"stylesheet\" type=\"text/css\" href=\"vexa.css\"" << end << kEol;
    out << "</head>" << kEol;
    out << "<body>" << kEol;
    out << "<table class=\"nb100\">" << kEol << "<tr>" << kEol;
    out << "<td class=\"title_l\">"
        << (facts_.title.empty() ? std::string(kNbsp) : ReportHtmlEscape(facts_.title)) << "</td>"
        << kEol;
    out << "<td class=\"title_r\">"
        << (facts_.computerName.empty() ? std::string(kNbsp)
                                        : ReportHtmlEscape(facts_.computerName))
        << "</td>" << kEol;
    out << "</tr>" << kEol << "</table>" << kEol;
    out << (xhtml ? "<hr noshade=\"noshade\" />" : "<hr noshade>") << kEol;
    if (facts_.flags & kReportTimeAndTitles) {
        const std::string startDate = ReportLongDate(facts_.start);
        const std::string endDate = ReportLongDate(facts_.end);
        // The end date is repeated only when it differs from the start date, so a run within one
        // day shows "date, start - end".
        out << "<p class=\"time\">" << ReportHtmlEscape(startDate) << ", "
            << ReportHtmlEscape(ReportTimeText(facts_.start, "%X")) << " - ";
        if (endDate != startDate) out << ReportHtmlEscape(endDate) << ", ";
        out << ReportHtmlEscape(ReportTimeText(facts_.end, "%X")) << "</p>" << kEol;
    }
    // Source gaps are listed whether or not the times are shown.
    for (const std::string& gap : facts_.sourceGaps) {
        out << "<p class=\"gap\">" << ReportHtmlEscape(gap) << "</p>" << kEol;
    }
}

void omReportWriter::WriteTextSourceGaps(std::ostream& out) const {
    for (const std::string& gap : facts_.sourceGaps) out << ReportPlainText(gap) << kEol;
}

void omReportWriter::WriteHtmlModule(std::ostream& out, bool xhtml) {
    if (!currentCollector_ || !currentSource_) return;
    CStatDataSrc& source = *currentSource_;
    const uint32_t flags = facts_.flags;
    if (flags & kReportTimeAndTitles) {
        out << "<h1>"
            << ReportHtmlEscape(currentCollector_->GetStatType().GetDisplayName(facts_.easyMode))
            << "</h1>" << kEol;
    }
    out << "<table class=\"report\">" << kEol;
    const int columns = source.GetColumnCount();
    const RowRange rows = RowsOf(source, flags, facts_.rowLimit);
    // The heading row comes first; after it, data rows alternate data1 and data2 by even and odd
    // index.
    for (long row = rows.first; row < rows.end; ++row) {
        out << "<tr class=\""
            << (row < 0        ? "heading"
                : row % 2 == 0 ? "data1"
                               : "data2")
            << "\">" << kEol;
        for (int col = 0; col < columns; ++col) {
            const ReportCell cell = ReadCell(source, col, row);
            out << "<td class=\"" << (cell.IsNumber() ? "num" : "txt") << "\">"
                << HtmlCellText(cell);
            // The heading cell of the sorted column gets an arrow image from the support files
            // copied beside the page.
            if (row < 0 && col == sortMarker_) {
                const bool descending = source.SortDirection() == CStatDataSrc::kSortDescending;
                out << "&nbsp;&nbsp;<img src=\"" << (descending ? "descend.png" : "ascend.png")
                    << "\" alt=\"" << (descending ? "desc" : "asc")
                    << "\" border=\"0\" align=\"middle\"" << EmptyEnd(xhtml);
            }
            out << "</td>" << kEol;
        }
        out << "</tr>" << kEol;
    }
    if (flags & kReportTotalRow) {
        out << "<tr class=\"rsum\">" << kEol;
        bool labelled = false;
        for (int col = 0; col < columns; ++col) {
            ReportCell cell = ReadCell(source, col, rows.count);
            const char* cls = "sum";
            if (!labelled && cell.kind == kKindText) {
                labelled = true;
                cell.text = "Total";
                cls = "suml";
            }
            out << "<td class=\"" << cls << "\">" << HtmlCellText(cell) << "</td>" << kEol;
        }
        out << "</tr>" << kEol;
    }
    out << "</table>" << kEol;

    // Charts follow the table only when the source has rows. Type kReportChartHtmlBars gives a bar
    // table, types 1 to 8 give a PNG image, and any other type gives nothing.
    if (rows.count > 0) {
        for (int col = 0; col < columns; ++col) {
            const int chartWord = source.GetColumnParameter(col);
            const int type = chartWord & 0xFF;
            const int entries = (chartWord >> 8) & 0xF;
            if (type == kReportChartHtmlBars) {
                WriteHtmlBarTable(out, xhtml, col, entries);
            } else if (type >= 1 && type <= 8) {
                WriteHtmlChartImage(out, xhtml, col, chartWord);
            }
        }
    }
    out << (xhtml ? "<br />" : "<br>") << kEol;
    out << (xhtml ? "<hr noshade=\"noshade\" />" : "<hr noshade>") << kEol;
}

void omReportWriter::WriteHtmlChartImage(std::ostream& out, bool xhtml, int column, int chartWord) {
    int entries = (chartWord >> 8) & 0xF;
    // An entry count of 0 means the default count.
    if (entries == 0) entries = kReportChartEntriesDefault;
    // The chart maker is created once through the factory and reused for every chart in the
    // report.
    if (!chart_ && chartFactory_) chart_ = chartFactory_();
    if (!chart_) return;
    if (!chart_->Build(chartWord & 0xFF, entries, *currentSource_, column,
                       currentSource_->SortDirection())) {
        return;
    }
    ++chartCounter_;
    // Example: base name "Report" and the third chart give "Report c3.png".
    const std::string name = facts_.baseName + " c" + std::to_string(chartCounter_) + ".png";
    std::string png;
    if (!chart_->EncodePng(png)) return;
    const std::string why = SaveChartImage(name, png);
    if (!why.empty()) {
        // Only the first save failure is kept, and the chart is left out of the page.
        if (chartProblem_.empty()) chartProblem_ = why;
        return;
    }
    // The link is relative (chart folder, then file name) and URL-escaped, because base names can
    // hold spaces.
    WriteHtmlChart(out, xhtml, *chart_, UrlEscape(std::string(kChartFolder) + "/" + name));
}

std::string omReportWriter::SaveChartImage(const std::string& name, const std::string& png) const {
    const auto failure = [](int error) { return std::generic_category().message(error); };
    platform::Descriptor reached;
    int output = facts_.outputFolder;
    // With no folder held, the output directory is made or reached by its path.
    if (output < 0) {
        if (!platform::MakeFolders(facts_.outputDirectory, reached)) return failure(errno);
        output = reached.Get();
    }
    // Made in the output folder itself, never open to others; an existing
    // one is used only when others cannot change what it holds, as every
    // folder the program writes into, and anything else at its name (a link
    // included) is not written through.
    if (::mkdirat(output, kChartFolder, 0755) != 0 && errno != EEXIST) return failure(errno);
    // O_NOFOLLOW makes the open fail on a symbolic link; the check below tells that case apart
    // from other errors.
    const platform::Descriptor charts(
        ::openat(output, kChartFolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!charts.Valid()) {
        // errno is saved before fstatat can overwrite it.
        const int error = errno;
        struct stat there {};
        const bool link = ::fstatat(output, kChartFolder, &there, AT_SYMLINK_NOFOLLOW) == 0 &&
                          S_ISLNK(there.st_mode);
        return link ? "it is a symbolic link" : failure(error);
    }
    // A chart folder that its group or others can write to is refused, with the reason
    // WhyNotOwnFolder gives.
    const std::string foreign = platform::WhyNotOwnFolder(
        charts.Get(), S_IWGRP | S_IWOTH, platform::GroupBits::kUserWhenPrivateGroup);
    if (!foreign.empty()) return foreign;
    ReplacingFile image;
    // The image takes its name only after it has been fully written, and Commit puts it in place
    // of any older image with that name.
    if (image.OpenIn(charts.Get(), name) &&
        image.Stream().Write({reinterpret_cast<const uint8_t*>(png.data()), png.size()}) &&
        image.Commit()) {
        return {};
    }
    return failure(image.LastErrno());
}

void omReportWriter::WriteHtmlChart(std::ostream& out, bool xhtml, ReportChartMaker& chart,
                                    const std::string& link) {
    const bool legend = chart.HasLegend();
    out << (xhtml ? "<br />" : "<br>") << kEol;
    out << "<table class=\"chart\">" << kEol << "<tr>" << kEol;
    out << "<td class=\"charttitle\">" << ReportHtmlEscape(chart.Title()) << "</td>" << kEol;
    // The legend column gets a blank heading cell, so both rows have two cells.
    if (legend) out << "<td class=\"legendtitle\">&nbsp;</td>" << kEol;
    out << "</tr>" << kEol << "<tr>" << kEol;
    out << "<td class=\"txt\" width=\"" << chart.Width() << "\">" << kEol;
    out << "<img src=\"" << link << "\" alt=\"Chart\" border=\"0\"" << EmptyEnd(xhtml) << kEol;
    out << "</td>" << kEol;
    if (legend) {
        out << "<td class=\"legend\">" << kEol;
        WriteHtmlLegend(out, chart);
        out << "</td>" << kEol;
    }
    out << "</tr>" << kEol << "</table>" << kEol;
}

void omReportWriter::WriteHtmlLegend(std::ostream& out, ReportChartMaker& chart) {
    out << "<table class=\"legend\">" << kEol;
    for (const ReportChartMaker::LegendEntry& e : chart.Legend()) {
        out << "<tr>" << kEol;
        out << "<td class=\"legcolor\" bgcolor=\"#" << ColourText(e.colour) << "\">&nbsp;</td>"
            << kEol;
        // Each legend row holds a colour swatch, then the label with its value in brackets.
        out << "<td class=\"leglabel\">" << ReportHtmlEscape(e.label) << " (" << e.value << ")</td>"
            << kEol;
        out << "</tr>" << kEol;
    }
    out << "</table>" << kEol;
}

void omReportWriter::WriteHtmlBarTable(std::ostream& out, bool xhtml, int column, int entries) {
    if (!currentSource_) return;
    CStatDataSrc& source = *currentSource_;
    // The entry count is clamped: below 1 gives the default, and anything above the maximum gives
    // the maximum.
    const int k =
        entries < 1 ? kReportChartEntriesDefault : std::min(entries, kReportChartEntriesMax);
    CUGCell heading;
    std::string title;
    if (source.GetCell(column, -1, &heading) == kUgSuccess) heading.GetTextCopy(title);
    // The bars rank the rows by this column, whatever order the table (or
    // an earlier chart) left them in.
    source.SetSort(column, CStatDataSrc::kSortDescending);
    if (!source.Rebuild()) return;
    const long rows = source.GetNumRows();
    // The Total row sits at index rows; a total that is not a number counts as 0.
    const ReportCell totalCell = ReadCell(source, column, rows);
    const uint64_t total = totalCell.IsNumber() ? totalCell.value : 0;

    struct Bar {
        std::string label;
        uint64_t value;
    };
    std::vector<Bar> bars;
    uint64_t sum = 0;
    long row = 0;
    for (; row < rows && static_cast<int>(bars.size()) < k; ++row) {
        const ReportCell cell = ReadCell(source, column, row);
        // The rows are sorted descending, so a zero or non-numeric cell ends the bars.
        if (!cell.IsNumber() || cell.value == 0) break;
        bars.push_back({source.GetRowLabel(row), cell.value});
        sum += cell.value;
    }
    // The rest of a column whose Total row holds less than the bars (a column
    // without a total) gives no rest bar rather than a wrapped-around one.
    if (row < rows && total > sum) bars.push_back({kOtherLabel, total - sum});
    // When the first row is zero, no bars exist and nothing is written.
    if (bars.empty()) return;
    uint64_t maximum = 0;
    for (const Bar& b : bars) maximum = std::max(maximum, b.value);

    // Example: bars of 730, 200 and 50 give step 100 and end 800, so there are 8 steps, each 12%
    // wide, and 730 is drawn at 91%.
    const ReportAxis axis = ReportAutoScale(static_cast<double>(maximum));
    const long steps = std::max(1L, Nearest(axis.end / axis.step));
    const long stepWidth = 100 / steps;

    out << (xhtml ? "<br />" : "<br>") << kEol;
    out << "<table class=\"report\">" << kEol;
    out << "<tr class=\"heading\">" << kEol;
    out << "<td class=\"charttitle\">" << ReportHtmlEscape(title) << "</td>" << kEol;
    out << "</tr>" << kEol << "<tr>" << kEol << "<td class=\"txt\">" << kEol;
    out << "<table class=\"nb100\">" << kEol;
    out << "<tr>" << kEol << "<td class=\"yaxis\">&nbsp;</td>" << kEol;
    out << "<td class=\"empty\">" << kEol << "<table class=\"chart_r\">" << kEol;
    const auto separator = [&out] {
        out << "<tr class=\"barsep\">" << kEol << "<td class=\"empty\">&nbsp;</td>" << kEol
            << "</tr>" << kEol;
    };
    separator();
    for (const Bar& b : bars) {
        const long p = Nearest(static_cast<double>(b.value) / axis.end * 100);
        const std::string label = b.label.empty() ? kNbsp : ReportHtmlEscape(b.label);
        // Bars at 50% or more carry their label inside the filled cell; shorter bars show it in
        // the empty cell beside them.
        const bool inside = p >= 50;
        out << "<tr class=\"bar\">" << kEol << "<td class=\"empty\">" << kEol;
        out << "<table class=\"nb100\">" << kEol << "<tr>" << kEol;
        // A bar under 1% still gets a 1% cell, drawn empty.
        if (p < 1) {
            out << "<td class=\"barempty\" width=\"1%\">";
        } else {
            out << "<td class=\"barfull\" width=\"" << p << "%\">";
        }
        out << (inside ? label : kNbsp) << "</td>" << kEol;
        out << "<td class=\"barempty\">" << (inside ? kNbsp : label) << "</td>" << kEol;
        out << "</tr>" << kEol << "</table>" << kEol << "</td>" << kEol << "</tr>" << kEol;
        separator();
    }
    out << "</table>" << kEol << "</td>" << kEol << "</tr>" << kEol;
    out << "<tr>" << kEol << "<td class=\"yaxis\">0</td>" << kEol;
    out << "<td class=\"empty\">" << kEol << "<table class=\"chart_r\">" << kEol << "<tr>" << kEol;
    // Axis labels are the multiples of the step from 1 up to steps, rounded to whole numbers; the
    // y-axis cell supplies the 0.
    for (long j = 1; j <= steps; ++j) {
        out << "<td class=\"xaxis\" width=\"" << stepWidth << "%\">"
            << Nearest(static_cast<double>(j) * axis.step) << "</td>" << kEol;
    }
    out << "</tr>" << kEol << "</table>" << kEol << "</td>" << kEol << "</tr>" << kEol;
    out << "</table>" << kEol << "</td>" << kEol << "</tr>" << kEol << "</table>" << kEol;
}

void omReportWriter::WriteHtmlFooter(std::ostream& out) {
    // The footer links to the product page and repeats the version text.
    out << "<a class=\"small\" href=\"" << kProductWebPage << "\">Created with Vexa V"
        << ReportHtmlEscape(facts_.versionText) << "</a>" << kEol;
    out << "</body>" << kEol << "</html>" << kEol;
}
