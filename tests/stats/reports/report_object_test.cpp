#include "stats/reports/report_object.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "capture/packet_notification_sink.h"
#include "capture/replay_road.h"
#include "platform/capture/replay_capture_adapter.h"
#include "platform/capture/replay_file.h"
#include "platform/temporary_file.h"
#include "shell/capture_engines.h"
#include "stats/stat_column_entry.h"
#include "stats/stat_data_src.h"
#include "stats/stat_sink.h"
#include "tests/scoped_time_zone.h"
#include "tests/shared_captures.h"
#include "tests/stats/reports/report_test_support.h"
#include "tests/stats/stat_data_src_support.h"
#include "tests/stats/stat_test_support.h"
#include "tests/stored_value_bytes.h"

namespace {

using report_test::GiveToPlainUser;
using stored_value_test::Bytes;

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST(ReportInfo, DefaultsAndStoredForm) {
    const omReportInfo info;
    const omScheduleSettings& s = info.Schedule();
    EXPECT_EQ(s.flags, 0x0101067Fu);
    EXPECT_EQ(s.name, "Vexa Report");
    EXPECT_EQ(s.directory, "") << "the default output folder";
    EXPECT_EQ(info.Title(), "Network Report");
    const Bytes golden = {0x4E, 0x2B,                                      //
                          0x04, 0x00,                                      //
                          0x04, 0x0B, 'V',  'e',  'x',  'a',  ' ',  'R',   //
                          'e',  'p',  'o',  'r',  't',                     //
                          0x00, 0x00, 0x00, 0x3C, 0x00, 0x3C, 0x18, 0x00,  //
                          0x01, 0x01, 0x06, 0x7F,                          //
                          0x04, 0x0E, 'N',  'e',  't',  'w',  'o',  'r',   //
                          'k',  ' ',  'R',  'e',  'p',  'o',  'r',  't'};
    EXPECT_EQ(stored_value_test::Encode(info), golden);

    omScheduleSettings changed = s;
    changed.rowLimit = 10;
    const omReportInfo titled(changed, "Weekly");
    omReportInfo read;
    ASSERT_EQ(stored_value_test::Decode(read, stored_value_test::Encode(titled)), 0);
    EXPECT_EQ(read.Title(), "Weekly");
    EXPECT_EQ(read.Schedule().rowLimit, 10);
}

TEST(ReportInfo, AValueWithoutTitleReadsTheDefaultTitleAndGainsTheFlag) {
    omScheduleSettings s;
    s.flags = 0x7F;
    omReportInfo untitled(s, "ignored");
    const Bytes bytes = stored_value_test::Encode(untitled);
    EXPECT_EQ(bytes.size(), 2u + 2u + 2u + 12u);  // no title element
    omReportInfo read(s, "something");
    ASSERT_EQ(stored_value_test::Decode(read, bytes), 0);
    EXPECT_EQ(read.Title(), "Network Report");
    EXPECT_EQ(read.Schedule().flags, 0x0100007Fu);

    omReportInfo assigned(s, "x");
    ASSERT_TRUE(assigned.Assign(omReportInfo(s, "Copied")));
    EXPECT_EQ(assigned.Title(), "Copied");
    EXPECT_EQ(assigned.Schedule().flags, 0x0100007Fu);

    const Bytes shortContent = {0x4E, 0x04, 0x04, 0x00, 0x04, 0x00};
    EXPECT_EQ(stored_value_test::Decode(read, shortContent), 9);
}

// Report settings with the output in a fresh folder under the test's
// temporary folder.
omReportInfo Settings(const std::string& folder, uint32_t flags) {
    omScheduleSettings s;
    s.flags = flags;
    s.name = "Net";
    s.directory = folder;
    return omReportInfo(s, "Title");
}

class ReportRunTest : public testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps runs of other build folders out of this one.
        folder_ = testing::TempDir() + "report_run_" +
                  testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                  std::to_string(getpid());
        fs::remove_all(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    ScopedTimeZone zone_{"UTC"};
    std::string folder_;
};

TEST_F(ReportRunTest, AFolderThatCannotBeMadeFailsTheStart) {
    fs::create_directories(folder_);
    std::ofstream(folder_ + "/file") << "x";
    omReportObject run(Settings(folder_ + "/file/below", 0x7F | kReportText), nullptr);
    EXPECT_FALSE(run.OpenReportFiles());
    EXPECT_EQ(run.ErrorText(), "Failed to open report file");
    EXPECT_EQ(run.OutputErrno(), ENOTDIR);
}

// Until the report is written whole, only temporary files stand in the
// folder: no report name is taken by an empty or half-written file. A folder
// removed during the period is made again for the report; one that cannot
// be made fails the write with its reason.
TEST_F(ReportRunTest, OnlyAWholeReportTakesItsNameAndARemovedFolderIsMadeAgain) {
    // The report's files (the support files beside them left out).
    const auto names = [](const std::string& folder) {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (entry.path().extension() == ".css" || entry.path().extension() == ".png") continue;
            found.push_back(platform::IsTemporaryFileName(name) ? "temporary" : name);
        }
        std::sort(found.begin(), found.end());
        return found;
    };
    const std::vector<std::string> written{"Net 1970-01-01 00h00.htm", "Net 1970-01-01 00h00.txt"};
    omReportObject run(Settings(folder_, 0x7F | kReportText | kReportHtml), nullptr);
    ASSERT_TRUE(run.OpenReportFiles());
    EXPECT_EQ(names(folder_), (std::vector<std::string>{"temporary", "temporary"}));
    ASSERT_TRUE(run.WriteReport());
    EXPECT_EQ(names(folder_), written);

