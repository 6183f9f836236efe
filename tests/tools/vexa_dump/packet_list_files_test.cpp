// vexa-dump over packet-list files: what it saves with --save reads back
// through the packet-list reader, the virtual sources and classification as
// the capture files it came from replay.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "capture/device_info.h"
#include "packetlist/buffer_data_src_base.h"
#include "packetlist/packet_list_file_reader.h"
#include "packetlist/packet_list_file_writer.h"
#include "platform/capture/capture_contract.h"
#include "platform/capture/replay_file.h"
#include "platform/in_place_write.h"
#include "platform/packet_record_header.h"
#include "tests/cut_in_place_save.h"
#include "tests/scoped_time_zone.h"
#include "tests/scoped_tmpfs.h"
#include "tests/shared_captures.h"
#include "tool_run.h"
#include "tools/vexa_dump/options.h"

namespace {

namespace fs = std::filesystem;
using vexa_dump_test::ReadAll;
using vexa_dump_test::RunTool;
using vexa_dump_test::ToolRun;

// A shared Ethernet capture of a few frames of several kinds.
constexpr char kSample[] = "dhcp-rfc4388.pcap";

std::string TempPath(const std::string& name) {
    return (fs::path(testing::TempDir()) / ("kpz_" + name)).string();
}

std::string WriteBytes(const std::string& name, const std::string& bytes) {
    const std::string path = TempPath(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::vector<std::string> With(std::vector<std::string> args,
                              const std::vector<std::string>& files) {
    args.insert(args.end(), files.begin(), files.end());
    return args;
}

// Shared Ethernet captures whose frames all reach the sinks: whole, and
// without frames too short to be captured (--save leaves them out with a
// note).
std::vector<std::string> WholeEthernetCaptures() {
    std::vector<std::string> files;
    for (const std::string& path : SharedCaptureFiles()) {
        std::string error;
        auto file = platform::ReplayFile::Load(path, &error);
        if (!file || !file->DamageReason().empty() || file->FrameCount() == 0) continue;
        if (std::string(MediumName(file->Medium())) != "Ethernet") continue;
        bool runts = false;
        for (size_t i = 0; i < file->FrameCount(); ++i) {
            runts = runts || file->FrameAt(i).length < platform::kLinkHeaderBytes;
        }
        if (!runts) files.push_back(path);
    }
    return files;
}

struct ReadBack : PacketRecordConsumer {
    bool OnPacketRecord(const PacketListRecord& record) override {
        devices.push_back(record.device);
        flags.push_back(record.flags);
        return true;
    }
    std::vector<const CDeviceInfo*> devices;
    std::vector<uint32_t> flags;
};

void Append16(std::string& out, uint16_t v) { out.append(reinterpret_cast<const char*>(&v), 2); }
void Append32(std::string& out, uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }
void Append64(std::string& out, uint64_t v) { out.append(reinterpret_cast<const char*>(&v), 8); }

// A record of an Ethernet frame: the 16-byte record header and the frame.
std::vector<uint8_t> EthernetRecord(uint64_t timestamp, uint8_t fill) {
    std::string record;
    Append64(record, timestamp);
    Append64(record, 0);
    record += std::string("\xff\xff\xff\xff\xff\xff\x00\x11\x22\x33\x44\x55\x08\x06", 14);
    record += std::string(46, static_cast<char>(fill));
    return {record.begin(), record.end()};
}

// Five and a half hours east of UTC; the tools the tests run inherit it.
constexpr char kZone[] = "XST-5:30";

int64_t FloorDiv(int64_t value, int64_t divisor) {
    return value / divisor - (value % divisor != 0 && value < 0 ? 1 : 0);
}

// The local time of day of a wall-clock instant, cut to the microsecond.
std::string LocalTimeOfDay(int64_t nanos) {
    const int64_t micros = FloorDiv(nanos, 1000);
    const time_t seconds = static_cast<time_t>(FloorDiv(micros, 1'000'000));
    tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    strftime(text, sizeof text, "%H:%M:%S", &local);
    char fraction[8];
    snprintf(fraction, sizeof fraction, ".%06lld",
             static_cast<long long>(micros - int64_t{seconds} * 1'000'000));
    return std::string(text) + fraction;
}

struct NanosecondFrame {
    uint32_t seconds;
    uint32_t nanos;
};

// A classic pcap file with nanosecond stamps of 60-byte Ethernet frames.
std::string WriteNanosecondPcap(const std::string& name,
                                const std::vector<NanosecondFrame>& frames) {
    std::string out;
    auto put = [&out](uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
    put(0xA1B23C4D);  // nanosecond magic
    put(0x00040002);
    put(0);
    put(0);
    put(65535);
    put(1);  // Ethernet
    for (const NanosecondFrame& f : frames) {
        put(f.seconds);
        put(f.nanos);
        put(60);
        put(60);
        out += std::string("\xff\xff\xff\xff\xff\xff\x00\x11\x22\x33\x44\x55\x08\x06", 14);
        out += std::string(46, '\x01');
    }
    return WriteBytes(name, out);
}

struct Rows : PacketRecordConsumer {
    bool OnPacketRecord(const PacketListRecord& record) override {
        const PacketRecordHeader header = ReadRecordHeader(record.record.data());
        stamps.push_back(header.timestamp);
        lengths.push_back(static_cast<uint32_t>(record.record.size() - kPacketRecordHeaderBytes));
        return true;
    }
    std::vector<uint64_t> stamps;
    std::vector<uint32_t> lengths;
};

// What the capture file says each delivered frame shows: its time and length.
std::vector<std::string> ExpectedRows(const std::string& path) {
    std::string error;
    auto file = platform::ReplayFile::Load(path, &error);
    EXPECT_TRUE(file) << error;
    std::vector<std::string> rows;
    for (size_t i = 0; file && i < file->FrameCount(); ++i) {
        const platform::ReplayFile::Frame& frame = file->FrameAt(i);
        if (frame.length < platform::kLinkHeaderBytes) continue;  // never delivered
        rows.push_back(LocalTimeOfDay(frame.realtimeNanos) + "  (" + std::to_string(frame.length) +
                       ")");
    }
    return rows;
}

// The rows of the list that --save made of the files, as a reopened list
// shows them.
std::vector<std::string> SavedRows(const std::vector<std::string>& captures,
                                   const std::string& tag) {
    const std::string kpz = TempPath("time_" + tag + ".kpz");
    const ToolRun saved = RunTool(With({"--save", kpz}, captures), tag);
    EXPECT_EQ(saved.exitCode, 0) << saved.err;
    CPacketListFileReader reader;
    Rows back;
    const PacketListReadResult result = reader.Read(kpz, back);
    EXPECT_TRUE(result.Ok()) << result.Message();
    std::vector<std::string> rows;
    for (size_t i = 0; i < back.stamps.size(); ++i) {
        char text[48];
        const size_t n = CBufferDataSrcBase::FormatRowText(
            result.header.timeReference, back.stamps[i], back.lengths[i], 0, text);
        rows.emplace_back(text, n);
    }
    return rows;
}

}  // namespace

// The round trip the tool exists for: the classification of the saved list is
// the classification of the captures, line for line, plain and compressed;
// every file's adapter is stored once, and the notes are the file's own.
TEST(VexaDumpPacketList, SavedCapturesClassifyAsTheCapturesDo) {
    ASSERT_TRUE(SharedCapturesPresent());
    const std::vector<std::string> files = WholeEthernetCaptures();
    ASSERT_GT(files.size(), 20u);
    const ToolRun direct = RunTool(With({"--classify"}, files), "direct");
    ASSERT_EQ(direct.exitCode, 0) << direct.err;
    ASSERT_FALSE(direct.out.empty());

    for (const bool compress : {false, true}) {
        SCOPED_TRACE(compress ? "compressed" : "plain");
        const std::string kpz = TempPath(compress ? "all_compressed.kpz" : "all_plain.kpz");
        std::vector<std::string> save = {"--save", kpz, "--note", "round trip"};
        if (compress) save.push_back("--compress");
        const ToolRun saved = RunTool(With(save, files), "save");
        ASSERT_EQ(saved.exitCode, 0) << saved.err;
        EXPECT_EQ(saved.err, "");
        EXPECT_EQ(saved.out, "");

        const ToolRun replayed = RunTool({"--classify", kpz}, "replayed");
        EXPECT_EQ(replayed.exitCode, 0) << replayed.err;
        EXPECT_EQ(replayed.err, "");
        EXPECT_TRUE(replayed.out == direct.out);  // not printed: megabytes

        CPacketListFileReader reader;
        ReadBack back;
        const PacketListReadResult result = reader.Read(kpz, back);
        ASSERT_TRUE(result.Ok()) << result.Message();
        EXPECT_EQ(result.header.compressed, compress);
        EXPECT_EQ(result.header.commentNote, "round trip");
        EXPECT_EQ(result.header.dateNote.size(), 10u);  // YYYY-MM-DD
        EXPECT_EQ(std::set<const CDeviceInfo*>(back.devices.begin(), back.devices.end()).size(),
                  files.size());
    }
}

// The detail decode and the count of the timed mode read the saved list as
// they read the capture.
TEST(VexaDumpPacketList, DumpAndBenchReadSavedLists) {
    ASSERT_TRUE(SharedCapturesPresent());
    const std::string capture = SharedCapture(kSample);
    const std::string kpz = TempPath("sample.kpz");
    ASSERT_EQ(RunTool({"--save", kpz, capture}, "save").exitCode, 0);

    const ToolRun direct = RunTool({"--dump=5", capture}, "direct");
    const ToolRun replayed = RunTool({"--dump=5", kpz}, "replayed");
    EXPECT_EQ(replayed.exitCode, 0) << replayed.err;
    EXPECT_FALSE(direct.out.empty());
    EXPECT_EQ(replayed.out, direct.out);

    const ToolRun bench = RunTool({"--bench", "--repeat", "3", kpz, capture}, "bench");
    EXPECT_EQ(bench.exitCode, 0) << bench.err;
    std::string error;
    const size_t frames = platform::ReplayFile::Load(capture, &error)->FrameCount();
    EXPECT_NE(bench.out.find("delivered " + std::to_string(6 * frames) + "\n"), std::string::npos)
        << bench.out;
}

// A list saved from a list keeps each packet's adapter and bookmark.
TEST(VexaDumpPacketList, SavingAListKeepsAdaptersAndBookmarks) {
    CLanDeviceInfo first;
    first.SetDefaults();
    CLanDeviceInfo second;
    second.SetDefaults();
    second.description = "second adapter";
    const std::string input = TempPath("bookmarks_in.kpz");
    CPacketListFileWriter writer;
    ASSERT_TRUE(writer.Create(input, PacketListHeader{}));
    const std::vector<std::pair<const CDeviceInfo*, uint32_t>> packets = {
        {&first, 1}, {&second, 0}, {&first, 0}, {&second, 1}};
    for (size_t i = 0; i < packets.size(); ++i) {
        ASSERT_TRUE(writer.WriteRecord(packets[i].first, packets[i].second,
                                       EthernetRecord(1000 + i, static_cast<uint8_t>(i))));
    }
    ASSERT_TRUE(writer.Finish());

    const std::string output = TempPath("bookmarks_out.kpz");
    const ToolRun run = RunTool({"--save", output, "--compress", input});
    ASSERT_EQ(run.exitCode, 0) << run.err;

    CPacketListFileReader reader;
    ReadBack back;
    ASSERT_TRUE(reader.Read(output, back).Ok());
    ASSERT_EQ(back.flags, (std::vector<uint32_t>{1, 0, 0, 1}));
    EXPECT_EQ(back.devices[0], back.devices[2]);
    EXPECT_EQ(back.devices[1], back.devices[3]);
    EXPECT_NE(back.devices[0], back.devices[1]);
    EXPECT_EQ(back.devices[1]->description, "second adapter");
}

// Damage in a packet-list file is reported as in a capture file: the records
// before it replay and the status is 3; a file that cannot be read at all is
// 1, and wins.
TEST(VexaDumpPacketList, DamagedListsKeepTheirFramesAndHaveTheStatusOfDamage) {
    ASSERT_TRUE(SharedCapturesPresent());
    const std::string capture = SharedCapture(kSample);
    for (const bool compress : {false, true}) {
        SCOPED_TRACE(compress ? "compressed" : "plain");
        const std::string kpz = TempPath(compress ? "damaged_c.kpz" : "damaged_p.kpz");
        std::vector<std::string> save = {"--save", kpz, capture};
        if (compress) save.push_back("--compress");
        ASSERT_EQ(RunTool(save, "save").exitCode, 0);
        const std::string whole = ReadAll(kpz);
        const std::string cut = WriteBytes("cut.kpz", whole.substr(0, whole.size() * 2 / 3));

        const ToolRun run = RunTool({"--classify", cut});
        EXPECT_EQ(run.exitCode, kExitDamaged) << run.err;
        EXPECT_NE(run.err.find("vexa-dump: " + cut + ": damaged after "), std::string::npos)
            << run.err;
        const ToolRun direct = RunTool({"--classify", capture}, "direct");
        ASSERT_FALSE(run.out.empty());
        // The lines before the damage are the capture's.
        EXPECT_EQ(direct.out.compare(0, run.out.size(), run.out), 0);
        EXPECT_LT(run.out.size(), direct.out.size());
        EXPECT_EQ(RunTool({"--bench", cut}, "bench").exitCode, kExitDamaged);
    }

    std::string future = "VEXA_DATA";
    future += std::string(2, '\0');
    Append16(future, 5);
    const std::string futurePath = WriteBytes("future.kpz", future);
    const ToolRun run = RunTool({"--classify", futurePath, capture});
    EXPECT_EQ(run.exitCode, kExitFileProblem);
    EXPECT_NE(run.err.find("vexa-dump: " + futurePath + ": cannot read: Version mismatch."),
              std::string::npos)
        << run.err;
}

// The records of a packet-list file as the reader hands them out, and where
// each lies in the file.
struct RecordsRead : PacketRecordConsumer {
    bool OnPacketRecord(const PacketListRecord& record) override {
        records.emplace_back(record.record.begin(), record.record.end());
        offsets.push_back(record.fileOffset);
        return true;
    }
    std::vector<std::vector<uint8_t>> records;
    std::vector<uint64_t> offsets;
};

// A record whose length is a few bytes too large: it and what follows are
// left out, the records before it are saved byte for byte, and the damage is
// told after exactly those.
TEST(VexaDumpPacketList, ARecordWhoseLengthRunsIntoTheNextIsLeftOut) {
    ASSERT_TRUE(SharedCapturesPresent());
    const std::string kpz = TempPath("lengths.kpz");
    ASSERT_EQ(RunTool({"--save", kpz, SharedCapture(kSample)}, "save").exitCode, 0);
    const std::string whole = ReadAll(kpz);
    RecordsRead original;
    CPacketListFileReader reader;
    ASSERT_TRUE(reader.Read(kpz, original).Ok());
    ASSERT_GE(original.records.size(), 4u);
    const size_t last = original.records.size() - 1;
    for (const size_t damaged : {size_t{2}, last}) {
        for (const uint32_t more : {1u, 7u}) {
            SCOPED_TRACE("record " + std::to_string(damaged) + " " + std::to_string(more) +
                         " bytes longer");
            std::string bytes = whole;
            const uint32_t length = static_cast<uint32_t>(original.records[damaged].size()) + more;
            bytes.replace(original.offsets[damaged] - 4, 4, reinterpret_cast<const char*>(&length),
                          4);
            const std::string input = WriteBytes("long.kpz", bytes);
            const std::string output = TempPath("kept.kpz");
            const ToolRun run = RunTool({"--save", output, input});
            EXPECT_EQ(run.exitCode, kExitDamaged);
            EXPECT_NE(
                run.err.find(input + ": damaged after " + std::to_string(damaged) + " frames"),
                std::string::npos)
                << run.err;
            RecordsRead kept;
            ASSERT_TRUE(reader.Read(output, kept).Ok());
            ASSERT_EQ(kept.records.size(), damaged);
            for (size_t i = 0; i < damaged; ++i)
                EXPECT_EQ(kept.records[i], original.records[i]) << i;
        }
    }
}

// An older packet file is told by its first bytes and imported by the reader.
TEST(VexaDumpPacketList, OlderPacketFilesReplay) {
    std::string legacy = std::string("*Tavrin-file*") + '\0';
    legacy.resize(16, '\0');
    Append32(legacy, 1);
    legacy.resize(40, '\0');
    const std::vector<uint8_t> record = EthernetRecord(0, 7);
    const std::string frame(record.begin() + 16, record.end());
    Append32(legacy, static_cast<uint32_t>(12 + frame.size()));
    Append32(legacy, 0);
    Append32(legacy, 0);
    Append64(legacy, 133000000000000000ull);  // a FILETIME
    legacy += frame;
    const ToolRun run = RunTool({"--classify", WriteBytes("legacy.cap", legacy)});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.rfind("1\tEthernet", 0), 0u) << run.out;
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1);
}

// An output that cannot be written is told with the system's reason, and
// the old file stays whole: a missing folder, a full disk, a read-only one.
TEST(VexaDumpPacketList, SaveFailuresTellTheFileAndTheSystemsReason) {
    ASSERT_TRUE(SharedCapturesPresent());
    const std::string missingFolder = TempPath("no_such_folder");
    const std::string out = missingFolder + "/out.kpz";
    const ToolRun missing = RunTool({"--save", out, SharedCapture(kSample)});
    EXPECT_EQ(missing.exitCode, kExitFileProblem);
    EXPECT_EQ(missing.err, "vexa-dump: " + out +
                               ": cannot write: no new file can be made in the folder \"" +
                               missingFolder + "\": No such file or directory\n");
    EXPECT_FALSE(fs::exists(out));

    struct Case {
        const char* folder;
        bool readOnly;
        const char* reason;
    };
    for (const Case& c : {Case{"full_disk", false, "No space left on device"},
                          Case{"read_only_disk", true, "Read-only file system"}}) {
        SCOPED_TRACE(c.folder);
        const fs::path folder = TempPath(c.folder);
        ScopedTmpfs disk(folder, 64 * 1024, c.readOnly);
        if (!disk.Mounted()) GTEST_SKIP() << disk.WhyNot();
        const std::string output = (folder / "out.kpz").string();
        if (!c.readOnly) {
            std::ofstream(output) << "old";
            disk.Fill();
        }
        const ToolRun run = RunTool({"--save", output, SharedCapture(kSample)});
        EXPECT_EQ(run.exitCode, kExitFileProblem);
        const std::string where =
            c.readOnly ? "no new file can be made in the folder \"" + folder.string() + "\": " : "";
        EXPECT_EQ(run.err, "vexa-dump: " + output + ": cannot write: " + where + c.reason + "\n");
        EXPECT_EQ(ReadAll(output), c.readOnly ? "" : "old");
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.readOnly ? std::vector<std::string>{}
                                    : (std::vector<std::string>{"filler", "out.kpz"}))
            << "no temporary file is left";
    }
}

