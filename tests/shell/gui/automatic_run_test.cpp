// Unattended runs of the program itself: "-o -r FILE" and "-o -c FILE" on a
// fresh account (no stored folders, no data file) over a replayed capture.
// Each run opens its document from the settings file, makes its one run and
// ends by itself; a file that cannot be applied ends the program with a
// message on standard error and a failure status.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/ui/settings_file.h"
#include "foundation/values/data_connection_files.h"
#include "foundation/values/dir_handle.h"
#include "foundation/values/registry_key.h"
#include "packetlist/packet_list_file_reader.h"
#include "platform/registry_store.h"
#include "shell/app_data_file.h"
#include "shell/gui/command_line.h"
#include "stats/reports/gui/report_doc.h"
#include "stats/reports/gui/sched_coll_doc.h"
#include "stats/reports/report_info.h"
#include "stats/reports/report_object.h"
#include "stats/reports/report_writer.h"
#include "stats/reports/sched_coll_info.h"
#include "stats/reports/sched_coll_sink.h"
#include "stats/stat_column_entry.h"
#include "stats/stat_sink.h"
#include "tests/platform/capture/test_network.h"
#include "tests/private_display.h"
#include "tests/run_tool.h"
#include "tests/scoped_tmpfs.h"
#include "tests/shell/gui/process_windows.h"
#include "tests/shell/gui/program_run.h"
#include "tests/shell/gui/vexa_test_app.h"
#include "tests/stats/reports/report_test_support.h"
#include "tests/wait_until.h"

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The files of `folder` whose names end with `extension`.
std::vector<fs::path> FilesEndingWith(const fs::path& folder, const std::string& extension) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() == extension) found.push_back(it->path());
    }
    return found;
}

// A schedule of `minutes` minutes every minute, writing into `folder`.
omScheduleSettings OneMinute(omScheduleSettings s, const fs::path& folder, int minutes = 1) {
    s.directory = folder.string();
    s.name = "Unattended";
    s.everyMinutes = 1;
    s.forMinutes = minutes;
    return s;
}

// A user of its own: home, runtime, data and configuration folders, all
// empty, and the replayed adapter.
struct FreshAccount {
    fs::path home;
    std::vector<std::string> env;

    explicit FreshAccount(const fs::path& folder) : home(folder) {
        fs::remove_all(home);
        for (const char* sub : {"run", "data", "config", "out"}) fs::create_directories(home / sub);
        // A runtime folder is its user's alone, or it is not used.
        fs::permissions(home / "run", fs::perms::owner_all);
        env = {"HOME=" + home.string(),
               "XDG_RUNTIME_DIR=" + (home / "run").string(),
               "XDG_DATA_HOME=" + (home / "data").string(),
               "XDG_CONFIG_HOME=" + (home / "config").string(),
               std::string("VEXA_REPLAY=") + VEXA_CAPTURES_DIR + "/" + kReplayFileA,
               "VEXA_REPLAY_PACE="};
    }
    // A capture of a minute replayed at its pace: frames keep coming while a
    // run collects (an unpaced replay is over before a run starts).
    void ReplayPaced() {
        for (std::string& entry : env) {
            if (entry.starts_with("VEXA_REPLAY=")) {
                entry = std::string("VEXA_REPLAY=") + VEXA_CAPTURES_DIR + "/ptp_ethernet.pcap";
            } else if (entry.starts_with("VEXA_REPLAY_PACE=")) {
                entry = "VEXA_REPLAY_PACE=1";
            }
        }
    }
    pid_t Start(const std::vector<std::string>& params) const {
        return StartProgram(params, home.string(), env, (home / "stderr.txt").string());
    }
    std::string Errors() const { return ReadText(home / "stderr.txt"); }
};

fs::path WriteReportSettings(const fs::path& folder, int minutes = 1) {
    omDir set;
    EXPECT_TRUE(set.Reset());
    omScheduleSettings s = OneMinute(omReportInfo().Schedule(), folder / "out", minutes);
    s.flags = kScheduleWeekdayMask | kReportText | kReportHtml | kReportXhtml |
              kReportColumnHeading | kReportTimeAndTitles | kReportTotalRow | kReportHasTitle;
    EXPECT_TRUE(set.GetOrCreateSubDir(kReportSettingsSection)
                    .SetValue(kReportInfoKey,
                              omRef<omReportInfo>(new omReportInfo(s, "Unattended")).Get()));
    omDir content = set.GetOrCreateSubDir(kReportContentSection);
    content.SetString(kStatModuleKey, "L2AddrStat");
    report_test::AddColumns(content, {{2, 0, 0}, {6, kReportSortDescending, 0x0209}});
    // A second module whose heading holds markup characters.
    omDir second = content.GetOrCreateSubDir("sl1");
    second.SetBool(kReportSlotEnable, true);
    second.SetString(kStatModuleKey, "L2betwL2Stat");
    report_test::AddColumns(second, {{71, 0, 0}, {74, 0, 0}, {38, kReportSortDescending, 0x0309}});
    const fs::path path = folder / "report.kpset";
    EXPECT_EQ(WriteSettingsFile(path, set, SettingsSetIdentifier()), 0);
    return path;
}

fs::path WriteCollectorSettings(const fs::path& folder, int minutes = 1) {
    omDir set;
    EXPECT_TRUE(set.Reset());
    omScheduleSettings s = OneMinute(omSchedCollInfo().Schedule(), folder / "out", minutes);
    s.flags = kScheduleWeekdayMask | kSchedCollScheduled;
    EXPECT_TRUE(
        set.GetOrCreateSubDir(kSchedCollSection)
            .SetValue(kSchedCollInfoKey, omRef<omSchedCollInfo>(new omSchedCollInfo(s)).Get()));
    const fs::path path = folder / "collect.kpset";
    EXPECT_EQ(WriteSettingsFile(path, set, SettingsSetIdentifier()), 0);
    return path;
}