    const std::string gone = folder_ + "/gone";
    omReportObject removed(Settings(gone, 0x7F | kReportText | kReportHtml), nullptr);
    ASSERT_TRUE(removed.OpenReportFiles());
    fs::remove_all(gone);
    EXPECT_TRUE(removed.WriteReport()) << std::strerror(removed.WriteErrno());
    EXPECT_EQ(names(gone), written);

    omReportObject blocked(Settings(gone, 0x7F | kReportText), nullptr);
    ASSERT_TRUE(blocked.OpenReportFiles());
    fs::remove_all(gone);
    std::ofstream(gone) << "a file in the folder's place";
    EXPECT_FALSE(blocked.WriteReport());
    EXPECT_EQ(blocked.WriteErrno(), ENOTDIR);
    EXPECT_TRUE(fs::is_regular_file(gone));
}

// A folder named through a link to a folder not made yet is made where the
// link points.
TEST_F(ReportRunTest, AFolderNamedThroughALinkToAMissingFolderIsMade) {
    fs::create_directories(folder_);
    fs::create_symlink("elsewhere/reports", folder_ + "/link");
    omReportObject run(Settings(folder_ + "/link", 0x7F | kReportText), nullptr);
    ASSERT_TRUE(run.OpenReportFiles()) << std::strerror(run.OutputErrno());
    ASSERT_TRUE(run.WriteReport());
    EXPECT_TRUE(fs::is_regular_file(folder_ + "/elsewhere/reports/Net 1970-01-01 00h00.txt"));
    EXPECT_TRUE(fs::is_symlink(folder_ + "/link"));
}

TEST_F(ReportRunTest, FlagsWithoutOutputWriteTextAndAnUnwrittenRunLeavesNoFile) {
    {
        omReportObject run(Settings(folder_, 0x7F), nullptr);
        ASSERT_TRUE(run.OpenReportFiles());
        EXPECT_TRUE(run.ReportSettings().Schedule().flags & kReportText);
    }
    EXPECT_TRUE(fs::is_empty(folder_));  // dropped without writing

    omReportObject run(Settings(folder_, 0x7F), nullptr);
    ASSERT_TRUE(run.OpenReportFiles());
    ASSERT_TRUE(run.WriteReport());
    EXPECT_TRUE(fs::exists(folder_ + "/Net 1970-01-01 00h00.txt"));
    EXPECT_FALSE(fs::exists(folder_ + "/Net 1970-01-01 00h00.htm"));
}

