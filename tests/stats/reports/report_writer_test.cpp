/*
 * Tests for omReportWriter. Each fixture feeds frames through a real L3 address collector, builds
 * a data source over it and adds it as a module; then the tests render the modules as CRLF text or
 * as HTML/XHTML and compare the strings. The writer's Facts() decide the time lines, titles,
 * headings, total row, row limit and gap notes, and they must be set before writing. Chart output
 * is checked through a fake chart maker and a real output folder on disk. Helpers cover HTML
 * escaping and axis scaling.
 */
#include "stats/reports/report_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "stats/stat_data_src.h"
#include "tests/plain_user.h"
#include "tests/stats/stat_data_src_support.h"
#include "tests/stats/stat_test_support.h"

namespace {

using namespace stat_test;

// Statistic ids passed to SetPlainColumn as the first element of each column pair.
constexpr int32_t kAddressUser = 0;
constexpr int32_t kTotalPackets = 38;
constexpr int32_t kSentPackets = 6;
constexpr int32_t kReceivedPackets = 10;

// 5 March 2024, 09:00 and 10:00 UTC.
constexpr int64_t kStart = 1709629200;
// One hour after kStart, so the time lines differ only in the hour unless a test moves the end.
constexpr int64_t kEnd = kStart + 3600;

// Forces TZ to UTC for a fixture's lifetime so the formatted start and end times do not depend on
// the machine's zone, then puts back what was there.
class UtcZone {
  public:
    UtcZone() {
        const char* tz = std::getenv("TZ");
        // The value is copied into saved_ before setenv, because setenv may overwrite the memory
        // getenv pointed to.
        if (tz) saved_ = tz, hadTz_ = true;
        setenv("TZ", "UTC", 1);
        // tzset makes the C time functions reread TZ; without it the change may not show up in
        // local-time formatting.
        tzset();
    }
    ~UtcZone() {
        // hadTz_ tells an empty TZ apart from no TZ, so a missing variable is removed again and
        // not left set to "".
        if (hadTz_)
            setenv("TZ", saved_.c_str(), 1);
        else
            unsetenv("TZ");
        // Rereads the restored zone so later tests format times as before.
        tzset();
    }

  private:
    std::string saved_;
    bool hadTz_ = false;
};

// A report writer over one L3 address module whose hosts have fixed names:
// host i sends (i + 1) * 10 frames to the sink host.
class ReportWriterTest : public testing::Test {
  protected:
    // Adds an L3 address module with `hosts` senders; columns as given, each
    // with its chart word.
    void AddHosts(int hosts, const std::vector<std::pair<int32_t, int>>& columns,
                  const std::vector<std::string>& names = {}) {
        // Each call makes a fresh collector, so calling AddHosts twice gives two independent
        // modules. Names may repeat across them.
        CStatCollectorBase* collector = CreateStatCollector("L3AddrStat");
        ASSERT_TRUE(collector);
        for (int i = 0; i < hosts; ++i) {
            // Names beyond the given list fall back to host1, host2 and so on, matching the
            // expected rows.
            const std::string name =
                i < static_cast<int>(names.size()) ? names[i] : "host" + std::to_string(i + 1);
            // addresses_ keeps every sender alive for the fixture's life, as sinkHost_ is, since
            // the frames are given raw pointers to them.
            addresses_.push_back(std::make_unique<NamedAddress>(name, "", "", 0));
            Frame frame;
            frame.L3(addresses_.back().get(), &sinkHost_);
            // Host i sends (i + 1) * 10 frames to the sink. With 3 hosts the sink receives 10 + 20
            // + 30 = 60, and its own sent count stays 0.
            Feed(*collector, frame, (i + 1) * 10);
        }
        CStatDataSrc* source = CreateStatDataSource(*collector);
        ASSERT_TRUE(source);
        // Column i shows statistic columns[i].first with chart word columns[i].second; zero means
        // no chart.
        for (size_t i = 0; i < columns.size(); ++i) {
            source->SetPlainColumn(static_cast<int>(i), columns[i].first, columns[i].second);
        }
        source->SetColumnCount(static_cast<int>(columns.size()));
        // The module is sorted descending by its last column. With {address, sent} that is sent
        // packets, which is why host2 (20) comes before host1 (10) and the sink (0) comes last.
        ASSERT_TRUE(writer_.AddModule({collector, collector->GetCollectFunction(), source,
                                       static_cast<int>(columns.size()) - 1,
                                       CStatDataSrc::kSortDescending}));
    }