// In the running program: "r" and "c" open their document with the file's
// settings through the application's own settings dialog; a file that is
// not there or not a settings file opens nothing and says why.
TEST(CommandLineFiles, SettingsFilesOpenTheirDocumentOrSayWhyNot) {
    VexaTestApp& app = TestApp();
    const fs::path folder = fs::path(TestHome()) / "command-line";
    fs::create_directories(folder);
    vexaCommandLineInfo report;
    report.report = true;
    report.fileName = WriteReportSettings(folder).string();
    vexaCommandLineInfo collect;
    collect.scheduledCollector = true;
    collect.fileName = WriteCollectorSettings(folder).string();

    auto* reportDoc = dynamic_cast<CReportDoc*>(app.OpenCommandLineFile(report));
    ASSERT_NE(reportDoc, nullptr);
    EXPECT_EQ(reportDoc->Settings().Title(), "Unattended");
    EXPECT_EQ(reportDoc->Settings().Schedule().forMinutes, 1);
    auto* collectDoc = dynamic_cast<CSchedCollDoc*>(app.OpenCommandLineFile(collect));
    ASSERT_NE(collectDoc, nullptr);
    EXPECT_TRUE(collectDoc->Settings().IsScheduled());
    EXPECT_EQ(collectDoc->Settings().Schedule().directory, (folder / "out").string());
    for (wxDocument* doc :
         {static_cast<wxDocument*>(reportDoc), static_cast<wxDocument*>(collectDoc)}) {
        doc->GetFirstView()->GetFrame()->Close(true);
    }
    PumpEvents();

    std::ofstream(folder / "junk.kpset") << "not a settings file";
    std::ofstream(folder / "empty.kpset");
    fs::create_directory(folder / "folder.kpset");
    // A file that cannot be opened is told with the system's reason.
    const struct {
        fs::path file;
        const char* why;
    } refused[] = {{folder / "junk.kpset", "Failed to load settings."},
                   {folder / "empty.kpset", "Failed to load settings.\nThe file is empty."},
                   {folder / "missing.kpset", "Failed to open file.\nNo such file or directory"},
                   {folder / "folder.kpset", "Failed to open file.\nIs a directory"}};
    for (const auto& r : refused) {
        app.messages.clear();
        report.fileName = r.file.string();
        EXPECT_EQ(app.OpenCommandLineFile(report), nullptr);
        ASSERT_EQ(app.messages.size(), 1u);
        EXPECT_NE(app.messages[0].find(r.file.string()), std::string::npos) << app.messages[0];
        EXPECT_NE(app.messages[0].find(r.why), std::string::npos) << app.messages[0];
    }
    app.messages.clear();
}

TEST(AutomaticRun, SettingsFilesRunTheirDocumentAndEndTheProgram) {
    const fs::path root = fs::path(TestHome()) / "automatic";
    const FreshAccount reporter(root / "report");
    const FreshAccount collector(root / "collect");
    const FreshAccount refused(root / "refused");
    const fs::path reportFile = WriteReportSettings(reporter.home);
    const fs::path collectFile = WriteCollectorSettings(collector.home);
    const fs::path junk = refused.home / "junk.kpset";
    std::ofstream(junk) << "not a settings file";

    // The three run side by side: each run lasts a minute.
    const pid_t report = reporter.Start({"-o", "-r", reportFile.string()});
    const pid_t collect = collector.Start({"/O", "/C", collectFile.string()});
    const pid_t bad = refused.Start({"-o", "-r", junk.string()});

    const int badStatus = WaitForProgram(bad, std::chrono::seconds(60));
    EXPECT_NE(badStatus, 0);
    EXPECT_NE(badStatus, -1) << "the program ended by itself";
    const std::string said = refused.Errors();
    EXPECT_NE(said.find(junk.string()), std::string::npos) << said;
    EXPECT_NE(said.find("Failed to load settings."), std::string::npos) << said;

    EXPECT_EQ(WaitForProgram(report, std::chrono::seconds(150)), 0) << reporter.Errors();
    EXPECT_EQ(WaitForProgram(collect, std::chrono::seconds(150)), 0) << collector.Errors();

    // Nothing was asked, and nothing of the user's made or stored: no
    // settings file, no data folder.
    for (const FreshAccount* account : {&reporter, &collector}) {
        EXPECT_FALSE(fs::exists(account->home / "config" / "vexa"));
        EXPECT_FALSE(fs::exists(account->home / "data" / "vexa"));
    }

    // The report of the replayed capture, in both formats.
    const std::vector<fs::path> texts = FilesEndingWith(reporter.home / "out", ".txt");
    ASSERT_EQ(texts.size(), 1u);
    const std::string text = ReadText(texts[0]);
    EXPECT_EQ(text.rfind("Unattended\r\nStart: ", 0), 0u) << text;
    EXPECT_NE(text.find("LAN Traffic per System Report"), std::string::npos) << text;
    EXPECT_NE(text.find("LAN Traffic A<->B Report"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\nTotal\t"), std::string::npos) << text;
    const std::vector<fs::path> pages = FilesEndingWith(reporter.home / "out", ".htm");
    ASSERT_EQ(pages.size(), 1u);
    const std::string page = ReadText(pages[0]);
    EXPECT_NE(page.find("<h1>LAN Traffic per System</h1>"), std::string::npos) << page;
    EXPECT_NE(page.find("<h1>LAN Traffic A&lt;-&gt;B</h1>"), std::string::npos) << page;
    EXPECT_NE(page.find("</html>"), std::string::npos);
    // Kept among the test's artefacts for a look (and an XML validator).
    fs::copy_file(pages[0], fs::path(TestOutputDir()) / "unattended_report.htm",
                  fs::copy_options::overwrite_existing);

    // The collection: one packet-list file with the replayed frames.
    const std::vector<fs::path> lists =
        FilesEndingWith(collector.home / "out", kSchedCollExtension);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_GT(fs::file_size(lists[0]), 100u);
}

// A run whose document opened but cannot do its work ends the program by
// itself with a failure status and says why: here the output folder is a
// file, so neither the report nor the packet-list file can be made.
TEST(AutomaticRun, ARunThatCannotWriteItsOutputFailsAndSaysWhy) {
    const fs::path root = fs::path(TestHome()) / "automatic-failed";
    const FreshAccount reporter(root / "report");
    const FreshAccount collector(root / "collect");
    struct Case {
        const FreshAccount& account;
        fs::path settings;
        const char* flag;
        const char* why;
    } cases[] = {{reporter, WriteReportSettings(reporter.home), "-r", "Failed to open report file"},
                 {collector, WriteCollectorSettings(collector.home), "-c",
                  "Failed to create packet-list file"}};
    std::vector<pid_t> runs;
    for (const Case& c : cases) {
        fs::remove(c.account.home / "out");
        std::ofstream(c.account.home / "out") << "a file where the output folder should be";
        runs.push_back(c.account.Start({"-o", c.flag, c.settings.string()}));
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.flag);
        const int status = WaitForProgram(runs[i], std::chrono::seconds(60));
        EXPECT_NE(status, -1) << "the program ended by itself";
        EXPECT_NE(status, 0);
        const std::string said = c.account.Errors();
        const std::string expected =
            "vexa: \"" + (c.account.home / "out").string() + "\": " + c.why + ": Not a directory\n";
        EXPECT_NE(said.find(expected), std::string::npos) << said;
    }
}

// Printing and DDE from the command line have no counterpart here: the
// program says so and ends with a failure status instead of doing nothing.
TEST(AutomaticRun, PrintAndDdeSwitchesSayTheyAreNotSupportedAndEnd) {
    const fs::path root = fs::path(TestHome()) / "unsupported-switches";
    const struct {
        std::vector<std::string> params;
        const char* said;
    } cases[] = {
        {{"-o", "/p", "x.kpz"}, "Printing from the command line"},
        {{"-o", "-pt", "x.kpz", "printer", "driver", "port"}, "Printing from the command line"},
        {{"-o", "/dde"}, "The /dde switch"}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.params[1]);
        const FreshAccount account(root / std::to_string(n++));
        const int status = WaitForProgram(account.Start(c.params), std::chrono::seconds(60));
        EXPECT_NE(status, -1) << "the program ended by itself";
        EXPECT_NE(status, 0);
        const std::string said = account.Errors();
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_NE(said.find("is not supported on this platform."), std::string::npos) << said;
    }
}