// Reports of the same name (same prefix, folder and minute: two report
// generators, two unattended runs) never take each other's place, nor that
// of a file already there: each written report gets the first number free
// for all of its files.
TEST_F(ReportRunTest, ReportsOfTheSameMinuteGetNamesOfTheirOwn) {
    fs::create_directories(folder_);
    std::ofstream(folder_ + "/Net 1970-01-01 00h00.htm") << "earlier";
    const uint32_t flags = 0x7F | kReportText | kReportHtml;
    omReportObject first(Settings(folder_, flags), nullptr);
    omReportObject second(Settings(folder_, flags), nullptr);
    ASSERT_TRUE(first.OpenReportFiles());
    ASSERT_TRUE(second.OpenReportFiles());
    first.Facts().computerName = "first-pc";
    ASSERT_TRUE(second.WriteReport());
    ASSERT_TRUE(first.WriteReport());

    EXPECT_EQ(ReadFile(folder_ + "/Net 1970-01-01 00h00.htm"), "earlier");
    EXPECT_FALSE(fs::exists(folder_ + "/Net 1970-01-01 00h00.txt"))
        << "the name whose HTML file is taken is left whole";
    for (const char* name : {"(2)", "(3)"}) {
        for (const char* extension : {".txt", ".htm"}) {
            const std::string path = folder_ + "/Net 1970-01-01 00h00 " + name + extension;
            EXPECT_TRUE(fs::exists(path)) << path;
        }
    }
    EXPECT_NE(ReadFile(folder_ + "/Net 1970-01-01 00h00 (3).htm").find("first-pc"),
              std::string::npos);
}

// The support files are written whole or not at all. A copy a full disk cut
// (empty, or the start of the program's file) is completed the next time;
// a file of other content (the user's style sheet) stays as it is.
TEST_F(ReportRunTest, HtmlCopiesSupportFilesAndCompletesOnlyCutCopies) {
    const std::string support = folder_ + "/program";
    fs::create_directories(support);
    for (const char* name : omReportObject::kSupportFiles) {
        std::ofstream(support + "/" + name) << "new " << name;
    }
    const std::string out = folder_ + "/out";
    fs::create_directories(out);
    std::ofstream(out + "/vexa.css") << "mine";
    std::ofstream(out + "/descend.png").flush();
    std::ofstream(out + "/ascend.png") << "new asc";

    omReportObject run(Settings(out, 0x7F | kReportHtml | kReportXhtml), nullptr);
    run.SetSupportFolder(support);
    ASSERT_TRUE(run.OpenReportFiles());
    EXPECT_EQ(ReadFile(out + "/vexa.css"), "mine");
    EXPECT_EQ(ReadFile(out + "/ascend.png"), "new ascend.png");
    EXPECT_EQ(ReadFile(out + "/descend.png"), "new descend.png");
    ASSERT_TRUE(run.WriteReport());
    const std::string html = ReadFile(out + "/Net 1970-01-01 00h00.htm");
    EXPECT_EQ(html.rfind("<?xml", 0), 0u);
    EXPECT_NE(html.find("</html>\r\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(out + "/Net 1970-01-01 00h00.txt"));
    for (const auto& entry : fs::directory_iterator(out)) {
        EXPECT_FALSE(platform::IsTemporaryFileName(entry.path().filename().string()))
            << entry.path();
    }
}

// Sets the current folder for as long as it lives.
class ScopedCurrentFolder {
  public:
    explicit ScopedCurrentFolder(const fs::path& folder) : old_(fs::current_path()) {
        fs::current_path(folder);
    }
    ~ScopedCurrentFolder() { fs::current_path(old_); }

  private:
    fs::path old_;
};

// The support files come from the program's folder only. A root run started
// in a user's folder where the user linked them to a file only root may read
// copies none of its bytes; a program file that is missing fails the start
// naming it, and is not taken from the current folder either.
TEST_F(ReportRunTest, SupportFilesComeOnlyFromTheProgramsFolder) {
    struct Case {
        const char* what;
        const char* missingProgramFile;  // null: the program has them all
    } cases[] = {{"planted links in the current folder", nullptr},
                 {"a program file missing", "descend.png"}};
    const std::string standIn = "root-only stand-in bytes";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder_);
        const fs::path program = fs::path(folder_) / "program";
        const fs::path user = fs::path(folder_) / "user";
        const fs::path secret = fs::path(folder_) / "secret";
        fs::create_directories(program);
        fs::create_directories(user / "out");
        std::ofstream(secret) << standIn;
        fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
        GiveToPlainUser(user);
        GiveToPlainUser(user / "out");
        for (const char* name : omReportObject::kSupportFiles) {
            if (!c.missingProgramFile || std::string(name) != c.missingProgramFile) {
                std::ofstream(program / name) << "program " << name;
            }
            fs::create_symlink(secret, user / name);
            GiveToPlainUser(user / name);
        }

        const ScopedCurrentFolder inUsersFolder(user);
        omReportObject run(Settings((user / "out").string(), 0x7F | kReportHtml), nullptr);
        run.SetSupportFolder(program.string());
        const bool opened = run.OpenReportFiles();
        if (c.missingProgramFile) {
            EXPECT_FALSE(opened);
            EXPECT_EQ(run.SupportFileProblem(), "the program's file \"" +
                                                    (program / c.missingProgramFile).string() +
                                                    "\" cannot be read: No such file or directory");
        } else {
            ASSERT_TRUE(opened) << run.SupportFileProblem();
            ASSERT_TRUE(run.WriteReport());
            for (const char* name : omReportObject::kSupportFiles) {
                EXPECT_EQ(ReadFile(user / "out" / name), std::string("program ") + name);
            }
        }
        for (const auto& entry : fs::directory_iterator(user / "out")) {
            EXPECT_EQ(ReadFile(entry.path()).find(standIn), std::string::npos) << entry.path();
            if (c.missingProgramFile) {
                EXPECT_FALSE(platform::IsTemporaryFileName(entry.path().filename().string()));
            }
        }
    }
}