// --save through a symbolic link writes the file the link names (a relative
// link read against its own folder; a dangling link's file is created) and
// keeps the link; a loop of links is refused, and so is an output whose
// links reach one of the inputs.
TEST(VexaDumpPacketList, SaveThroughALinkWritesTheFileItNames) {
    ASSERT_TRUE(SharedCapturesPresent());
    const std::string capture = SharedCapture(kSample);
    const fs::path folder = TempPath("links");
    fs::remove_all(folder);
    fs::create_directories(folder / "lists");
    std::ofstream(folder / "lists" / "target.kpz") << "old";
    fs::create_symlink("lists/target.kpz", folder / "sym.kpz");
    fs::create_symlink("lists/new.kpz", folder / "dangling.kpz");
    fs::create_symlink("loop.kpz", folder / "loop.kpz");
    const std::string expected = RunTool({"--classify", capture}, "capture").out;

    for (const char* name : {"sym.kpz", "dangling.kpz"}) {
        SCOPED_TRACE(name);
        const fs::path link = folder / name;
        const fs::path target = folder / fs::read_symlink(link);
        const ToolRun run = RunTool({"--save", link.string(), capture}, "save");
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
        EXPECT_EQ(ReadAll(target).rfind(kPacketListMagic, 0), 0u);
        EXPECT_EQ(RunTool({"--classify", link.string()}, "classify").out, expected);
    }

    const std::string loop = (folder / "loop.kpz").string();
    const ToolRun looped = RunTool({"--save", loop, capture}, "loop");
    EXPECT_EQ(looped.exitCode, kExitFileProblem);
    EXPECT_EQ(looped.err,
              "vexa-dump: " + loop + ": cannot write: Too many levels of symbolic links\n");

    const std::string target = (folder / "lists" / "target.kpz").string();
    const std::string before = ReadAll(target);
    const std::string sym = (folder / "sym.kpz").string();
    const ToolRun itself = RunTool({"--save", sym, capture, target}, "itself");
    EXPECT_EQ(itself.exitCode, kExitUsage);
    EXPECT_EQ(itself.err, "vexa-dump: " + sym + ": is also the input " + target +
                              ": the output must be another file; nothing was written\n");
    EXPECT_EQ(ReadAll(target), before);
    fs::remove_all(folder);
}