// Settings files an unattended run cannot do its work with: each run ends at
// once with status 1 and says why, before anything is opened or written.
TEST(AutomaticRun, SettingsThatCannotRunByThemselvesAreRefusedBeforeAnythingIsWritten) {
    const fs::path root = fs::path(TestHome()) / "automatic-refused";
    struct Case {
        const char* what;
        const char* flag;
        std::function<fs::path(const fs::path&)> settings;
        const char* why;
    };
    const Case cases[] = {
        {"a report for -c", "-c", [](const fs::path& f) { return WriteReportSettings(f); },
         "holds the settings of a report, not of a scheduled collection"},
        {"a collection for -r", "-r", [](const fs::path& f) { return WriteCollectorSettings(f); },
         "holds the settings of a scheduled collection, not of a report"},
        {"a collection by hand", "-c",
         [](const fs::path& f) {
             omDir set;
             EXPECT_TRUE(set.Reset());
             omScheduleSettings s = OneMinute(omSchedCollInfo().Schedule(), f / "out");
             s.flags = kScheduleWeekdayMask;
             set.GetOrCreateSubDir(kSchedCollSection)
                 .SetValue(kSchedCollInfoKey, omRef<omSchedCollInfo>(new omSchedCollInfo(s)).Get());
             const fs::path path = f / "by-hand.kpset";
             EXPECT_EQ(WriteSettingsFile(path, set, SettingsSetIdentifier()), 0);
             return path;
         },
         "holds a collection started by hand"},
        {"an unknown module", "-r",
         [](const fs::path& f) {
             omDir set;
             omDir content;
             const fs::path path = WriteReportSettings(f);
             EXPECT_EQ(ReadSettingsFile(path, set, SettingsSetIdentifier()), 0);
             EXPECT_TRUE(set.FindSubDir(kReportContentSection, content));
             content.GetOrCreateSubDir("sl1").SetString(kStatModuleKey, "NoSuchStat");
             EXPECT_EQ(WriteSettingsFile(path, set, SettingsSetIdentifier()), 0);
             return path;
         },
         "names the unknown statistics module \"NoSuchStat\""},
    };
    std::vector<std::unique_ptr<FreshAccount>> accounts;
    std::vector<fs::path> files;
    std::vector<pid_t> runs;
    for (size_t i = 0; i < std::size(cases); ++i) {
        accounts.push_back(std::make_unique<FreshAccount>(root / std::to_string(i)));
        files.push_back(cases[i].settings(accounts.back()->home));
        runs.push_back(accounts.back()->Start({"-o", cases[i].flag, files.back().string()}));
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        EXPECT_EQ(WaitForProgram(runs[i], std::chrono::seconds(60)), 1);
        const std::string said = accounts[i]->Errors();
        EXPECT_NE(said.find("vexa: \"" + files[i].string() + "\": " + c.why), std::string::npos)
            << said;
        EXPECT_TRUE(fs::is_empty(accounts[i]->home / "out")) << "nothing written";
        EXPECT_FALSE(fs::exists(accounts[i]->home / "data" / "vexa" / "default.vexa"));
    }
}

// What the program's own reader finds in a packet-list file.
struct ReadBack {
    PacketListError error = PacketListError::CannotOpen;
    uint64_t records = 0;
};

ReadBack ReadPacketList(const fs::path& path) {
    struct Counter : PacketRecordConsumer {
        bool OnPacketRecord(const PacketListRecord&) override { return true; }
    } counter;
    CPacketListFileReader reader;
    const PacketListReadResult result = reader.Read(path, counter);
    return {result.error, result.records};
}

// Ends the programs a failed wait left running.
void KillAll(const std::vector<pid_t>& pids) {
    for (pid_t pid : pids) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

// The records the reader takes from the one file of `folder` ending with
// `extension` (0 while there is none).
uint64_t RecordsIn(const fs::path& folder, const std::string& extension) {
    const std::vector<fs::path> files = FilesEndingWith(folder, extension);
    return files.size() == 1 ? ReadPacketList(files[0]).records : 0;
}

// A collection asked to end by SIGTERM ends as its run ends: its file closed
// with the end mark, the program with the status of a run cut short, its last
// line saying so and where the list went. One killed outright has
// written its records through to its file, which the reader takes up to
// where it was cut.
TEST(AutomaticRun, ASignalEndsACollectionCleanlyAndAKillLosesNoOldRecord) {
    const fs::path root = fs::path(TestHome()) / "signalled-collection";
    FreshAccount ended(root / "term");
    FreshAccount killed(root / "kill");
    ended.ReplayPaced();
    killed.ReplayPaced();
    // Runs of ten minutes: the signal comes while they collect.
    const pid_t term = ended.Start({"-o", "-c", WriteCollectorSettings(ended.home, 10).string()});
    const pid_t kill9 =
        killed.Start({"-o", "-c", WriteCollectorSettings(killed.home, 10).string()});
    // Records reach the files while the runs go on.
    uint64_t seenEnded = 0;
    uint64_t seenKilled = 0;
    const bool written = WaitFor(
        [&] {
            seenEnded = RecordsIn(ended.home / "out", kSchedCollExtension);
            seenKilled = RecordsIn(killed.home / "out", kSchedCollExtension);
            return seenEnded > 0 && seenKilled > 0;
        },
        std::chrono::seconds(120));
    if (!written) KillAll({term, kill9});
    ASSERT_TRUE(written) << "records are written through while the runs go on\n"
                         << ended.Errors() << killed.Errors();

    ASSERT_EQ(kill(term, SIGTERM), 0);
    ASSERT_EQ(kill(kill9, SIGKILL), 0);
    EXPECT_EQ(WaitForProgram(term, std::chrono::seconds(120)), kExitCutShort) << ended.Errors();
    EXPECT_NE(ended.Errors().find("vexa: The packet collection was cut short as the program ended "
                                  "(a signal or a lost display); what it had collected is "
                                  "written into \"" +
                                  (ended.home / "out").string() + "\".\n"),
              std::string::npos)
        << ended.Errors();
    EXPECT_EQ(WaitForProgram(kill9, std::chrono::seconds(30)), -1);

    const std::vector<fs::path> complete = FilesEndingWith(ended.home / "out", kSchedCollExtension);
    ASSERT_EQ(complete.size(), 1u);
    const ReadBack whole = ReadPacketList(complete[0]);
    EXPECT_EQ(whole.error, PacketListError::None) << "closed with its end mark";
    EXPECT_GE(whole.records, seenEnded);
    const std::vector<fs::path> cut = FilesEndingWith(killed.home / "out", kSchedCollExtension);
    ASSERT_EQ(cut.size(), 1u);
    const ReadBack damaged = ReadPacketList(cut[0]);
    EXPECT_EQ(damaged.error, PacketListError::Truncated);
    EXPECT_GE(damaged.records, seenKilled);
}

// How many temporary files of the program `folder` holds.
size_t TemporaryFileCount(const fs::path& folder) {
    size_t count = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename().string().find(".~vexa") != std::string::npos) ++count;
    }
    return count;
}