// A "repcont" section: slot 1 the section itself, then the subsections.
class ReportContent {
  public:
    ReportContent() { root_.Reset(); }
    omDir Slot(int slot, const char* module, bool enabled = true) {
        omDir dir = slot == 0 ? root_ : root_.GetOrCreateSubDir("sl" + std::to_string(slot));
        dir.SetString(kStatModuleKey, module);
        if (slot > 0) dir.SetBool(kReportSlotEnable, enabled);
        return dir;
    }
    static void Column(omDir& slot, int32_t id, uint32_t flags = 0, uint32_t chart = 0) {
        report_test::AddColumns(slot, {{id, flags, chart}});
    }
    const omDir& Root() const { return root_; }

  private:
    omDir root_;
};

TEST(ReportContentSlots, DisabledAndMissingSlotsAreSkipped) {
    ReportContent content;
    content.Slot(0, "L3AddrStat");
    content.Slot(1, "L2AddrStat");
    content.Slot(2, "NICStat", false);
    content.Slot(3, "HighDetlProtStat");
    content.Slot(4, "L2betwL2Stat");
    std::vector<std::string> modules;
    for (const omDir& slot : ReportContentSlots(content.Root())) {
        modules.push_back(slot.GetString(kStatModuleKey, ""));
    }
    EXPECT_EQ(modules, (std::vector<std::string>{"L3AddrStat", "L2AddrStat", "HighDetlProtStat",
                                                 "L2betwL2Stat"}));
}

TEST(ReportModules, TheLastSortMarkWinsAndASixthModuleIsRefused) {
    ReportContent content;
    omDir slot = content.Slot(0, "L3AddrStat");
    ReportContent::Column(slot, 0);
    ReportContent::Column(slot, 6, kReportSortAscending, 0x0309);
    ReportContent::Column(slot, 38, kReportSortDescending);
    ReportContent::Column(slot, 10);

    omReportObject run(omReportInfo(), nullptr);
    for (int i = 0; i < kMaxReportModules; ++i) {
        CStatDataSrc* source = run.AddModuleFrom(slot, CreateStatCollector("L3AddrStat"));
        ASSERT_TRUE(source);
        EXPECT_EQ(source->GetColumnCount(), 4);
    }
    EXPECT_EQ(run.Module(0).sortColumn, 2);
    EXPECT_EQ(run.Module(0).sortDirection, CStatDataSrc::kSortDescending);
    EXPECT_EQ(run.Module(0).source->GetColumnParameter(1), 0x0309);
    EXPECT_EQ(run.Module(0).source->GetColumnCellType(0), CStatDataSrc::kPlainTextCell);
    // The sixth is refused; its collector is freed (the sanitizer checks).
    EXPECT_EQ(run.AddModuleFrom(slot, CreateStatCollector("L3AddrStat")), nullptr);
    EXPECT_EQ(run.ModuleCount(), kMaxReportModules);
}