// An output that is one of the inputs, under its name or another, is refused
// before anything is written: a damaged input keeps the frames after its
// damage.
TEST(VexaDumpPacketList, SaveRefusesAnOutputThatIsOneOfItsInputs) {
    ASSERT_TRUE(SharedCapturesPresent());
    const std::string capture = SharedCapture(kSample);
    const std::string kpz = TempPath("self.kpz");
    ASSERT_EQ(RunTool({"--save", kpz, capture}, "save").exitCode, 0);
    const std::string whole = ReadAll(kpz);
    const std::string damaged = WriteBytes("self_damaged.kpz", whole.substr(0, whole.size() / 2));
    const std::string link = TempPath("self_link.kpz");
    fs::remove(link);
    fs::create_hard_link(damaged, link);
    for (const std::string& output : {damaged, link}) {
        SCOPED_TRACE(output);
        const ToolRun run = RunTool({"--save", output, capture, damaged});
        EXPECT_EQ(run.exitCode, kExitUsage);
        EXPECT_EQ(run.err, "vexa-dump: " + output + ": is also the input " + damaged +
                               ": the output must be another file; nothing was written\n");
        EXPECT_EQ(ReadAll(damaged), whole.substr(0, whole.size() / 2));
    }
}

// Run as root over a user's list, --save leaves the list the user's.
TEST(VexaDumpPacketList, SaveAsRootKeepsTheOwnerOfTheList) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can save over another user's file";
    ASSERT_TRUE(SharedCapturesPresent());
    const std::string kpz = WriteBytes("users.kpz", "the user's old list");
    constexpr uid_t kUser = 54321;
    constexpr gid_t kGroup = 54330;
    ASSERT_EQ(::chown(kpz.c_str(), kUser, kGroup), 0);
    ASSERT_EQ(::chmod(kpz.c_str(), 0640), 0);
    const ToolRun run = RunTool({"--save", kpz, SharedCapture(kSample)});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    struct stat info {};
    ASSERT_EQ(::stat(kpz.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, kUser);
    EXPECT_EQ(info.st_gid, kGroup);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadAll(kpz).rfind(kPacketListMagic, 0), 0u);
}