// A report run asked to end by a signal writes what it collected, as its end
// writes it, leaves no temporary file behind and ends with the status of a
// run cut short.
TEST(AutomaticRun, ASignalEndsAReportRunWithItsReportWritten) {
    const fs::path root = fs::path(TestHome()) / "signalled-report";
    const FreshAccount reporter(root / "report");
    const pid_t report =
        reporter.Start({"-o", "-r", WriteReportSettings(reporter.home, 10).string()});
    // The run has begun once its report files are open (as temporaries).
    const auto temporaries = [&] { return TemporaryFileCount(reporter.home / "out"); };
    const bool running = WaitFor([&] { return temporaries() > 0; }, std::chrono::minutes(2));
    if (!running) KillAll({report});
    ASSERT_TRUE(running) << reporter.Errors();

    ASSERT_EQ(kill(report, SIGTERM), 0);
    EXPECT_EQ(WaitForProgram(report, std::chrono::seconds(120)), kExitCutShort)
        << reporter.Errors();
    const std::vector<fs::path> texts = FilesEndingWith(reporter.home / "out", ".txt");
    ASSERT_EQ(texts.size(), 1u);
    const std::string text = ReadText(texts[0]);
    EXPECT_EQ(text.rfind("Unattended\r\nStart: ", 0), 0u) << text;
    EXPECT_NE(text.find("LAN Traffic per System Report"), std::string::npos) << text;
    EXPECT_EQ(FilesEndingWith(reporter.home / "out", ".htm").size(), 1u);
    EXPECT_EQ(temporaries(), 0u);
}

