// Saving and opening packet-list files of the shared captures' frames, plain
// and compressed, in tmpfs. The frames of every Ethernet capture are played
// back to back, repeated until the file holds the wanted bytes of records:
// 1 GB for plain files, 64 MB for compressed ones.
//
// Bytes per second count the records written or read. BM_OpenClassified opens
// the plain file as a packet-list document does and reports frames per second:
// mapped into the 5 MB window, its records handed out by their offsets in it,
// each made into a packet through the virtual source of its adapter and
// classified, and handed to a counting sink under the hub lock, as the capture
// road does (compare with capture_road_bench, whose frames are in memory
// before the timing starts; mapped:0 opens without the mapping). The other
// opens hand every record to a consumer that only counts it. Counters: ratio =
// file bytes / record bytes; classified = share of the records that became
// packets.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bench/concatenated_capture.h"
#include "capture/counting_sink.h"
#include "capture/device_info.h"
#include "capture/large_mapped_file.h"
#include "capture/loaded_packet_maker.h"
#include "capture/notification_hub.h"
#include "decode/packet.h"
#include "packetlist/packet_list_file_reader.h"
#include "packetlist/packet_list_file_writer.h"
#include "packetlist/packet_list_mapping_window.h"
#include "platform/packet_record_header.h"
#include "shell/capture_engines.h"

namespace {

constexpr uint64_t kPlainBytes = 1ull << 30;
constexpr uint64_t kCompressedBytes = 64ull << 20;

// One pass over the capture mix as records (record header and frame).
struct Pass {
    std::vector<uint8_t> bytes;  // records back to back
    std::vector<std::pair<size_t, uint32_t>> spans;
    std::string problem;
};

const Pass& ThePass() {
    static const Pass pass = [] {
        Pass p;
        const bench::RoadCapture capture = bench::WriteConcatenatedCapture(1);
        if (!capture.file) {
            p.problem = capture.problem;
            return p;
        }
        for (size_t i = 0; i < capture.file->FrameCount(); ++i) {
            const platform::ReplayFile::Frame& frame = capture.file->FrameAt(i);
            const size_t at = p.bytes.size();
            p.bytes.resize(at + kPacketRecordHeaderBytes + frame.length);
            std::copy_n(capture.file->Bytes(frame), frame.length,
                        p.bytes.data() + at + kPacketRecordHeaderBytes);
            p.spans.emplace_back(at, kPacketRecordHeaderBytes + frame.length);
        }
        return p;
    }();
    return pass;
}

struct Saved {
    uint64_t recordBytes = 0;
    uint64_t records = 0;
};

// Writes passes of the mix until the records reach `target` bytes, with
// timestamps rising record by record. False when the writer fails.
bool Save(const std::filesystem::path& path, bool compressed, uint64_t target, Saved& saved) {
    static Pass pass = ThePass();  // a copy whose record headers are rewritten
    saved = {};
    CLanDeviceInfo device;
    device.SetDefaults();
    PacketListHeader header;
    header.compressed = compressed;
    CPacketListFileWriter writer;
    if (!writer.Create(path, header)) return false;
    uint64_t timestamp = 0;
    while (saved.recordBytes < target) {
        for (const auto& [at, length] : pass.spans) {
            if (saved.recordBytes >= target) break;
            WriteRecordHeader(pass.bytes.data() + at, {timestamp += 37, 0, 0});
            if (!writer.WriteRecord(&device, 0, {pass.bytes.data() + at, length})) return false;
            saved.recordBytes += length;
            ++saved.records;
        }
    }
    return writer.Finish();
}

std::filesystem::path ShmPath(const char* name) { return std::filesystem::path("/dev/shm") / name; }

// A file the open benchmarks share, written on first use and removed when
// the program ends.
class SharedFile {
  public:
    SharedFile(const char* name, bool compressed, uint64_t target)
        : path_(ShmPath(name)), ok_(Save(path_, compressed, target, saved_)) {}
    ~SharedFile() { std::filesystem::remove(path_); }

    const std::filesystem::path& Path() const { return path_; }
    bool Ok() const { return ok_; }
    const Saved& Contents() const { return saved_; }
    double Ratio() const {
        return static_cast<double>(std::filesystem::file_size(path_)) / saved_.recordBytes;
    }

  private:
    std::filesystem::path path_;
    Saved saved_;
    bool ok_;
};

const SharedFile& PlainFile() {
    static const SharedFile file("vexa_bench_open_plain.kpz", false, kPlainBytes);
    return file;
}

const SharedFile& CompressedFile() {
    static const SharedFile file("vexa_bench_open_compressed.kpz", true, kCompressedBytes);
    return file;
}

class CountingConsumer : public PacketRecordConsumer {
  public:
    bool OnPacketRecord(const PacketListRecord& record) override {
        bytes += record.record.size();
        return true;
    }
    uint64_t bytes = 0;
};

// What the packet-list document does with a record, minus the buffer: the
// packet is made over the reader's buffer (a copy when the bytes are not the
// reader's) and classified.
class ClassifyingConsumer : public PacketRecordConsumer {
  public:
    ClassifyingConsumer(LoadedPacketMaker& maker, CPacketNotificationSink& sink)
        : maker_(maker), sink_(sink) {}