// Run as root, --save follows another user's link only where that user may
// lead it: never to a file of root's from the user's folder, and never from a
// sticky folder that everyone writes (the system's guard against such links).
// The output is refused with the system's reason, and nothing is written.
TEST(VexaDumpPacketList, SaveAsRootRefusesLinksThatLeadOutOfTheirOwnersReach) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can follow another user's link";
    constexpr uid_t kUser = 54321;
    const fs::path folder = TempPath("foreign_links");
    fs::remove_all(folder);
    fs::create_directories(folder / "home");
    fs::create_directories(folder / "shared");
    ASSERT_EQ(::chown((folder / "home").c_str(), kUser, kUser), 0);
    ASSERT_EQ(::chmod((folder / "shared").c_str(), 01777), 0);
    const fs::path rootsFile = folder / "roots.kpz";
    std::ofstream(rootsFile) << "root's";
    ASSERT_EQ(::chmod(rootsFile.c_str(), 0600), 0);
    const fs::path usersFile = folder / "home" / "list.kpz";
    std::ofstream(usersFile) << "the user's";
    ASSERT_EQ(::chown(usersFile.c_str(), kUser, kUser), 0);
    const struct {
        fs::path link;
        fs::path to;
    } kLinks[] = {{folder / "home" / "out.kpz", rootsFile},
                  {folder / "shared" / "out.kpz", usersFile}};
    for (const auto& c : kLinks) {
        SCOPED_TRACE(c.link);
        fs::create_symlink(c.to, c.link);
        ASSERT_EQ(::lchown(c.link.c_str(), kUser, kUser), 0);
        // The output is refused before any input is read.
        const ToolRun run = RunTool({"--save", c.link.string(), SharedCapture(kSample)});
        EXPECT_EQ(run.exitCode, kExitFileProblem);
        EXPECT_EQ(run.err, "vexa-dump: " + c.link.string() + ": cannot write: Permission denied\n");
    }
    EXPECT_EQ(ReadAll(rootsFile.string()), "root's");
    EXPECT_EQ(ReadAll(usersFile.string()), "the user's");
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        EXPECT_FALSE(entry.path().filename().string().find(".~vexa") != std::string::npos)
            << entry.path();
    }
    fs::remove_all(folder);
}

