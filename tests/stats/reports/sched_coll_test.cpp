/*
 * Tests scheduled collection runs that write captured packets into packet list files. The tests
 * cover the file name built from the schedule name and start time, one open file per run, records
 * that read back byte for byte, deletion on abort, writing in the folder the run opened even when
 * its path is swapped for a link, names that avoid existing entries, and closing the file when a
 * running run is destroyed. The usual order is StartNow, then OpenFile, then packets passed
 * through RunWriter into WritePacket, then CloseFile. CPacketListFileReader then reads the file
 * back through RecordCopies. A fixture pins the clock and a UTC zone and gives each process its
 * own temporary folder.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "capture/packet_notification_sink.h"
#include "capture/replay_road.h"
#include "capture/tick_notification_source.h"
#include "decode/packet.h"
#include "packetlist/packet_list_file_reader.h"
#include "platform/capture/replay_capture_adapter.h"
#include "platform/capture/replay_file.h"
#include "platform/clock.h"
#include "shell/capture_engines.h"
#include "stats/reports/sched_coll_object.h"
#include "tests/scoped_time_zone.h"
#include "tests/shared_captures.h"
#include "tests/stats/reports/report_test_support.h"

namespace {

namespace fs = std::filesystem;

// Writes every packet the road delivers into the run's file.
class RunWriter : public CPacketNotificationSink {
  public:
    // Holds the run by reference, so the run must outlive the writer; in the replay test the
    // writer is declared after the run and is destroyed first.
    explicit RunWriter(omSchedCollObject& run) : run_(run) {}
    void OnPacket(CPacket* packet) override { run_.WritePacket(packet); }

  private:
    omSchedCollObject& run_;
};

// Keeps a copy of every record a file holds.
class RecordCopies : public PacketRecordConsumer {
  public:
    // Copies each record's bytes into its own vector so they outlive the callback. The return
    // value is true only when the record carries a device.
    bool OnPacketRecord(const PacketListRecord& record) override {
        records.emplace_back(record.record.begin(), record.record.end());
        return record.device != nullptr;
    }
    // Records are kept in the order the reader delivers them, so index i can be compared with
    // frame i of the replayed capture.
    std::vector<std::vector<uint8_t>> records;
};

// The folder name includes the process id so test processes running side by side do not share it.
// It is removed once before use and again on destruction, so a run left over from a crashed test
// cannot affect the next one.
class SchedCollRunTest : public ::testing::Test {
  protected:
    SchedCollRunTest() {
        root_ = fs::temp_directory_path() / ("vexa-schedcoll-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        clock_.SetRealtime(1'709'629'200'000'000'000);  // 2024-03-05 09:00 UTC
    }
    ~SchedCollRunTest() override { fs::remove_all(root_); }

    // Starts from the default schedule of a fresh omSchedCollInfo and changes only the folder and
    // the name "Net", which prefixes every file name the tests expect. The result goes as a raw
    // pointer straight into a run's constructor.
    omSchedCollInfo* Settings(const fs::path& directory) {
        omScheduleSettings s = omSchedCollInfo().Schedule();
        s.directory = directory.string();
        s.name = "Net";
        return new omSchedCollInfo(s);
    }

    ScopedTimeZone zone_{"UTC0"};
    fs::path root_;
    // Members are built in declaration order, so clock_ exists before installed_ takes it, and
    // installed_ is destroyed first.
    platform::ManualClock clock_;
    platform::ScopedClockSource installed_{clock_};
};

TEST_F(SchedCollRunTest, ReplayedPacketsReadBackAsTheSameRecords) {
    ASSERT_TRUE(SharedCapturesPresent());
    CaptureEngines engines;
    omSchedCollObject run(Settings(root_ / "out"), nullptr);
    run.StartNow();
    // OpenFile names the file as folder, name, a space, the start time and the extension: the
    // fixture's 09:00:00 gives "Net 2024-03-05 09h00m00s.kpz".
    ASSERT_TRUE(run.OpenFile(".kpz", engines.TimeReference()));
    EXPECT_EQ(run.FilePath(), (root_ / "out" / "Net 2024-03-05 09h00m00s.kpz").string());
    EXPECT_TRUE(fs::exists(run.FilePath())) << "the file exists from the start of the run";
    EXPECT_FALSE(run.OpenFile(".kpz", engines.TimeReference())) << "one file per run";

    RunWriter writer(run);
    // The writer is handed to the engines before the road runs; the test stops if that fails.
    ASSERT_TRUE(engines.Collect(writer));
    ReplayRoad road = engines.Road();
    std::string error;
    auto file = platform::ReplayFile::Load(SharedCapture("bgp-4byte-asn.pcap"), &error);
    ASSERT_TRUE(file) << error;
    auto adapter = platform::ReplayCaptureAdapter::Open(file, 0, 0, &error);
    ASSERT_TRUE(adapter) << error;
    double seconds = 0;
    ASSERT_TRUE(road.Run(std::move(adapter), writer, &seconds, &error)) << error;
    // The file is closed before it is read, so the reader sees a finished file.
    ASSERT_TRUE(run.CloseFile());
    EXPECT_FALSE(run.IsFileOpen());

    CPacketListFileReader reader;
    RecordCopies copies;
    const PacketListReadResult result = reader.Read(fs::path(run.FilePath()), copies);
    ASSERT_TRUE(result.Ok()) << result.Message();
    // The header is not compressed, carries the run's computer name and its start date, and has an
    // empty comment.
    EXPECT_FALSE(result.header.compressed);
    EXPECT_EQ(result.header.computerNote, omSchedCollObject::ComputerName());
    EXPECT_EQ(result.header.dateNote, "2024-03-05");
    EXPECT_EQ(result.header.commentNote, "");
    ASSERT_EQ(copies.records.size(), file->FrameCount());
    for (size_t i = 0; i < copies.records.size(); ++i) {
        const auto& frame = file->FrameAt(i);
        const std::vector<uint8_t>& record = copies.records[i];
        // Each record is a 16-byte prefix followed by the frame's bytes, so a 60-byte frame gives
        // a 76-byte record. Only the bytes after the prefix are compared with the capture.
        ASSERT_EQ(record.size(), 16 + frame.length) << i;
        EXPECT_TRUE(std::equal(record.begin() + 16, record.end(), file->Bytes(frame))) << i;
    }
}

// A run closed with no packets still yields a readable file with zero records. The same run can
// then open a second file, which gets a new path because the first name is taken.
TEST_F(SchedCollRunTest, EmptyRunLeavesHeaderAndEndMarkAndAbortDeletes) {
    CaptureEngines engines;
    omSchedCollObject run(Settings(root_), nullptr);
    run.StartNow();
    ASSERT_TRUE(run.OpenFile(".kpz", engines.TimeReference()));
    const std::string path = run.FilePath();
    ASSERT_TRUE(run.CloseFile());
    CPacketListFileReader reader;
    RecordCopies copies;
    const PacketListReadResult result = reader.Read(fs::path(path), copies);
    ASSERT_TRUE(result.Ok()) << result.Message();
    EXPECT_EQ(result.records, 0u);

    // An aborted file is deleted; the closed one stays.
    ASSERT_TRUE(run.OpenFile(".kpz", engines.TimeReference()));
    // AbortFile removes only the file opened second. FilePath still reports that path afterwards.
    run.AbortFile();
    EXPECT_TRUE(fs::exists(path));
    EXPECT_FALSE(fs::exists(run.FilePath()));
}

// The collection's folder swapped for a link while the run collects (the
// user moved it away and linked its name to a folder only root may write):
// the list is closed, or written again when its name went too, in the
// folder it was made in; nothing is made in the link's target.
TEST_F(SchedCollRunTest, AFolderSwappedForALinkWhileCollectingLeadsNothingAway) {
    // Both cases start from an emptied root. The second case also deletes the list, so the run
    // must write it again rather than just close it.
    for (const bool listRemoved : {false, true}) {
        SCOPED_TRACE(listRemoved ? "the list removed too" : "the list moved with its folder");
        fs::remove_all(root_);
        const fs::path out = root_ / "user" / "out";
        const fs::path moved = root_ / "user" / "moved";
        const fs::path rootOnly = root_ / "root-only";
        fs::create_directories(out);
        fs::create_directories(rootOnly);
        // Only the owner may use this folder, so a run that followed the link would leave a file
        // there and fail the emptiness check below.
        fs::permissions(rootOnly, fs::perms::owner_all);
        report_test::GiveToPlainUser(out.parent_path());
        report_test::GiveToPlainUser(out);

        CaptureEngines engines;
        omSchedCollObject run(Settings(out), nullptr);
        run.StartNow();
        ASSERT_TRUE(run.OpenFile(".kpz", engines.TimeReference()));
        const std::string name = fs::path(run.FilePath()).filename().string();
        // The swap happens after OpenFile and before CloseFile: the folder is renamed, the list is
        // optionally removed, and the old name becomes a link to the restricted folder.
        fs::rename(out, moved);
        if (listRemoved) fs::remove(moved / name);
        fs::create_symlink(rootOnly, out);
        report_test::GiveToPlainUser(out);
        // CloseFile must succeed in both cases; on failure the run's saved errno is shown.
        ASSERT_TRUE(run.CloseFile()) << run.FailureErrno();

        EXPECT_TRUE(fs::is_empty(rootOnly));
        CPacketListFileReader reader;
        RecordCopies copies;
        // The list is looked for where the folder went, under the name it had at open.
        const PacketListReadResult result = reader.Read(moved / name, copies);
        EXPECT_TRUE(result.Ok()) << result.Message();
    }
}

// A root run whose output folder a plain user keeps swapping with her link to
// a folder only root may write: each list is made in the folder the walk
// reached (hers), or the open fails where the walk met her link; root's
// folder never receives a file.
TEST_F(SchedCollRunTest, AFolderSwappedForALinkDuringTheWalkLeadsNothingAway) {
    const report_test::SwappedOutputFolder folders(root_);
    // The setup this test needs may be unavailable; the test is skipped with the reason given.
    if (!folders.WhyNot().empty()) GTEST_SKIP() << folders.WhyNot();
    CaptureEngines engines;
    size_t written = 0;
    {
        // The swapper lives in an inner scope, so swapping has stopped before the folders are
        // counted.
        report_test::NameSwapper swapper = folders.Swap();
        for (int round = 0; round < report_test::kSwapRounds; ++round) {
            omSchedCollObject run(Settings(folders.Output()), nullptr);
            run.StartNow();
            // A failed open is allowed, but only with one of the three errno values below.
            if (!run.OpenFile(".kpz", engines.TimeReference())) {
                // Her link refused, or the name swapped between the walk's
                // looks at it (a folder where it saw a link, or back).
                const int error = run.OutputErrno();
                EXPECT_TRUE(error == EACCES || error == ENOTDIR || error == EINVAL)
                    << std::strerror(error);
                continue;
            }
            // Only runs whose open succeeded are closed and counted.
            ASSERT_TRUE(run.CloseFile()) << std::strerror(run.FailureErrno());
            ++written;
        }
        EXPECT_TRUE(swapper.Stop()) << "the names were swapped throughout";
    }
    // Every file that was written must be in her folder, exactly one per successful run, and none
    // in the restricted folder.
    EXPECT_TRUE(fs::is_empty(folders.RootOnly()));
    EXPECT_GT(written, 0u);
    EXPECT_EQ(folders.FilesInHerFolder(), written);
}

TEST_F(SchedCollRunTest, RunsStartedInOneSecondNeverShareOrReplaceAFile) {
    CaptureEngines engines;
    fs::create_directories(root_);
    const std::string base = (root_ / "Net 2024-03-05 09h00m00s").string();
    // What is there already stays untouched, a link to elsewhere included.
    std::ofstream(base + ".kpz") << "first";
    // The link points at a target that does not exist. The run must still treat " (2)" as taken
    // and must not create the target through it.
    fs::create_symlink(root_ / "elsewhere", base + " (2).kpz");

    std::vector<std::unique_ptr<omSchedCollObject>> runs;
    for (int i = 0; i < 2; ++i) {
        runs.push_back(std::make_unique<omSchedCollObject>(Settings(root_), nullptr));
        runs.back()->StartNow();
        ASSERT_TRUE(runs.back()->OpenFile(".kpz", engines.TimeReference()));
    }
    // With the plain name and " (2)" taken, the first run gets " (3)" and the second " (4)",
    // although both start in the same second.
    EXPECT_EQ(runs[0]->FilePath(), base + " (3).kpz");
    EXPECT_EQ(runs[1]->FilePath(), base + " (4).kpz");
    // Destroying the runs without CloseFile must still leave " (4)" readable below.
    runs.clear();

    std::ifstream first(base + ".kpz");
    std::string text;
    first >> text;
    EXPECT_EQ(text, "first");
    EXPECT_FALSE(fs::exists(root_ / "elsewhere"));
    CPacketListFileReader reader;
    RecordCopies copies;
    EXPECT_TRUE(reader.Read(fs::path(base + " (4).kpz"), copies).Ok());

    // A minute later the name carries the new time again.
    clock_.SetRealtime(1'709'629'265'000'000'000);
    omSchedCollObject later(Settings(root_), nullptr);
    later.StartNow();
    ASSERT_TRUE(later.OpenFile(".kpz", engines.TimeReference()));
    EXPECT_EQ(later.FilePath(), (root_ / "Net 2024-03-05 09h01m05s.kpz").string());
}

TEST_F(SchedCollRunTest, OutputFolderThatCannotBeMadeFailsTheOpen) {
    CaptureEngines engines;
    fs::create_directories(root_);
    std::ofstream(root_ / "file") << "x";
    // A regular file stands where a folder must be made, so the output folder cannot be created.
    omSchedCollObject blocked(Settings(root_ / "file" / "sub"), nullptr);
    blocked.StartNow();
    EXPECT_FALSE(blocked.OpenFile(".kpz", engines.TimeReference()));
    EXPECT_FALSE(blocked.IsFileOpen());
}

TEST_F(SchedCollRunTest, DeletingARunningRunCancelsItAndClosesItsFile) {
    CaptureEngines engines;
    CTickNotificationSource ticks(3'600'000, true);
    std::string path;
    {
        auto run = std::make_unique<omSchedCollObject>(Settings(root_), nullptr);
        // ScheduleNext subscribes the run to the tick source; the check on TickSource below
        // confirms it.
        ASSERT_TRUE(run->ScheduleNext(&ticks));
        run->StartNow();
        ASSERT_TRUE(run->OpenFile(".kpz", engines.TimeReference()));
        path = run->FilePath();
        ASSERT_NE(run->TickSource(), nullptr);
    }
    // The run was destroyed while scheduled with its file open; the file must still be complete
    // and readable.
    CPacketListFileReader reader;
    RecordCopies copies;
    const PacketListReadResult result = reader.Read(fs::path(path), copies);
    EXPECT_TRUE(result.Ok()) << result.Message();
}

}  // namespace