// Hands every packet of the capture road to the run's modules, as the report
// document does for its running runs.
class RunFeeder : public CPacketNotificationSink {
  public:
    explicit RunFeeder(omReportObject& run) : run_(run) {}
    void OnPacket(CPacket* packet) override {
        for (int i = 0; i < run_.ModuleCount(); ++i) {
            const ReportModule& m = run_.Module(i);
            m.collect(m.collector, packet);
        }
    }

  private:
    omReportObject& run_;
};

// A report of a short real capture (two hosts talking DNS over TCP) through
// the capture road and the real collectors: a module of L3 addresses sorted
// by the packets they sent and a module of protocols.
TEST_F(ReportRunTest, ReplayedCaptureGivesTheGoldenReport) {
    ASSERT_TRUE(SharedCapturesPresent());
    std::string error;
    const auto file = platform::ReplayFile::Load(SharedCapture("dns_tcp.pcap"), &error);
    ASSERT_TRUE(file) << error;

    omReportObject run(Settings(folder_, 0x7F | kReportText | kReportHtml | kReportColumnHeading |
                                             kReportTotalRow),
                       nullptr);
    ReportContent content;
    omDir addresses = content.Slot(0, "L3AddrStat");
    ReportContent::Column(addresses, 2);
    ReportContent::Column(addresses, 6, kReportSortDescending, kReportChartHtmlBars);
    ReportContent::Column(addresses, 35);
    omDir protocols = content.Slot(1, "HighDetlProtStat");
    ReportContent::Column(protocols, 52, kReportSortAscending);
    ReportContent::Column(protocols, 56);
    for (const omDir& slot : ReportContentSlots(content.Root())) {
        ASSERT_TRUE(
            run.AddModuleFrom(slot, CreateStatCollector(slot.GetString(kStatModuleKey, ""))));
    }
    ASSERT_TRUE(run.OpenReportFiles());

    CaptureEngines engines;
    RunFeeder feeder(run);
    ASSERT_TRUE(engines.Collect(feeder));
    auto adapter = platform::ReplayCaptureAdapter::Open(file, 0, 0, &error);
    ASSERT_TRUE(adapter) << error;
    ReplayRoad road = engines.Road();
    double seconds = 0;
    ASSERT_TRUE(road.Run(std::move(adapter), feeder, &seconds, &error)) << error;
    run.Facts().computerName = "pc";
    run.Facts().versionText = "0.1";
    ASSERT_TRUE(run.WriteReport());

    // Checked by hand: 192.168.1.11 sent 6 of the 11 packets, 209.87.249.18
    // the other 5; each took part in all 922 bytes.
    EXPECT_EQ(ReadFile(folder_ + "/Net 1970-01-01 00h00.txt"),
              ReadFile(VEXA_TEST_DATA_DIR "/dns_tcp_report.txt"));
    EXPECT_EQ(ReadFile(folder_ + "/Net 1970-01-01 00h00.htm"),
              ReadFile(VEXA_TEST_DATA_DIR "/dns_tcp_report.htm"));
}