TEST(VexaDumpPacketList, SaveOptions) {
    struct Case {
        std::vector<const char*> args;
        const char* error;  // null: accepted
    };
    for (const Case& c : std::vector<Case>{
             {{"--save", "out.kpz", "--compress", "--note", "a note", "in.pcap"}, nullptr},
             {{"--save"}, "--save needs an output file"},
             {{"--save", "--compress", "in.pcap"}, "--save needs an output file"},
             {{"--save", "out.kpz"}, "no capture file given"},
             {{"--save", "a.kpz", "--save", "b.kpz", "in.pcap"}, "choose one mode"},
             {{"--save", "out.kpz", "--classify", "in.pcap"}, "choose one mode"},
             {{"--save", "out.kpz", "--names", "in.pcap"}, "choose one mode"},
             {{"--classify", "--compress", "in.pcap"}, "--compress and --note belong to --save"},
             {{"--dump", "--note", "x", "in.pcap"}, "--compress and --note belong to --save"},
             {{"--save", "out.kpz", "in.pcap", "--note"}, "--note needs one text"},
             {{"--save", "o.kpz", "--note", "a", "--note", "b", "in"}, "--note needs one text"},
         }) {
        std::vector<char*> argv = {const_cast<char*>("vexa-dump")};
        for (const char* arg : c.args) argv.push_back(const_cast<char*>(arg));
        DumpOptions options;
        std::string error;
        const bool ok = ParseOptions(static_cast<int>(argv.size()), argv.data(), options, &error);
        SCOPED_TRACE(c.args.front());
        if (!c.error) {
            ASSERT_TRUE(ok) << error;
            EXPECT_EQ(options.mode, DumpMode::kSave);
            EXPECT_EQ(options.saveFile, "out.kpz");
            EXPECT_TRUE(options.compress);
            EXPECT_EQ(options.note, "a note");
            EXPECT_EQ(options.files, std::vector<std::string>{"in.pcap"});
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(error, c.error);
        }
    }
    const ToolRun run = RunTool({"--save", "out.kpz"});
    EXPECT_EQ(run.exitCode, kExitUsage);
    EXPECT_NE(run.err.find("vexa-dump --save OUT.kpz [--compress] [--note TEXT] FILE..."),
              std::string::npos);
}