// A report run whose report cannot be written (its folder a file system
// that has filled up) never says what it collected is written: it says what
// failed, with the system's reason, and that the report was not written,
// and ends with the failure status. Root only: the test mounts the small
// file system itself.
TEST(AutomaticRun, AReportThatCannotBeWrittenIsNeverSaidToBeWritten) {
    const fs::path root = fs::path(TestHome()) / "full-disk-report";
    const FreshAccount reporter(root / "report");
    const fs::path out = reporter.home / "out";
    const ScopedTmpfs disk(out, 256 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << disk.WhyNot();
    const pid_t report =
        reporter.Start({"-o", "-r", WriteReportSettings(reporter.home, 10).string()});
    const bool running =
        WaitFor([&] { return TemporaryFileCount(out) > 0; }, std::chrono::minutes(2));
    if (!running) KillAll({report});
    ASSERT_TRUE(running) << reporter.Errors();

    disk.Fill();
    ASSERT_EQ(kill(report, SIGTERM), 0);
    EXPECT_EQ(WaitForProgram(report, std::chrono::seconds(120)), kExitFailed) << reporter.Errors();
    const std::string said = reporter.Errors();
    EXPECT_EQ(said.find("written into"), std::string::npos) << said;
    EXPECT_NE(said.find("vexa: \"" + out.string() +
                        "\": Failed to write report file: No space left on device; the report "
                        "was not written\n"),
              std::string::npos)
        << said;
    EXPECT_TRUE(FilesEndingWith(out, ".txt").empty());
    EXPECT_TRUE(FilesEndingWith(out, ".htm").empty());
}

// What a sanitizer or the C library says when memory is misused.
bool SaysMemoryFault(const std::string& errors) {
    for (const char* fault :
         {"AddressSanitizer", "runtime error:", "double free", "invalid pointer", "corrupted"}) {
        if (errors.find(fault) != std::string::npos) return true;
    }
    return false;
}

// Stores the user data folder an earlier start chose: nothing is asked.
void ChooseDataFolderBefore(const FreshAccount& account) {
    platform::RegistryStore store(account.home / "config" / "vexa" / "registry");
    CRegistryKey settings;
    ASSERT_TRUE(settings.Create(store.Root(), "Software\\Ombrel\\Vexa\\Settings"));
    ASSERT_TRUE(settings.WriteString("UsrPath", (account.home / "data" / "vexa").string()));
}

// Whether the program's main window shows: start-up is over.
bool ShowsMainWindow(pid_t pid, const std::string& display = {}) {
    return ShowsWindow(
        pid, [](const ShownWindow& w) { return w.title.starts_with("Vexa"); }, display);
}

// A file as it is on disk: its bytes, and the file itself (a file written in
// place of another is a new one).
struct FileState {
    std::string bytes;
    ino_t inode = 0;
    bool operator==(const FileState&) const = default;
};

FileState StateOf(const fs::path& path) {
    struct stat info {};
    return {ReadText(path), ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0};
}

// The user's settings and data file as the interactive program of the same
// user stores them: the data folder, a tip switch and a dialog's subtree in
// the registry, the address names in "default.vexa" (here a text of the
// tree's), and a temporary file that program's save has open.
struct UserSettings {
    fs::path registry;
    fs::path dataFile;
    fs::path temporary;

    explicit UserSettings(const FreshAccount& account)
        : registry(account.home / "config" / "vexa" / "registry"),
          dataFile(account.home / "data" / "vexa" / "default.vexa"),
          temporary(account.home / "data" / "vexa" / "default.vexa.~vexaQm3xZp") {
        ChooseDataFolderBefore(account);
        fs::create_directories(dataFile.parent_path());
        Store("before");
        std::ofstream(temporary) << "half a save";
    }
    // Another writer stores `names` in both files.
    void Store(const std::string& names) const {
        platform::RegistryStore store(registry);
        CRegistryKey settings;
        ASSERT_TRUE(settings.Create(store.Root(), "Software\\Ombrel\\Vexa\\Settings"));
        ASSERT_TRUE(settings.WriteDword("ShowTip", names == "before" ? 1 : 0));
        CRegistryKey dialog;
        ASSERT_TRUE(dialog.Create(store.Root(), "Software\\Ombrel\\Vexa\\Settings Dialog"));
        ASSERT_TRUE(dialog.WriteString("Names", names));
        omDir root;
        ASSERT_TRUE(root.Reset());
        ASSERT_TRUE(root.SetString("Names", names));
        ASSERT_EQ(omWriteDirToPath(root, dataFile, &AppDataFileIdentifier()), 0);
    }
    std::pair<FileState, FileState> Now() const { return {StateOf(registry), StateOf(dataFile)}; }
};

// An unattended run reads the user's settings and data file and writes
// neither, however it ends: by itself, by SIGTERM, or by a failure. What
// another writer stores meanwhile stays byte for byte, and the temporary
// file of a save under way stays too.
TEST(AutomaticRun, StoresNothingOfTheUsersHoweverItEnds) {
    const fs::path root = fs::path(TestHome()) / "stores-nothing";
    const FreshAccount itself(root / "itself");
    const FreshAccount term(root / "term");
    const FreshAccount failing(root / "failing");
    const UserSettings itselfFiles(itself);
    const UserSettings termFiles(term);
    const UserSettings failingFiles(failing);
    fs::remove(failing.home / "out");
    std::ofstream(failing.home / "out") << "a file where the output folder should be";
    const auto failingBefore = failingFiles.Now();

    const pid_t byItself = itself.Start({"-o", "-r", WriteReportSettings(itself.home).string()});
    const pid_t bySignal = term.Start({"-o", "-c", WriteCollectorSettings(term.home, 10).string()});
    const pid_t byFailure =
        failing.Start({"-o", "-c", WriteCollectorSettings(failing.home).string()});
    // Once a run's window shows, it has read what it reads.
    const bool started =
        WaitFor([&] { return ShowsMainWindow(byItself) && ShowsMainWindow(bySignal); },
                std::chrono::minutes(2));
    if (!started) KillAll({byItself, bySignal, byFailure});
    ASSERT_TRUE(started) << itself.Errors() << term.Errors();
    itselfFiles.Store("meanwhile");
    termFiles.Store("meanwhile");
    const auto itselfStored = itselfFiles.Now();
    const auto termStored = termFiles.Now();

    ASSERT_EQ(kill(bySignal, SIGTERM), 0);
    EXPECT_EQ(WaitForProgram(bySignal, std::chrono::seconds(120)), kExitCutShort) << term.Errors();
    EXPECT_EQ(WaitForProgram(byFailure, std::chrono::seconds(120)), 1) << failing.Errors();
    EXPECT_EQ(WaitForProgram(byItself, std::chrono::seconds(150)), 0) << itself.Errors();
    EXPECT_FALSE(FilesEndingWith(itself.home / "out", ".txt").empty()) << "the report is written";

    EXPECT_TRUE(itselfFiles.Now() == itselfStored) << "ended by itself";
    EXPECT_TRUE(termFiles.Now() == termStored) << "ended by SIGTERM";
    EXPECT_TRUE(failingFiles.Now() == failingBefore) << "ended by a failure";
    for (const UserSettings* files : {&itselfFiles, &termFiles, &failingFiles}) {
        EXPECT_TRUE(fs::exists(files->temporary));
    }
}

// A report run killed outright leaves no empty or partial file under a
// report's name, only its temporary files; the next run in that folder takes
// them away as it starts.
TEST(AutomaticRun, AKilledReportRunLeavesNoReportNameTakenAndItsTemporariesGo) {
    const fs::path root = fs::path(TestHome()) / "killed-report";
    const FreshAccount reporter(root / "report");
    const fs::path settings = WriteReportSettings(reporter.home, 10);
    const fs::path out = reporter.home / "out";
    const auto temporaries = [&] {
        std::vector<fs::path> found;
        std::error_code ec;
        for (fs::directory_iterator it(out, ec), end; !ec && it != end; it.increment(ec)) {
            if (it->path().filename().string().find(".~vexa") != std::string::npos) {
                found.push_back(it->path());
            }
        }
        return found;
    };
    // Running once the text and HTML reports' own temporaries are there (the
    // support files' come and go while the HTML report is being made).
    const auto reportTemporaries = [&] {
        const std::vector<fs::path> found = temporaries();
        return std::count_if(found.begin(), found.end(), [](const fs::path& p) {
            const std::string name = p.filename().string();
            return name.find(".txt.~vexa") != std::string::npos ||
                   name.find(".htm.~vexa") != std::string::npos;
        });
    };
    const pid_t killed = reporter.Start({"-o", "-r", settings.string()});
    const bool running = WaitFor([&] { return reportTemporaries() == 2; }, std::chrono::minutes(2));
    if (!running) KillAll({killed});
    ASSERT_TRUE(running) << reporter.Errors();
    ASSERT_EQ(kill(killed, SIGKILL), 0);
    EXPECT_EQ(WaitForProgram(killed, std::chrono::seconds(30)), -1);
    EXPECT_TRUE(FilesEndingWith(out, ".txt").empty());
    EXPECT_TRUE(FilesEndingWith(out, ".htm").empty());
    const std::vector<fs::path> left = temporaries();
    EXPECT_GE(left.size(), 2u);

    const pid_t next = reporter.Start({"-o", "-r", settings.string()});
    const bool cleaned = WaitFor(
        [&] {
            return std::none_of(left.begin(), left.end(),
                                [](const fs::path& p) { return fs::exists(p); });
        },
        std::chrono::seconds(120));
    KillAll({next});
    EXPECT_TRUE(cleaned) << reporter.Errors();
}

// The program used by hand ends on SIGTERM, SIGINT and SIGHUP as File > Exit
// ends it, without asking anything: it stores its data file and exits with
// status 0.
TEST(ProgramSignals, EachEndingSignalEndsTheProgramAsExitDoes) {
    const fs::path root = fs::path(TestHome()) / "signalled-program";
    struct Run {
        int signal;
        std::unique_ptr<FreshAccount> account;
        pid_t pid = -1;
    };
    std::vector<Run> runs;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        auto account = std::make_unique<FreshAccount>(root / std::to_string(signal));
        ChooseDataFolderBefore(*account);
        runs.push_back({signal, std::move(account)});
    }
    for (Run& run : runs) run.pid = run.account->Start({});
    // Started once its main window shows (a signal during start-up ends the
    // program before anything is stored).
    const bool started = WaitFor(
        [&] {
            return std::all_of(runs.begin(), runs.end(),
                               [](const Run& run) { return ShowsMainWindow(run.pid); });
        },
        std::chrono::seconds(120));
    if (!started) {
        for (const Run& run : runs) KillAll({run.pid});
    }
    ASSERT_TRUE(started);
    for (const Run& run : runs) ASSERT_EQ(kill(run.pid, run.signal), 0);
    for (const Run& run : runs) {
        SCOPED_TRACE(run.signal);
        EXPECT_EQ(WaitForProgram(run.pid, std::chrono::seconds(120)), 0) << run.account->Errors();
        EXPECT_TRUE(fs::exists(run.account->home / "data" / "vexa" / "default.vexa"));
    }
}

// Starts the program of `account` for use by hand and waits until it is the
// user's running instance; -1 (and nothing left running) when it did not
// get there.
pid_t StartInteractive(const FreshAccount& account) {
    const pid_t pid = account.Start({});
    const bool started =
        WaitFor([&] { return fs::exists(account.home / "run" / "vexa" / "instance.sock"); },
                std::chrono::seconds(120));
    if (started) return pid;
    KillAll({pid});
    return -1;
}