// The chart images of the HTML report come from the report chart holder.
TEST_F(ReportRunTest, ChartColumnsGetImagesInTheChartFolder) {
    omReportObject run(Settings(folder_, 0x7F | kReportHtml), nullptr);
    ReportContent content;
    omDir slot = content.Slot(0, "L3AddrStat");
    ReportContent::Column(slot, 0);
    ReportContent::Column(slot, 6, kReportSortDescending, 1 | 3 << 8);
    ReportContent::Column(slot, 38, 0, 5);
    ASSERT_TRUE(run.AddModuleFrom(slot, CreateStatCollector("L3AddrStat")));
    ASSERT_TRUE(run.OpenReportFiles());
    stat_test::NamedAddress a("alpha", "", "", 0), b("beta", "", "", 0);
    stat_test::Frame frame;
    frame.L3(&a, &b);
    stat_test::Feed(*run.Module(0).collector, frame, 3);
    ASSERT_TRUE(run.WriteReport());

    const std::string html = ReadFile(folder_ + "/Net 1970-01-01 00h00.htm");
    for (const char* n : {"1", "2"}) {
        const std::string name = std::string("Net 1970-01-01 00h00 c") + n + ".png";
        EXPECT_TRUE(fs::exists(folder_ + "/chart/" + name)) << name;
        EXPECT_NE(html.find("<img src=\"chart/Net%201970-01-01%2000h00%20c" + std::string(n) +
                            ".png\" alt=\"Chart\" border=\"0\">"),
                  std::string::npos)
            << html;
    }
    for (const auto& entry : fs::directory_iterator(folder_ + "/chart")) {
        EXPECT_FALSE(platform::IsTemporaryFileName(entry.path().filename().string()))
            << "an image is saved as a temporary file and renamed whole";
    }
}

// The report folder swapped for a link between the making of the temporary
// files and the end of the period (the user moved it away and linked its
// name to a folder only root may write): the report and its chart images
// take their names in the folder the temporary files were made in, and
// nothing is made in the link's target.
TEST_F(ReportRunTest, AFolderSwappedForALinkDuringThePeriodLeadsNothingAway) {
    const struct {
        const char* what;
        uint32_t outputs;
    } cases[] = {{"text", kReportText}, {"text and HTML with a chart", kReportText | kReportHtml}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder_);
        const fs::path out = fs::path(folder_) / "user" / "out";
        const fs::path moved = fs::path(folder_) / "user" / "moved";
        const fs::path rootOnly = fs::path(folder_) / "root-only";
        fs::create_directories(out);
        fs::create_directories(rootOnly);
        fs::permissions(rootOnly, fs::perms::owner_all);
        GiveToPlainUser(out.parent_path());
        GiveToPlainUser(out);

        omReportObject run(Settings(out.string(), 0x7F | c.outputs), nullptr);
        ReportContent content;
        omDir slot = content.Slot(0, "L3AddrStat");
        ReportContent::Column(slot, 0);
        ReportContent::Column(slot, 6, kReportSortDescending, 1 | 3 << 8);
        ASSERT_TRUE(run.AddModuleFrom(slot, CreateStatCollector("L3AddrStat")));
        ASSERT_TRUE(run.OpenReportFiles());
        stat_test::NamedAddress a("alpha", "", "", 0), b("beta", "", "", 0);
        stat_test::Frame frame;
        frame.L3(&a, &b);
        stat_test::Feed(*run.Module(0).collector, frame, 3);
        fs::rename(out, moved);
        fs::create_symlink(rootOnly, out);
        GiveToPlainUser(out);
        ASSERT_TRUE(run.WriteReport()) << std::strerror(run.WriteErrno());

        EXPECT_TRUE(fs::is_empty(rootOnly));
        EXPECT_TRUE(fs::is_regular_file(moved / "Net 1970-01-01 00h00.txt"));
        const bool html = (c.outputs & kReportHtml) != 0;
        EXPECT_EQ(fs::exists(moved / "Net 1970-01-01 00h00.htm"), html);
        EXPECT_EQ(fs::exists(moved / "chart" / "Net 1970-01-01 00h00 c1.png"), html);
    }
}