// Frames of a link no decode library handles never reach a sink, so they are
// not in the saved list; the note says how many.
TEST(VexaDumpPacketList, FramesNotDeliveredAreCountedNotSaved) {
    ASSERT_TRUE(SharedCapturesPresent());
    std::string user;  // a pcap file of link type 147 (private use) with three frames
    for (uint32_t v : {0xA1B2C3D4u, 0x00040002u, 0u, 0u, 65535u, 147u}) Append32(user, v);
    for (uint32_t second = 1700000000; second < 1700000003; ++second) {
        for (uint32_t v : {second, 0u, 40u, 40u}) Append32(user, v);
        user += std::string(40, '\x01');
    }
    const std::string capture = SharedCapture(kSample);
    const std::string kpz = TempPath("partly.kpz");
    const ToolRun run = RunTool({"--save", kpz, WriteBytes("user.pcap", user), capture});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::string error;
    const size_t frames = platform::ReplayFile::Load(capture, &error)->FrameCount();
    EXPECT_NE(run.err.find("vexa-dump: " + kpz + ": 3 of " + std::to_string(frames + 3) +
                           " frames were not delivered and are not saved\n"),
              std::string::npos)
        << run.err;

    CPacketListFileReader reader;
    ReadBack back;
    ASSERT_TRUE(reader.Read(kpz, back).Ok());
    EXPECT_EQ(back.devices.size(), frames);
}