// SIGTERM while the first start asks for the settings folder ends the
// program: the folder is neither stored nor made, the status is 0. The
// handlers are in place while the dialog is open.
TEST(ProgramSignals, DuringTheFirstStartDialogNothingIsStoredAndTheProgramEnds) {
    const FreshAccount account(fs::path(TestHome()) / "signalled-first-start");
    const pid_t pid = account.Start({});
    const bool asking = WaitFor(
        [&] {
            return ShowsWindow(
                pid, [](const ShownWindow& w) { return w.title == "Choose Settings Directory"; });
        },
        std::chrono::seconds(120));
    if (!asking) KillAll({pid});
    ASSERT_TRUE(asking) << account.Errors();
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) EXPECT_TRUE(CatchesSignal(pid, signal)) << signal;

    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(WaitForProgram(pid, std::chrono::seconds(30)), 0) << account.Errors();
    EXPECT_FALSE(SaysMemoryFault(account.Errors())) << account.Errors();
    platform::RegistryStore store(account.home / "config" / "vexa" / "registry");
    CRegistryKey settings;
    ASSERT_TRUE(settings.Create(store.Root(), "Software\\Ombrel\\Vexa\\Settings"));
    std::string folder;
    EXPECT_FALSE(settings.ReadString("UsrPath", folder)) << folder;
    EXPECT_FALSE(fs::exists(account.home / "data" / "vexa"));
}

// SIGTERM while a message box is open (here the one that says a file handed
// over by a later start is cut short; the start was told it did not open)
// ends the box, then the program, with status 0 and no memory fault.
TEST(ProgramSignals, WithAMessageBoxOpenTheProgramEndsCleanly) {
    const FreshAccount account(fs::path(TestHome()) / "signalled-message-box");
    ChooseDataFolderBefore(account);
    const fs::path damaged = account.home / "damaged.kpz";
    RunTool(std::string(VEXA_DUMP_TOOL) + " --save '" + damaged.string() + "' '" +
            VEXA_CAPTURES_DIR + "/" + kReplayFileA + "'");
    ASSERT_TRUE(fs::exists(damaged));
    fs::resize_file(damaged, fs::file_size(damaged) * 2 / 3);

    const pid_t pid = StartInteractive(account);
    ASSERT_GT(pid, 0) << account.Errors();
    const pid_t later = StartProgram({damaged.string()}, account.home.string(), account.env,
                                     (account.home / "later.txt").string());
    EXPECT_EQ(WaitForProgram(later, std::chrono::seconds(60)), 1) << "told it did not open";
    const bool boxed =
        WaitFor([&] { return ShowsWindow(pid, [](const ShownWindow& w) { return w.transient; }); },
                std::chrono::seconds(120));
    if (!boxed) KillAll({pid});
    ASSERT_TRUE(boxed) << account.Errors();

    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(WaitForProgram(pid, std::chrono::seconds(30)), 0) << account.Errors();
    EXPECT_FALSE(SaysMemoryFault(account.Errors())) << account.Errors();
}

// Unattended runs beside an interactive program of the same user (the same
// runtime and settings folders): each is a run of its own. A failing run
// says why on its own standard error and ends with status 1; a collection
// collects in its own process, which its signal ends with the status of a
// run cut short and the file closed; the interactive program runs on and hears nothing of them.
TEST(AutomaticRun, BesideAnInteractiveProgramEachRunIsARunOfItsOwn) {
    FreshAccount account(fs::path(TestHome()) / "beside-interactive");
    account.ReplayPaced();
    ChooseDataFolderBefore(account);
    const pid_t interactive = StartInteractive(account);
    ASSERT_GT(interactive, 0) << account.Errors();

    const fs::path good = account.home / "good";
    const fs::path bad = account.home / "bad";
    fs::create_directories(good / "out");
    fs::create_directories(bad);
    std::ofstream(bad / "out") << "a file where the output folder should be";
    const auto start = [&](const fs::path& folder, const fs::path& settings) {
        return StartProgram({"-o", "-c", settings.string()}, account.home.string(), account.env,
                            (folder / "stderr.txt").string());
    };
    const pid_t failing = start(bad, WriteCollectorSettings(bad));
    const pid_t collecting = start(good, WriteCollectorSettings(good, 10));

    EXPECT_EQ(WaitForProgram(failing, std::chrono::seconds(120)), 1);
    const std::string failed = ReadText(bad / "stderr.txt");
    EXPECT_NE(
        failed.find("vexa: \"" + (bad / "out").string() + "\": Failed to create packet-list file"),
        std::string::npos)
        << failed;

    const bool collected = WaitFor([&] { return RecordsIn(good / "out", kSchedCollExtension) > 0; },
                                   std::chrono::seconds(120));
    EXPECT_EQ(kill(collecting, 0), 0) << "the collecting run is a process of its own";
    ASSERT_EQ(kill(collecting, SIGTERM), 0);
    EXPECT_EQ(WaitForProgram(collecting, std::chrono::seconds(120)), kExitCutShort)
        << ReadText(good / "stderr.txt");
    EXPECT_TRUE(collected);
    const std::vector<fs::path> lists = FilesEndingWith(good / "out", kSchedCollExtension);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(ReadPacketList(lists[0]).error, PacketListError::None) << "closed with its end mark";

    EXPECT_EQ(kill(interactive, 0), 0) << "the interactive program runs on";
    EXPECT_EQ(account.Errors().find("Failed to create"), std::string::npos) << account.Errors();
    ASSERT_EQ(kill(interactive, SIGTERM), 0);
    EXPECT_EQ(WaitForProgram(interactive, std::chrono::seconds(120)), 0) << account.Errors();
}