// A root run whose output folder a plain user keeps swapping with her link to
// a folder only root may write: each run writes into the folder its walk
// reached (hers), or fails the start where the walk met her link; neither the
// report, its support files nor its chart images ever reach root's folder.
TEST_F(ReportRunTest, AFolderSwappedForALinkDuringTheWalkLeadsNothingAway) {
    const report_test::SwappedOutputFolder folders{fs::path(folder_)};
    if (!folders.WhyNot().empty()) GTEST_SKIP() << folders.WhyNot();
    const fs::path program = fs::path(folder_) / "program";
    fs::create_directories(program);
    for (const char* name : omReportObject::kSupportFiles) std::ofstream(program / name) << name;
    int written = 0;
    {
        report_test::NameSwapper swapper = folders.Swap();
        for (int round = 0; round < report_test::kSwapRounds; ++round) {
            omReportObject run(
                Settings(folders.Output().string(), 0x7F | kReportText | kReportHtml), nullptr);
            run.SetSupportFolder(program.string());
            ReportContent content;
            omDir slot = content.Slot(0, "L3AddrStat");
            ReportContent::Column(slot, 0);
            ReportContent::Column(slot, 6, kReportSortDescending, 1 | 3 << 8);
            ASSERT_TRUE(run.AddModuleFrom(slot, CreateStatCollector("L3AddrStat")));
            if (!run.OpenReportFiles()) {
                // Her link refused, or the name swapped between the walk's
                // looks at it (a folder where it saw a link, or back).
                const int error = run.OutputErrno();
                EXPECT_TRUE(error == EACCES || error == ENOTDIR || error == EINVAL)
                    << std::strerror(error);
                continue;
            }
            stat_test::NamedAddress a("alpha", "", "", 0), b("beta", "", "", 0);
            stat_test::Frame frame;
            frame.L3(&a, &b);
            stat_test::Feed(*run.Module(0).collector, frame, 3);
            ASSERT_TRUE(run.WriteReport()) << std::strerror(run.WriteErrno());
            ++written;
        }
        EXPECT_TRUE(swapper.Stop()) << "the names were swapped throughout";
    }
    EXPECT_TRUE(fs::is_empty(folders.RootOnly()));
    EXPECT_GT(written, 0);
    // Text, HTML and chart of each report, the three support files once.
    EXPECT_EQ(folders.FilesInHerFolder(), static_cast<size_t>(3 * written + 3));
}

// Whatever holds a report's name in a folder everyone may write (another
// user's file, a link, a FIFO, a socket), the report takes the next number
// for all of its files, as a new file of the run's own: it takes neither
// the owner nor the mode of what holds the name, which stays as it was.
TEST_F(ReportRunTest, ANameHeldByAnythingMovesTheReportToTheNextNumber) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const struct {
        const char* what;
        mode_t type;
    } cases[] = {{"another user's file", S_IFREG},
                 {"a link", S_IFLNK},
                 {"a FIFO", S_IFIFO},
                 {"a socket", S_IFSOCK}};
    const std::string base = "Net 1970-01-01 00h00";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder_);
        const fs::path shared = fs::path(folder_) / "shared";
        fs::create_directories(shared);
        fs::permissions(shared, static_cast<fs::perms>(01777));
        const fs::path held = shared / (base + ".txt");
        switch (c.type) {
            case S_IFREG:
                std::ofstream(held) << "hers";
                ::chmod(held.c_str(), 0666);
                break;
            case S_IFLNK:
                fs::create_symlink(fs::path(folder_) / "elsewhere", held);
                break;
            case S_IFIFO:
                ASSERT_EQ(::mkfifo(held.c_str(), 0666), 0);
                break;
            default: {
                const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                sockaddr_un address{};
                address.sun_family = AF_UNIX;
                std::strncpy(address.sun_path, held.c_str(), sizeof address.sun_path - 1);
                ASSERT_EQ(
                    ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
                ::close(socket);
            }
        }
        GiveToPlainUser(held);
        struct stat before {};
        ASSERT_EQ(::lstat(held.c_str(), &before), 0);

        omReportObject run(Settings(shared.string(), 0x7F | kReportText | kReportHtml), nullptr);
        ASSERT_TRUE(run.OpenReportFiles());
        ASSERT_TRUE(run.WriteReport()) << std::strerror(run.WriteErrno());

        struct stat after {};
        ASSERT_EQ(::lstat(held.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_FALSE(fs::exists(fs::path(folder_) / "elsewhere"));
        EXPECT_FALSE(fs::exists(shared / (base + ".htm"))) << "a report's files share a number";
        for (const char* extension : {".txt", ".htm"}) {
            struct stat report {};
            ASSERT_EQ(::lstat((shared / (base + " (2)" + extension)).c_str(), &report), 0)
                << extension;
            EXPECT_TRUE(S_ISREG(report.st_mode));
            EXPECT_EQ(report.st_uid, ::geteuid());
            EXPECT_EQ(report.st_mode & 07777, 0666 & ~mask);
        }
    }
}

}  // namespace