// Frames too short to replay are left out of the saved list, also at the end
// of the capture: the note says how many, so that the saved and the left-out
// frames make up the capture.
TEST(VexaDumpPacketList, FramesTooShortToReplayAreLeftOutWithANote) {
    std::string runts;
    for (uint32_t v : {0xA1B2C3D4u, 0x00040002u, 0u, 0u, 65535u, 1u}) Append32(runts, v);
    for (const uint32_t length : {60u, 10u, 60u, 13u, 0u}) {
        for (uint32_t v : {1700000000u, 0u, length, length}) Append32(runts, v);
        runts += std::string(length, '\x01');
    }
    const std::string capture = WriteBytes("runts.pcap", runts);
    const std::string kpz = TempPath("runts.kpz");
    const ToolRun run = RunTool({"--save", kpz, capture});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "vexa-dump: " + capture +
                           ": 3 of 5 frames are shorter than a link header (14 bytes) and were "
                           "left out\n");
    CPacketListFileReader reader;
    Rows rows;
    ASSERT_TRUE(reader.Read(kpz, rows).Ok());
    EXPECT_EQ(rows.lengths, (std::vector<uint32_t>{60, 60}));
}

// A converted capture is dated by its first frame, in local time; a capture
// without frames by today.
TEST(VexaDumpPacketList, TheDateNoteIsTheLocalDateOfTheFirstFrame) {
    ScopedTimeZone zone(kZone);
    // 2020-02-29 23:30 UTC, 05:00 the next morning five and a half hours east.
    const std::string capture =
        WriteNanosecondPcap("dated.pcap", {{1583019000, 0}, {1583119000, 0}});
    const std::string empty = WriteNanosecondPcap("undated.pcap", {});
    const auto today = [] {
        const time_t now = time(nullptr);
        tm local{};
        localtime_r(&now, &local);
        char text[16];
        strftime(text, sizeof text, "%Y-%m-%d", &local);
        return std::string(text);
    };
    for (const std::string& input : {capture, empty}) {
        SCOPED_TRACE(input);
        const std::string kpz = TempPath("dated.kpz");
        const std::string before = today();
        const ToolRun run = RunTool({"--save", kpz, input});
        const std::string after = today();
        ASSERT_EQ(run.exitCode, 0) << run.err;
        CPacketListFileReader reader;
        Rows rows;
        const PacketListReadResult result = reader.Read(kpz, rows);
        ASSERT_TRUE(result.Ok());
        if (input == capture) {
            EXPECT_EQ(result.header.dateNote, "2020-03-01");
        } else {
            EXPECT_TRUE(result.header.dateNote == before || result.header.dateNote == after)
                << result.header.dateNote;
        }
    }
}

// A stored adapter whose medium no decode library decodes makes no packets:
// its records keep their numbers with empty lines, and the medium is noted
// once.
TEST(VexaDumpPacketList, RecordsOfAnUndecodedMediumKeepTheirNumbers) {
    CLanDeviceInfo odd;
    odd.SetDefaults();
    odd.mediumName = "Carrier Pigeon";
    CLanDeviceInfo ethernet;
    ethernet.SetDefaults();
    const std::string path = TempPath("odd_medium.kpz");
    CPacketListFileWriter writer;
    ASSERT_TRUE(writer.Create(path, PacketListHeader{}));
    for (const CDeviceInfo* device : {&odd, &ethernet, &odd}) {
        ASSERT_TRUE(writer.WriteRecord(device, 0, EthernetRecord(1, 0)));
    }
    ASSERT_TRUE(writer.Finish());

    const ToolRun run = RunTool({"--classify", path});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "vexa-dump: " + path +
                           ": adapter medium Carrier Pigeon is not supported: no decode library "
                           "decodes its frames\n");
    const std::string empty = "\t\t\t\t\t\t\t\t\t\n";
    ASSERT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 3);
    EXPECT_EQ(run.out.rfind("1" + empty + "2\tEthernet", 0), 0u) << run.out;
    EXPECT_TRUE(run.out.ends_with("\n3" + empty)) << run.out;
}