// Losing the display ends the program as SIGTERM ends it, with one line that
// says so: the program used by hand stores its data file and ends with status
// 0; an unattended report run writes its report, a collection closes its list
// whole, and both end with the status of a run cut short; none with a memory
// fault.
TEST(DisplayLoss, EndsEachRunAsSigtermEndsIt) {
    // A server of the test's own, taken away from the programs on it as a
    // server that ends (a logout, a dropped remote connection) is.
    PrivateDisplay display;
    std::string why;
    ASSERT_TRUE(display.Start(&why)) << why;
    const fs::path root = fs::path(TestHome()) / "display-lost";
    FreshAccount byHand(root / "by-hand");
    FreshAccount reporter(root / "report");
    FreshAccount collector(root / "collect");
    collector.ReplayPaced();
    ChooseDataFolderBefore(byHand);
    for (FreshAccount* account : {&byHand, &reporter, &collector}) {
        account->env.push_back("DISPLAY=" + display.Name());
    }
    const fs::path dataFile = byHand.home / "data" / "vexa" / "default.vexa";
    ASSERT_FALSE(fs::exists(dataFile));

    const pid_t interactive = byHand.Start({});
    const pid_t report =
        reporter.Start({"-o", "-r", WriteReportSettings(reporter.home, 10).string()});
    const pid_t collect =
        collector.Start({"-o", "-c", WriteCollectorSettings(collector.home, 10).string()});
    // Each has started and its run collects: the report's files are open (as
    // temporaries), the collection's records reach its file.
    const auto reportRunning = [&] {
        std::error_code ec;
        for (fs::directory_iterator it(reporter.home / "out", ec), end; !ec && it != end;
             it.increment(ec)) {
            if (it->path().filename().string().find(".~vexa") != std::string::npos) return true;
        }
        return false;
    };
    const bool running = WaitFor(
        [&] {
            return ShowsMainWindow(interactive, display.Name()) && reportRunning() &&
                   RecordsIn(collector.home / "out", kSchedCollExtension) > 0;
        },
        std::chrono::seconds(120));
    if (!running) KillAll({interactive, report, collect});
    ASSERT_TRUE(running) << byHand.Errors() << reporter.Errors() << collector.Errors();

    display.End();
    const std::string said =
        "vexa: the display " + display.Name() + " was lost: the program ends\n";
    struct Run {
        const char* what;
        pid_t pid;
        const FreshAccount& account;
        int status;
    };
    for (const Run& run :
         {Run{"by hand", interactive, byHand, 0}, Run{"report", report, reporter, kExitCutShort},
          Run{"collection", collect, collector, kExitCutShort}}) {
        SCOPED_TRACE(run.what);
        EXPECT_EQ(WaitForProgram(run.pid, std::chrono::seconds(120)), run.status)
            << run.account.Errors();
        const std::string errors = run.account.Errors();
        EXPECT_NE(errors.find(said), std::string::npos) << errors;
        EXPECT_FALSE(SaysMemoryFault(errors)) << errors;
    }
    EXPECT_TRUE(fs::exists(dataFile)) << "the data file is stored";
    const std::vector<fs::path> texts = FilesEndingWith(reporter.home / "out", ".txt");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(ReadText(texts[0]).rfind("Unattended\r\nStart: ", 0), 0u);
    EXPECT_EQ(FilesEndingWith(reporter.home / "out", ".htm").size(), 1u);
    const std::vector<fs::path> lists =
        FilesEndingWith(collector.home / "out", kSchedCollExtension);
    ASSERT_EQ(lists.size(), 1u);
    const ReadBack list = ReadPacketList(lists[0]);
    EXPECT_EQ(list.error, PacketListError::None) << "closed with its end mark";
    EXPECT_GT(list.records, 0u);
}

// One program used by hand per settings folder, whatever its runtime folder
// (a file in the place of its folder in the temporary one included): a second
// start on the same settings is handed over to the running program when that
// one takes command lines, and refused with a message that names it (its
// process id) when it does not; never a second program that would undo the
// first one's changes.
TEST(SettingsFolder, ASecondProgramOnTheSameSettingsIsHandedOverOrRefused) {
    const fs::path root = fs::path(TestHome()) / "one-per-settings";
    const FreshAccount reachable(root / "reachable");
    const FreshAccount unreachable(root / "unreachable");
    ChooseDataFolderBefore(reachable);
    ChooseDataFolderBefore(unreachable);
    // The second start of each has a runtime folder of its own, as a start
    // through su or sudo without a login has.
    const auto startSecond = [](const FreshAccount& account) {
        std::vector<std::string> env = account.env;
        fs::create_directories(account.home / "other-run");
        fs::permissions(account.home / "other-run", fs::perms::owner_all);
        for (std::string& entry : env) {
            if (entry.starts_with("XDG_RUNTIME_DIR=")) {
                entry = "XDG_RUNTIME_DIR=" + (account.home / "other-run").string();
            }
        }
        // It names no file: the first shows its window.
        return StartProgram({}, account.home.string(), env, (account.home / "second.txt").string());
    };
    const pid_t first = StartInteractive(reachable);
    ASSERT_GT(first, 0) << reachable.Errors();
    // A first program whose runtime folder cannot be used, and whose
    // temporary folder holds a file in the place of its folder there, takes
    // command lines all the same in a private folder of its own; it holds
    // the settings once it has named itself in the lock.
    std::vector<std::string> noRuntime = unreachable.env;
    for (std::string& entry : noRuntime) {
        if (entry.starts_with("XDG_RUNTIME_DIR=")) {
            entry = "XDG_RUNTIME_DIR=" + (unreachable.home / "stderr.txt").string();
        }
    }
    const fs::path blockedTemp = unreachable.home / "tmp";
    fs::create_directories(blockedTemp);
    fs::permissions(blockedTemp, fs::perms::owner_all);
    std::ofstream(blockedTemp / ("vexa-" + std::to_string(geteuid()))) << "not a folder";
    noRuntime.push_back("TMPDIR=" + blockedTemp.string());
    const pid_t alone = StartProgram({}, unreachable.home.string(), noRuntime,
                                     (unreachable.home / "stderr.txt").string());
    const fs::path lock = unreachable.home / "config" / "vexa" / "instance.lock";
    const bool holding =
        WaitFor([&] { return ReadText(lock).starts_with(std::to_string(alone) + "\n"); },
                std::chrono::seconds(120));
    if (!holding) KillAll({first, alone});
    ASSERT_TRUE(holding) << unreachable.Errors();

    EXPECT_EQ(WaitForProgram(startSecond(reachable), std::chrono::seconds(60)), 0);
    const std::string handed = ReadText(reachable.home / "second.txt");
    EXPECT_NE(
        handed.find("vexa: handed over to the running vexa (process " + std::to_string(first)),
        std::string::npos)
        << handed;

    EXPECT_EQ(WaitForProgram(startSecond(unreachable), std::chrono::seconds(60)), 0);
    EXPECT_NE(ReadText(unreachable.home / "second.txt")
                  .find("vexa: handed over to the running vexa (process " + std::to_string(alone)),
              std::string::npos)
        << ReadText(unreachable.home / "second.txt");
    // Once its socket is gone it takes no command lines.
    const std::string held = ReadText(lock);
    const size_t socketStart = held.find('\n') + 1;
    ASSERT_TRUE(fs::remove(held.substr(socketStart, held.find('\n', socketStart) - socketStart)))
        << held;
    EXPECT_EQ(WaitForProgram(startSecond(unreachable), std::chrono::seconds(60)), 1);
    const std::string refused = ReadText(unreachable.home / "second.txt");
    EXPECT_NE(
        refused.find("vexa: the settings in " + (unreachable.home / "config" / "vexa").string() +
                     " are in use by the running vexa (process " + std::to_string(alone) + ")"),
        std::string::npos)
        << refused;

    for (const pid_t pid : {first, alone}) {
        EXPECT_EQ(kill(pid, 0), 0) << "the first program runs on";
        ASSERT_EQ(kill(pid, SIGTERM), 0);
        EXPECT_EQ(WaitForProgram(pid, std::chrono::seconds(120)), 0);
    }
}