    bool OnPacketRecord(const PacketListRecord& record) override {
        std::span<uint8_t> bytes = record.ownBytes;
        if (bytes.empty()) {
            copy_.assign(record.record.begin(), record.record.end());
            bytes = copy_;
        }
        if (std::unique_ptr<CPacket> packet = maker_.Make(record.device, bytes)) {
            CPacketDecodeInfo* info = packet->decodeInfo;
            info->SetFlags(info->Flags() | record.flags);
            std::lock_guard guard(CNotificationHub::Lock());
            sink_.OnPacket(packet.get());
        }
        return true;
    }

  private:
    LoadedPacketMaker& maker_;
    CPacketNotificationSink& sink_;
    std::vector<uint8_t> copy_;
};

void BM_Save(benchmark::State& state) {
    const bool compressed = state.range(0) != 0;
    if (!ThePass().problem.empty()) return state.SkipWithError(ThePass().problem.c_str());
    const std::filesystem::path path = ShmPath("vexa_bench_save.kpz");
    Saved saved;
    for (auto _ : state) {
        if (!Save(path, compressed, compressed ? kCompressedBytes : kPlainBytes, saved)) {
            return state.SkipWithError("saving failed");
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * saved.recordBytes));
    state.counters["ratio"] =
        static_cast<double>(std::filesystem::file_size(path)) / saved.recordBytes;
    std::filesystem::remove(path);
}
BENCHMARK(BM_Save)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("compressed")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Every record copied out of the file (compressed files are always read so).
void BM_Open(benchmark::State& state) {
    const bool compressed = state.range(0) != 0;
    if (!ThePass().problem.empty()) return state.SkipWithError(ThePass().problem.c_str());
    const SharedFile& file = compressed ? CompressedFile() : PlainFile();
    if (!file.Ok()) return state.SkipWithError("saving failed");
    for (auto _ : state) {
        CPacketListFileReader reader;
        CountingConsumer consumer;
        if (!reader.Read(file.Path(), consumer).Ok()) {
            state.SkipWithError("opening failed");
            break;
        }
        benchmark::DoNotOptimize(consumer.bytes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.Contents().recordBytes));
    state.counters["ratio"] = file.Ratio();
}
BENCHMARK(BM_Open)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("compressed")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A plain file opened with its mapping: the records are handed out by their
// offsets in it.
void BM_OpenMapped(benchmark::State& state) {
    if (!ThePass().problem.empty()) return state.SkipWithError(ThePass().problem.c_str());
    const SharedFile& file = PlainFile();
    if (!file.Ok()) return state.SkipWithError("saving failed");
    for (auto _ : state) {
        CPacketListFileReader reader;
        CountingConsumer consumer;
        CLargeMappedFile mapping(kPacketListMappingWindow);
        const PacketListReadResult result = reader.Read(file.Path(), consumer, &mapping);
        if (!result.Ok() || !result.mapped) {
            state.SkipWithError("opening failed");
            break;
        }
        benchmark::DoNotOptimize(consumer.bytes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.Contents().recordBytes));
}
BENCHMARK(BM_OpenMapped)->Unit(benchmark::kMillisecond)->UseRealTime();

// Arg mapped:0 opens the same file without the mapping.
void BM_OpenClassified(benchmark::State& state) {
    const bool mapped = state.range(0) != 0;
    if (!ThePass().problem.empty()) return state.SkipWithError(ThePass().problem.c_str());
    const SharedFile& file = PlainFile();
    if (!file.Ok()) return state.SkipWithError("saving failed");
    CaptureEngines engines;
    CountingSink sink;
    for (auto _ : state) {
        // A reader and packet maker of its own, as every opened document has.
        CPacketListFileReader reader;
        LoadedPacketMaker maker(engines.LinkProtocols());
        ClassifyingConsumer consumer(maker, sink);
        CLargeMappedFile mapping(kPacketListMappingWindow);
        const PacketListReadResult result =
            reader.Read(file.Path(), consumer, mapped ? &mapping : nullptr);
        if (!result.Ok() || result.mapped != mapped) {
            state.SkipWithError("opening failed");
            break;
        }
    }
    const double records = static_cast<double>(file.Contents().records) * state.iterations();
    state.SetItemsProcessed(static_cast<int64_t>(records));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.Contents().recordBytes));
    state.counters["classified"] = static_cast<double>(sink.Count()) / records;
}
BENCHMARK(BM_OpenClassified)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("mapped")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