// Absolute times: every frame replayed through the capture road, saved by
// --save and read back shows the time its capture file stamped, to the
// microsecond, in the local time zone.
TEST(VexaDumpPacketList, SavedFramesShowTheTimesTheirCapturesStamped) {
    ASSERT_TRUE(SharedCapturesPresent());
    ScopedTimeZone zone(kZone);
    const std::vector<std::string> files = WholeEthernetCaptures();
    std::vector<std::string> expected;
    for (const std::string& file : files) {
        const std::vector<std::string> rows = ExpectedRows(file);
        expected.insert(expected.end(), rows.begin(), rows.end());
    }
    const std::vector<std::string> rows = SavedRows(files, "all");
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i) ASSERT_EQ(rows[i], expected[i]) << "row " << i;

    // The first frame of each as the reference analyser shows it in this zone.
    const struct {
        const char* file;
        const char* first;
    } pinned[] = {
        {"dhcp-rfc4388.pcap", "15:00:44.514026"},
        {"rsvp-inf-loop-2.pcapng", "02:57:42.171514"},  // the year 2000
        {"time_2107.pcapng", "05:30:00.000000"},        // the year 2107
        {"time_2039.pcap", "05:30:00.000000"},          // 32-bit seconds past 2038
        {"time_2106_max.pcap", "11:58:15.000000"},      // the last of them
    };
    for (const auto& c : pinned) {
        SCOPED_TRACE(c.file);
        const std::vector<std::string> first = SavedRows({SharedCapture(c.file)}, c.file);
        ASSERT_FALSE(first.empty());
        EXPECT_EQ(first.front().substr(0, 15), c.first);
    }

    // Nanosecond stamps are cut to the microsecond the list holds, never
    // rounded up across it.
    const std::string nanos = WriteNanosecondPcap(
        "time_nanos.pcap", {{1'765'790'463, 720'289'999},  // 2025-12-15 09:21:03 UTC
                            {1'765'790'463, 720'290'000},
                            {946'684'799, 999'999'999},  // the last of 1999, UTC
                            {0, 1'000}});
    const std::vector<std::string> cut = {"14:51:03.720289  (60)", "14:51:03.720290  (60)",
                                          "05:29:59.999999  (60)", "05:30:00.000001  (60)"};
    EXPECT_EQ(SavedRows({nanos}, "nanos"), cut);
    EXPECT_EQ(ExpectedRows(nanos), cut);
}

// A save into another user's list, written into it (the list has a second
// link) and killed half way: a dump as the saver puts the old bytes back
// while the list is as the cut left it, says so and leaves nothing of the
// save beside it; a list written since stays as it is, and the dump says
// where the old bytes are kept and why.
TEST(VexaDumpPacketList, ADumpSettlesACutSaveAsTheWindowDoes) {
    ASSERT_TRUE(SharedCapturesPresent());
    if (::geteuid() != 0) GTEST_SKIP() << "only root writes another user's list in place";
    const std::string capture = SharedCapture(kSample);
    const fs::path folder = TempPath("cut_save");
    fs::remove_all(folder);
    fs::create_directories(folder / "data");
    const std::string list = (folder / "cut.kpz").string();
    ASSERT_EQ(RunTool({"--save", list, capture}, "save").exitCode, 0);
    const std::string old = ReadAll(list);
    const std::string made = std::string(old.size() / 2, 'n');
    ASSERT_EQ(::link(list.c_str(), (folder / "second link.kpz").c_str()), 0);
    ASSERT_EQ(::chown(list.c_str(), 54322, 54322), 0);
    ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    const struct {
        const char* what;
        const char* listNow;
        bool putBack;
    } kCases[] = {{"cut", nullptr, true}, {"written since", "a list written since", false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(CutInPlaceSave(list, made));
        if (c.listNow) std::ofstream(list, std::ios::binary | std::ios::trunc) << c.listNow;
        const std::string before = ReadAll(list);

        const ToolRun run = RunTool({"--dump=1", list}, c.what);
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name.find(".~vexa") != std::string::npos) left.push_back(name);
        }
        if (c.putBack) {
            EXPECT_EQ(run.exitCode, 0) << run.err;
            EXPECT_NE(run.err.find("vexa-dump: A save into " + list +
                                   " was cut short: the bytes it held before are put back."),
                      std::string::npos)
                << run.err;
            EXPECT_EQ(ReadAll(list), old);
            EXPECT_TRUE(left.empty()) << left.front();
        } else {
            ASSERT_EQ(left.size(), 1u) << "the copy of old bytes alone";
            const fs::path kept = folder / left.front();
            EXPECT_NE(run.err.find(kept.string() + ": the file was changed after that save was "
                                                   "cut short"),
                      std::string::npos)
                << run.err;
            EXPECT_EQ(ReadAll(list), before);
            EXPECT_EQ(ReadAll(kept), old);
        }
    }
    ::unsetenv("XDG_DATA_HOME");
    fs::remove_all(folder);
}