// The tests in a network namespace of their own: only system calls and
// plain waits on the namespace's thread (the test application's events are
// not pumped there).
void PauseInNamespace() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

// The exit status of an unattended run, killed when it has not ended in two
// minutes (-1: it did not exit).
int StatusOfRun(pid_t run) {
    int raw = 0;
    if (!WaitUntil([&] { return waitpid(run, &raw, WNOHANG) != 0; }, std::chrono::seconds(120),
                   PauseInNamespace)) {
        kill(run, SIGKILL);
        waitpid(run, &raw, 0);
    }
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// An unattended collection whose every packet source is removed ends at
// once: it writes what it collected, says so, and ends with the status of a
// run cut short (a replay that plays to its end is a complete run, status 0:
// above). Root only: the program captures a veth pair itself, in a network
// namespace of the test's, and the pair goes while the run collects.
TEST(AutomaticRun, ACollectionWhoseSourcesAreAllRemovedEndsAtOnceAndSaysSo) {
    if (geteuid() != 0) GTEST_SKIP() << "the program captures a veth pair itself only as root";
    const fs::path root = fs::path(TestHome()) / "sources-removed";
    FreshAccount collector(root / "collect");
    for (std::string& entry : collector.env) {
        if (entry.starts_with("VEXA_REPLAY=")) entry = "VEXA_REPLAY=";
    }
    const fs::path settings = WriteCollectorSettings(collector.home, 10);
    const fs::path out = collector.home / "out";
    bool paired = false;
    bool collecting = false;
    int status = -2;
    const bool made = RunInOwnNetworkNamespace([&] {
        paired = MakeVethPairUp("vxsend", "vxrecv");
        if (!paired) return;
        const pid_t run = collector.Start({"-o", "-c", settings.string()});
        collecting = WaitUntil([&] { return !FilesEndingWith(out, kSchedCollExtension).empty(); },
                               std::chrono::seconds(120), PauseInNamespace);
        if (collecting) DeleteInterface("vxrecv");
        status = StatusOfRun(run);
    });
    if (!made || !paired) GTEST_SKIP() << "no network namespace with a veth pair here";
    const std::string said = collector.Errors();
    ASSERT_TRUE(collecting) << said;
    EXPECT_EQ(status, kExitSourcesLost) << said;
    EXPECT_NE(said.find("was removed"), std::string::npos) << said;
    EXPECT_NE(said.find("every packet source it collects from was removed or failed (Packet "
                        "source "),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("(vxrecv) was removed"), std::string::npos) << said;
    EXPECT_NE(said.find("what it had collected is written into \"" + out.string() + "\""),
              std::string::npos)
        << said;
    const std::vector<fs::path> lists = FilesEndingWith(out, kSchedCollExtension);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(ReadPacketList(lists[0]).error, PacketListError::None) << "closed with its end mark";
}

// An unattended report over a veth pair and the loopback interface: the pair
// is removed and made again under its names while the run collects. The
// program captures the pair again (it says each is back), and the report
// the run writes when it ends says how long each was gone. Root only, as
// above.
TEST(AutomaticRun, AReportSaysWhichSourcesWereGoneDuringItsPeriod) {
    if (geteuid() != 0) GTEST_SKIP() << "the program captures a veth pair itself only as root";
    const fs::path root = fs::path(TestHome()) / "sources-back";
    FreshAccount reporter(root / "report");
    for (std::string& entry : reporter.env) {
        if (entry.starts_with("VEXA_REPLAY=")) entry = "VEXA_REPLAY=";
    }
    const fs::path settings = WriteReportSettings(reporter.home, 10);
    bool paired = false;
    bool running = false;
    bool back = false;
    int status = -2;
    const bool made = RunInOwnNetworkNamespace([&] {
        paired = SetInterfaceUp("lo") && MakeVethPairUp("vxsend", "vxrecv");
        if (!paired) return;
        const pid_t run = reporter.Start({"-o", "-r", settings.string()});
        running = WaitUntil([&] { return TemporaryFileCount(reporter.home / "out") > 0; },
                            std::chrono::seconds(120), PauseInNamespace);
        if (running && DeleteInterface("vxrecv")) {
            // Gone for a while, then made again under the same names.
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            back = MakeVethPairUp("vxsend", "vxrecv") &&
                   WaitUntil(
                       [&] {
                           const std::string said = reporter.Errors();
                           return said.find("(vxsend) is up again") != std::string::npos &&
                                  said.find("(vxrecv) is up again") != std::string::npos;
                       },
                       std::chrono::seconds(30), PauseInNamespace);
        }
        kill(run, SIGTERM);
        status = StatusOfRun(run);
    });
    if (!made || !paired) GTEST_SKIP() << "no network namespace with a veth pair here";
    const std::string said = reporter.Errors();
    ASSERT_TRUE(running) << said;
    EXPECT_TRUE(back) << "the pair is captured again once it is back: " << said;
    EXPECT_NE(said.find("(vxrecv) was removed: it delivers no packets until an adapter named "
                        "vxrecv is back."),
              std::string::npos)
        << said;
    EXPECT_EQ(status, kExitCutShort) << "a run the removal did not end: " << said;
    const std::vector<fs::path> texts = FilesEndingWith(reporter.home / "out", ".txt");
    const std::vector<fs::path> pages = FilesEndingWith(reporter.home / "out", ".htm");
    ASSERT_EQ(texts.size(), 1u);
    ASSERT_EQ(pages.size(), 1u);
    const std::string text = ReadText(texts[0]);
    const std::string page = ReadText(pages[0]);
    for (const char* name : {"vxsend", "vxrecv"}) {
        const std::string gone = std::string("(") + name + ") was gone for ";
        EXPECT_NE(text.find(gone), std::string::npos) << text;
        EXPECT_NE(page.find(gone), std::string::npos) << page;
    }
    EXPECT_EQ(text.find("(lo) was gone"), std::string::npos) << "lo delivered throughout";
    EXPECT_NE(text.find("LAN Traffic per System Report"), std::string::npos) << text;
}

// "vexa --help" prints the command line and names every exit status, and
// needs no display for it.
TEST(AutomaticRun, HelpNamesTheExitStatusesWithoutADisplay) {
    const std::string usage =
        RunTool("env -u DISPLAY -u WAYLAND_DISPLAY " + std::string(VEXA_PROGRAM) + " --help");
    EXPECT_EQ(usage, CommandLineUsage());
    for (const int status : {0, kExitFailed, kExitSourcesLost, kExitCutShort, kExitNoDisplay}) {
        EXPECT_NE(usage.find("\n  " + std::to_string(status) + "  "), std::string::npos) << status;
    }
}

}  // namespace