    // Renders only the text report; the HTML stream is null.
    std::string Text() {
        std::ostringstream out;
        writer_.WriteModules(&out, nullptr, false);
        return out.str();
    }
    // Renders only the HTML modules, as XHTML when asked. The head and footer are written
    // separately through WriteHtmlHead and WriteHtmlFooter.
    std::string Html(bool xhtml = false) {
        std::ostringstream out;
        writer_.WriteModules(nullptr, &out, xhtml);
        return out.str();
    }

    // Declared first, so UTC is in force before the writer or any module is built, and it is
    // restored last.
    UtcZone zone_;
    NamedAddress sinkHost_{"sink", "", "", 0};
    std::vector<std::unique_ptr<NamedAddress>> addresses_;
    omReportWriter writer_;
};

// Counts occurrences of `what`. Because the search resumes one past each hit, overlapping matches
// count too.
size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Resets every fact first so no field carries a default into the expected text.
TEST_F(ReportWriterTest, TextTableWithTitlesHeadingAndTotal) {
    writer_.Facts() = {};
    writer_.Facts().flags = kReportTimeAndTitles | kReportColumnHeading | kReportTotalRow;
    writer_.Facts().title = "Net";
    writer_.Facts().start = kStart;
    writer_.Facts().end = kEnd;
    writer_.Facts().easyMode = false;
    // The two modules list their own hosts plus the sink, each ending in a total of its sent
    // packets: 20 + 10 + 0 = 30, then 10 + 0 = 10.
    AddHosts(2, {{kAddressUser, 0}, {kSentPackets, 0}});
    AddHosts(1, {{kAddressUser, 0}, {kSentPackets, 0}});
    EXPECT_EQ(Text(),
              "Net\r\n"
              "Start: Tue Mar  5 09:00:00 2024\r\n"
              "End: Tue Mar  5 10:00:00 2024\r\n"
              "\r\n"
              "L3 Address Statistics Report\r\n"
              "\r\n"
              "Address (User)\tSent Packets (v)\r\n"
              "host2\t20\r\n"
              "host1\t10\r\n"
              "sink\t0\r\n"
              "Total\t30\r\n"
              "\r\n"
              "L3 Address Statistics Report\r\n"
              "\r\n"
              "Address (User)\tSent Packets (v)\r\n"
              "host1\t10\r\n"
              "sink\t0\r\n"
              "Total\t10\r\n");
}

// With flags left at zero there are no titles, headings or totals. Each module prints only its
// sent counts (host1 10, sink 0), with an empty line between modules and none after the last.
TEST_F(ReportWriterTest, WithoutOptionsModulesAreSeparatedByAnEmptyLine) {
    AddHosts(1, {{kSentPackets, 0}});
    AddHosts(1, {{kSentPackets, 0}});
    EXPECT_EQ(Text(), "10\r\n0\r\n\r\n10\r\n0\r\n");
}

// A period during which a source delivered nothing says so in both kinds,
// with or without the time lines; a period without gaps reads as before.
TEST_F(ReportWriterTest, SourceGapsAreToldAfterTheTimeInBothKinds) {
    // The angle brackets in the gap text show that HTML escapes it while text keeps it as is.
    const std::string gap = "Packet source 1 (<v>) was gone for 12 s of this period (1 time).";
    writer_.Facts().flags = kReportTimeAndTitles;
    writer_.Facts().start = kStart;
    writer_.Facts().end = kEnd;
    writer_.Facts().sourceGaps = {gap};
    AddHosts(1, {{kSentPackets, 0}});
    AddHosts(1, {{kSentPackets, 0}});
    // rfind with position 0 checks that the text starts with the time lines, then the gap, then an
    // empty line.
    EXPECT_EQ(Text().rfind("Start: Tue Mar  5 09:00:00 2024\r\n"
                           "End: Tue Mar  5 10:00:00 2024\r\n" +
                               gap + "\r\n\r\n",
                           0),
              0u)
        << Text();
    // The gap comes once, ahead of all modules, even though two modules are written.
    EXPECT_EQ(Count(Text(), gap), 1u) << "told once, not per module";
    std::ostringstream head;
    writer_.WriteHtmlHead(head, false);
    // In the HTML head the gap paragraph follows the time paragraph directly, with its markup
    // characters escaped.
    EXPECT_NE(head.str().find("10:00:00</p>\r\n<p class=\"gap\">Packet source 1 (&lt;v&gt;) was "
                              "gone for 12 s of this period (1 time).</p>\r\n"),
              std::string::npos)
        << head.str();

    // With no time lines the gap still leads the text, and in HTML it follows the rule under the
    // title table.
    writer_.Facts().flags = 0;
    EXPECT_EQ(Text(), gap + "\r\n\r\n10\r\n0\r\n\r\n10\r\n0\r\n");
    std::ostringstream plainHead;
    writer_.WriteHtmlHead(plainHead, false);
    EXPECT_NE(plainHead.str().find("<hr noshade>\r\n<p class=\"gap\">"), std::string::npos);
}

TEST_F(ReportWriterTest, RowLimitCutsRowsButNotTheTotal) {
    // Twenty senders plus the sink make 21 rows, cut to 10. Only the total row is added, since the
    // heading flag is off.
    writer_.Facts().flags = kReportTotalRow;
    writer_.Facts().rowLimit = 10;
    AddHosts(20, {{kAddressUser, 0}, {kTotalPackets, 0}});
    const std::string text = Text();
    // 10 data rows + 1 total row = 11 line ends, so the total still sums all 21 rows, not just
    // those shown.
    EXPECT_EQ(Count(text, "\r\n"), 11u);
    // Every host's frames are counted twice in "Total Packets": sent by it and
    // received by the sink: 2 * 10 * (1 + ... + 20).
    EXPECT_NE(text.find("Total\t4200\r\n"), std::string::npos) << text;

    const std::string html = Html();
    // Only the 10 kept rows carry a data row class in HTML; the sum cell still holds the full
    // 4200.
    EXPECT_EQ(Count(html, "<tr class=\"data"), 10u);
    EXPECT_NE(html.find("<td class=\"sum\">4200</td>"), std::string::npos);
}

// Without kReportColumnHeading, neither the heading row nor the sort mark is written in either
// format ("(v)" in text, the descend image in HTML).
TEST_F(ReportWriterTest, WithoutHeadingNeitherFormatHasAHeadingOrSortMark) {
    AddHosts(2, {{kAddressUser, 0}, {kSentPackets, 0}});
    const std::string text = Text();
    EXPECT_EQ(text.find("Address (User)"), std::string::npos);
    EXPECT_EQ(text.find("(v)"), std::string::npos);
    const std::string html = Html();
    EXPECT_EQ(html.find("heading"), std::string::npos);
    EXPECT_EQ(html.find("descend.png"), std::string::npos);
}

// Data rows alternate between the data1 and data2 classes starting at data1, and XHTML closes the
// img and hr tags itself. The sort image sits on the sorted last column only.
TEST_F(ReportWriterTest, HtmlModuleWithHeadingSortMarkAndTotal) {
    writer_.Facts().flags = kReportColumnHeading | kReportTotalRow;
    AddHosts(2, {{kAddressUser, 0}, {kSentPackets, 0}});
    EXPECT_EQ(Html(true),
              "<table class=\"report\">\r\n"
              "<tr class=\"heading\">\r\n"
              "<td class=\"txt\">Address (User)</td>\r\n"
              "<td class=\"txt\">Sent Packets&nbsp;&nbsp;<img src=\"descend.png\" alt=\"desc\" "
              "border=\"0\" align=\"middle\" /></td>\r\n"
              "</tr>\r\n"
              "<tr class=\"data1\">\r\n<td class=\"txt\">host2</td>\r\n"
              "<td class=\"num\">20</td>\r\n</tr>\r\n"
              "<tr class=\"data2\">\r\n<td class=\"txt\">host1</td>\r\n"
              "<td class=\"num\">10</td>\r\n</tr>\r\n"
              "<tr class=\"data1\">\r\n<td class=\"txt\">sink</td>\r\n"
              "<td class=\"num\">0</td>\r\n</tr>\r\n"
              "<tr class=\"rsum\">\r\n<td class=\"suml\">Total</td>\r\n"
              "<td class=\"sum\">30</td>\r\n</tr>\r\n"
              "</table>\r\n"
              "<br />\r\n"
              "<hr noshade=\"noshade\" />\r\n");
}

// The title, a host name with markup and quotes, and a two-byte UTF-8 sequence are escaped in the
// HTML head and cells. The text report keeps the raw bytes.
TEST_F(ReportWriterTest, HostileNamesAreEscapedInHtmlOnly) {
    writer_.Facts().flags = kReportColumnHeading;
    writer_.Facts().title = "<b>&";
    AddHosts(1, {{kAddressUser, 0x0509}, {kSentPackets, 0}},
             {"<script>alert(\"x\")</script> & \xC3\xA9"});
    std::ostringstream head;
    writer_.WriteHtmlHead(head, false);
    EXPECT_NE(head.str().find("<title>&lt;b&gt;&amp;</title>"), std::string::npos);
    const std::string html = Html();
    EXPECT_EQ(html.find("<script>"), std::string::npos);
    EXPECT_NE(html.find("&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; &amp; &#233;"),
              std::string::npos)
        << html;
    EXPECT_NE(Text().find("<script>alert(\"x\")</script> & \xC3\xA9\t10"), std::string::npos);
}

// A learned name with a tab, a line end and a control character stays one
// cell of one row in the text report and leaves the XHTML well-formed; a
// module heading with markup characters is escaped too.
TEST_F(ReportWriterTest, ControlCharactersAndHeadingsInEveryWriter) {
    // The second module uses another collector with no frames fed, no sort column (-1) and no
    // chart. It is there only for its heading text.
    writer_.Facts().flags = kReportTimeAndTitles;
    writer_.Facts().easyMode = true;
    AddHosts(1, {{kAddressUser, 0}, {kSentPackets, 0}}, {"tab\there\r\nnext\x01"});
    CStatCollectorBase* pairs = CreateStatCollector("L3betwL3Stat");
    ASSERT_TRUE(pairs);
    CStatDataSrc* source = CreateStatDataSource(*pairs);
    ASSERT_TRUE(source);
    source->SetPlainColumn(0, kTotalPackets, 0);
    source->SetColumnCount(1);
    ASSERT_TRUE(writer_.AddModule({pairs, pairs->GetCollectFunction(), source, -1, 0}));

    const std::string text = Text();
    // In text, the tab, CR, LF and the control byte each become one space (CR LF gives two), so
    // the name stays one cell and the row's real tab separator is kept.
    EXPECT_NE(text.find("\r\ntab here  next \t10\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Internet Traffic A<->B Report"), std::string::npos) << text;
    const std::string xhtml = Html(true);
    // XHTML keeps the tab and line end, which are legal there, but turns the control byte into a
    // replacement-character reference so the document stays well-formed.
    EXPECT_NE(xhtml.find("tab\there\r\nnext&#65533;"), std::string::npos) << xhtml;
    EXPECT_NE(xhtml.find("<h1>Internet Traffic A&lt;-&gt;B</h1>"), std::string::npos) << xhtml;
    // Each of the three byte sequences here is rejected as a character and maps to one replacement
    // reference.
    EXPECT_EQ(ReportHtmlEscape("\x7F\xC2\x85\xEF\xBF\xBE"), "&#65533;&#65533;&#65533;");
}

TEST(ReportHtmlEscape, ReferencesMarkupAndEveryNonAsciiCharacter) {
    // The single quote becomes &#39; and the other four markup characters get named entities.
    EXPECT_EQ(ReportHtmlEscape("a<b>&\"c'"), "a&lt;b&gt;&amp;&quot;c&#39;");
    // A valid three-byte sequence becomes a numeric reference to its code point. A lone 0xFF byte,
    // which is not valid UTF-8, becomes the replacement reference and does not swallow the
    // following 'z'.
    EXPECT_EQ(ReportHtmlEscape("\xE2\x82\xAC\xFFz"), "&#8364;&#65533;z");
}

TEST_F(ReportWriterTest, HeadOfBothKindsAndTheTimeParagraph) {
    // Positional aggregate init of the facts: the time-and-titles flag, start and end, a version
    // that goes into the generator meta tag, and a name that shows escaped in the right title
    // cell.
    writer_.Facts() = {kReportTimeAndTitles, "", 0, kStart, kEnd, "", "", "1.2", "pc<1>"};
    std::ostringstream html, xhtml;
    writer_.WriteHtmlHead(html, false);
    writer_.WriteHtmlHead(xhtml, true);
    EXPECT_EQ(html.str(),
              "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
              "\"http://www.w3.org/TR/html4/loose.dtd\">\r\n"
              "<html lang=\"en\">\r\n"
              "<head>\r\n"
              "<title>Vexa Report</title>\r\n"
              "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">\r\n"
              "<meta name=\"GENERATOR\" content=\"Vexa V1.2\">\r\n"
              "<link rel=\"stylesheet\" type=\"text/css\" href=\"vexa.css\">\r\n"
              "</head>\r\n"
              "<body>\r\n"
              "<table class=\"nb100\">\r\n<tr>\r\n"
              "<td class=\"title_l\">&nbsp;</td>\r\n"
              "<td class=\"title_r\">pc&lt;1&gt;</td>\r\n"
              "</tr>\r\n</table>\r\n"
              "<hr noshade>\r\n"
              "<p class=\"time\">Tuesday, March 05, 2024, 09:00:00 - 10:00:00</p>\r\n");
    // The XHTML head starts with the XML declaration and uses the namespaced html tag and the
    // self-closing rule.
    EXPECT_EQ(xhtml.str().rfind("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n", 0), 0u);
    EXPECT_NE(xhtml.str().find("<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\" "
                               "xml:lang=\"en\">"),
              std::string::npos);
    EXPECT_NE(xhtml.str().find("<hr noshade=\"noshade\" />"), std::string::npos);

    // When the end falls on another day, the end time gets its full date and is no longer just a
    // clock time.
    writer_.Facts().end = kStart + 86400;
    std::ostringstream twoDays;
    writer_.WriteHtmlHead(twoDays, false);
    EXPECT_NE(twoDays.str().find("09:00:00 - Wednesday, March 06, 2024, 09:00:00</p>"),
              std::string::npos);

    std::ostringstream footer;
    writer_.WriteHtmlFooter(footer);
    // The footer repeats the version and closes body and html.
    EXPECT_NE(footer.str().find(">Created with Vexa V1.2</a>\r\n</body>\r\n</html>\r\n"),
              std::string::npos);
}

TEST_F(ReportWriterTest, ModuleWithoutRowsHasOnlyHeadingAndTotalAndNoChart) {
    writer_.Facts().flags = kReportColumnHeading | kReportTotalRow;
    // With no senders and no frames there are no rows at all, so only the heading and total rows
    // remain. The chart word on sent packets produces nothing without data.
    AddHosts(0, {{kAddressUser, 0}, {kSentPackets, 0x0509}});
    const std::string html = Html();
    EXPECT_EQ(Count(html, "<tr"), 2u) << html;
    EXPECT_EQ(html.find("chart"), std::string::npos);
}

// The bars of a bar table, as (class and width of the filled cell, label in
// it, label beside it).
std::vector<std::string> Bars(const std::string& html) {
    // For each bar row, takes the filled cell's opening tag and label, then the label in the empty
    // cell that follows. 21 is the length of the barempty opening tag that is skipped.
    std::vector<std::string> bars;
    const std::string open = "<tr class=\"bar\">";
    for (size_t at = html.find(open); at != std::string::npos; at = html.find(open, at + 1)) {
        const size_t first = html.find("<td class=\"bar", at);
        const size_t firstEnd = html.find("</td>", first);
        const size_t second = html.find("<td class=\"barempty\">", firstEnd);
        const size_t secondEnd = html.find("</td>", second);
        bars.push_back(html.substr(first, firstEnd - first) + "|" +
                       html.substr(second + 21, secondEnd - second - 21));
    }
    return bars;
}

// The bar count sits in the chart word from bit 8 up. Bar width is the value over the axis end. A
// label goes inside a wide bar and beside a narrow one, as the expected cells show.
TEST_F(ReportWriterTest, BarTableTakesTheFirstRowsAndARest) {
    struct Case {
        int hosts;
        int entries;
        std::vector<std::string> bars;
        std::vector<std::string> axis;
    };
    // Case one: ReportAutoScale(20) gives end 20 and step 2, so host2 is 20/20 = 100% and host1 is
    // 10/20 = 50%. Case two: the rest 10 + ... + 180 = 1710 scales to end 1800 and step 200, so
    // 200/1800 and 190/1800 round to 11% and 1710/1800 to 95%.
    const Case cases[] = {
        // Three rows, five bars asked: the sink's 0 ends the bars, no rest.
        {2,
         5,
         {"<td class=\"barfull\" width=\"100%\">host2|&nbsp;",
          "<td class=\"barfull\" width=\"50%\">host1|&nbsp;"},
         {"2", "4", "6", "8", "10", "12", "14", "16", "18", "20"}},
        // Twenty senders, two bars: the rest (10 + ... + 180) is the largest.
        {20,
         2,
         {"<td class=\"barfull\" width=\"11%\">&nbsp;|host20",
          "<td class=\"barfull\" width=\"11%\">&nbsp;|host19",
          "<td class=\"barfull\" width=\"95%\">Other|&nbsp;"},
         {"200", "400", "600", "800", "1000", "1200", "1400", "1600", "1800"}},
    };
    for (const Case& c : cases) {
        // Clears the modules left by the previous case so each case renders its own module alone.
        writer_.ClearModules();
        AddHosts(c.hosts,
                 {{kAddressUser, 0}, {kSentPackets, kReportChartHtmlBars | c.entries << 8}});
        const std::string html = Html();
        EXPECT_EQ(Bars(html), c.bars) << html;
        std::vector<std::string> axis;
        const std::string cell = "<td class=\"xaxis\" width=\"";
        // Collects the text of every x-axis cell, which runs from one step up to the axis end.
        for (size_t at = html.find(cell); at != std::string::npos; at = html.find(cell, at + 1)) {
            const size_t text = html.find('>', at) + 1;
            axis.push_back(html.substr(text, html.find('<', text) - text));
        }
        EXPECT_EQ(axis, c.axis);
        EXPECT_NE(html.find("<td class=\"charttitle\">Sent Packets</td>"), std::string::npos);
    }
}

// The table is sorted by sent packets, where the one receiver comes last:
// its received-packets bars still show it, and the sent bars their senders.
TEST_F(ReportWriterTest, EachBarTableRanksTheRowsByItsOwnColumn) {
    // Hosts send 10, 20 and 30 and receive nothing, while the sink receives 60 and sends 0. The
    // received bars show only the sink at 100%, and the sent bars rank 30, 20, 10 as 100%, 67% and
    // 33%.
    AddHosts(3, {{kAddressUser, 0},
                 {kReceivedPackets, kReportChartHtmlBars | 5 << 8},
                 {kSentPackets, kReportChartHtmlBars | 5 << 8}});
    const std::string html = Html();
    EXPECT_EQ(Bars(html),
              (std::vector<std::string>{"<td class=\"barfull\" width=\"100%\">sink|&nbsp;",
                                        "<td class=\"barfull\" width=\"100%\">host3|&nbsp;",
                                        "<td class=\"barfull\" width=\"67%\">host2|&nbsp;",
                                        "<td class=\"barfull\" width=\"33%\">&nbsp;|host1"}))
        << html;
    // The table itself keeps the module's order.
    EXPECT_LT(html.find("host3"), html.find("sink")) << html;
}

// A name with a zero byte reads the same in the table, in the bars and in the
// text report: the byte is left out and the rest of the name stays.
TEST_F(ReportWriterTest, ZeroByteOfANameShowsAlikeInCellsAndBars) {
    // The explicit length 8 keeps the zero byte inside the std::string; a plain literal would stop
    // at it.
    AddHosts(1, {{kAddressUser, 0}, {kSentPackets, kReportChartHtmlBars | 5 << 8}},
             {std::string("nul\0byte", 8)});
    const std::string html = Html();
    EXPECT_NE(html.find(">nulbyte</td>"), std::string::npos) << html;
    EXPECT_EQ(Bars(html),
              (std::vector<std::string>{"<td class=\"barfull\" width=\"100%\">nulbyte|&nbsp;"}))
        << html;
    // Position 0 shows the name is the first thing in the text, since no flags add titles or
    // headings.
    EXPECT_EQ(Text().find("nulbyte\t10\r\n"), 0u) << Text();
}

TEST(ReportAutoScale, SimpleEndAndStepNotBelowTheMaximum) {
    const struct {
        double max, end, step;
    } cases[] = {{20, 20, 2}, {1710, 1800, 200}, {7, 7, 1}, {0, 1, 1}, {101, 120, 20}};
    for (const auto& c : cases) {
        const ReportAxis axis = ReportAutoScale(c.max);
        EXPECT_EQ(axis.end, c.end) << c.max;
        EXPECT_EQ(axis.step, c.step) << c.max;
    }
}

// A chart maker that draws nothing and records what it was asked.
class FakeChart : public ReportChartMaker {
  public:
    // Static so the test can control the instances the writer makes through Make. saveFails makes
    // EncodePng report failure.
    static inline int builds = 0;
    static inline bool saveFails = false;
    static std::unique_ptr<ReportChartMaker> Make() { return std::make_unique<FakeChart>(); }
    // Counts every build and reports success, so each charted column asks for one image.
    bool Build(int, int, CStatDataSrc&, int, int) override { return ++builds > 0; }
    bool EncodePng(std::string& bytes) override {
        bytes = "png";
        return !saveFails;
    }
    int Width() const override { return 320; }
    std::string Title() const override { return "Sent & Packets"; }
    bool HasLegend() const override { return true; }
    std::vector<LegendEntry> Legend() const override {
        // Two legend entries with colour, label and count. The test expects the colour rendered as
        // #RRGGBB and the count in parentheses after the escaped label.
        return {{0x0000FF, "a<b", 7}, {0xFF0000, "Other", 3}};
    }
};

TEST_F(ReportWriterTest, ChartImagesAreNumberedAndLinkedOnlyWhenSaved) {
    // Removed first so files left by an earlier run cannot satisfy the exists check.
    const std::string folder = testing::TempDir() + "report_charts";
    std::filesystem::remove_all(folder);
    writer_.Facts().outputDirectory = folder;
    writer_.Facts().baseName = "Net 2024-03-05 09h00";
    writer_.SetChartFactory(&FakeChart::Make);
    FakeChart::saveFails = false;
    // Two columns carry nonzero chart words, so one render builds two charts, numbered c1 and c2
    // under the chart subfolder.
    AddHosts(2, {{kAddressUser, 0}, {kSentPackets, 1}, {kTotalPackets, 5 | 3 << 8}});
    const std::string html = Html();
    EXPECT_EQ(writer_.ChartCount(), 2);
    EXPECT_TRUE(std::filesystem::exists(folder + "/chart/Net 2024-03-05 09h00 c1.png"));
    // Spaces in the base name are percent-encoded in the img src but stay literal in the file name
    // on disk.
    EXPECT_NE(html.find("<img src=\"chart/Net%202024-03-05%2009h00%20c2.png\" alt=\"Chart\" "
                        "border=\"0\">"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("<td class=\"charttitle\">Sent &amp; Packets</td>\r\n"
                        "<td class=\"legendtitle\">&nbsp;</td>"),
              std::string::npos);
    // The chart cell takes its width from the maker's Width().
    EXPECT_NE(html.find("<td class=\"txt\" width=\"320\">"), std::string::npos);
    EXPECT_NE(html.find("<td class=\"legcolor\" bgcolor=\"#FF0000\">&nbsp;</td>\r\n"
                        "<td class=\"leglabel\">a&lt;b (7)</td>"),
              std::string::npos);

    FakeChart::saveFails = true;
    const std::string failed = Html();
    // The chart count keeps growing across renders (2 + 2 = 4). When encoding fails, no img tag is
    // written for any chart.
    EXPECT_EQ(writer_.ChartCount(), 4);
    EXPECT_EQ(failed.find("<img"), std::string::npos);
    std::filesystem::remove_all(folder);
}

// A chart folder that stands in the output folder already is used only when
// others cannot change what it holds; what else stands at its name is not
// written into, and the writer tells why.
enum class ChartFolderPlant { kOwn, kOthers, kOpen, kOpenSticky, kLink };
// One planted state of the chart folder, with the text ChartFolderProblem must contain when the
// writer refuses it.
struct ChartFolderCase {
    const char* what;
    ChartFolderPlant plant;
    const char* why;  // empty: used
};
// Prints the case by name in gtest messages.
void PrintTo(const ChartFolderCase& c, std::ostream* out) { *out << c.what; }

class ReportChartFolderTest : public ReportWriterTest,
                              public testing::WithParamInterface<ChartFolderCase> {};

TEST_P(ReportChartFolderTest, UsedOnlyWhenOthersCannotChangeIt) {
    namespace fs = std::filesystem;
    const ChartFolderCase& c = GetParam();
    const PlainUser other;
    // Giving the folder away needs a plain user, which exists only when the test runs as root, so
    // otherwise this case is skipped.
    if (c.plant == ChartFolderPlant::kOthers && !other.WhyNot().empty()) {
        GTEST_SKIP() << other.WhyNot();
    }
    const fs::path folder = testing::TempDir() + "report_chart_folder_" + c.what;
    const fs::path planted = folder / "planted";
    fs::remove_all(folder);
    // `planted` is the target of the link case. It must stay empty in every case, proving nothing
    // is written through the link.
    fs::create_directories(planted);
    const fs::path charts = folder / omReportWriter::kChartFolder;
    if (c.plant == ChartFolderPlant::kLink) {
        fs::create_directory_symlink(planted, charts);
    } else {
        fs::create_directory(charts);
        // 0777 lets anyone change the folder; 01777 adds the sticky bit, which is still refused;
        // 0755 owned by the runner is accepted. chmod sets the bits explicitly so the umask does
        // not hide them.
        const mode_t mode = c.plant == ChartFolderPlant::kOpen         ? 0777
                            : c.plant == ChartFolderPlant::kOpenSticky ? 01777
                                                                       : 0755;
        ASSERT_EQ(::chmod(charts.c_str(), mode), 0);
        if (c.plant == ChartFolderPlant::kOthers) {
            ASSERT_EQ(::chown(charts.c_str(), other.Uid(), other.Gid()), 0);
        }
    }
    writer_.Facts().outputDirectory = folder.string();
    writer_.Facts().baseName = "Net";
    writer_.SetChartFactory(&FakeChart::Make);
    FakeChart::saveFails = false;
    AddHosts(1, {{kAddressUser, 0}, {kSentPackets, 1}});
    const std::string html = Html();

    // An empty `why` marks the only case where the folder is used.
    const bool used = std::string(c.why).empty();
    EXPECT_EQ(fs::exists(charts / "Net c1.png"), used);
    EXPECT_EQ(html.find("<img") != std::string::npos, used);
    EXPECT_TRUE(fs::is_empty(planted)) << "nothing written through the link";
    if (used) {
        EXPECT_EQ(writer_.ChartFolderProblem(), "");
    } else {
        EXPECT_NE(writer_.ChartFolderProblem().find(c.why), std::string::npos)
            << writer_.ChartFolderProblem();
        // A refused real folder must stay empty. A link is checked through `planted` instead.
        if (c.plant != ChartFolderPlant::kLink) {
            EXPECT_TRUE(fs::is_empty(charts));
        }
    }
    fs::remove_all(folder);
}

// The param name becomes each test's suffix, so it must stay a valid gtest name.
INSTANTIATE_TEST_SUITE_P(
    Plants, ReportChartFolderTest,
    testing::Values(ChartFolderCase{"own", ChartFolderPlant::kOwn, ""},
                    ChartFolderCase{"others", ChartFolderPlant::kOthers, "it belongs to uid "},
                    ChartFolderCase{"open", ChartFolderPlant::kOpen,
                                    "others may change it (mode 0777)"},
                    ChartFolderCase{"open_sticky", ChartFolderPlant::kOpenSticky,
                                    "others may change it (mode 1777)"},
                    ChartFolderCase{"link", ChartFolderPlant::kLink, "it is a symbolic link"}),
    [](const testing::TestParamInfo<ChartFolderCase>& info) { return info.param.what; });

}  // namespace
