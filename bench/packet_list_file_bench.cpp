// Saving and opening packet-list files of the shared captures' frames, plain
// and compressed, in tmpfs: bytes per second of the records written or read
// (the reader hands every record to a consumer that only counts it).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/concatenated_capture.h"
#include "capture/device_info.h"
#include "capture/large_mapped_file.h"
#include "decode/packet_record_header.h"
#include "packetlist/packet_list_file_reader.h"
#include "packetlist/packet_list_file_writer.h"

namespace {

struct Records {
    std::vector<uint8_t> bytes;  // records back to back
    std::vector<std::pair<size_t, uint32_t>> spans;
    uint64_t recordBytes = 0;
    std::string problem;
};

// About 256 MB of records from the capture mix.
const Records& TheRecords() {
    static const Records records = [] {
        Records r;
        const bench::RoadCapture capture = bench::WriteConcatenatedCapture(1);
        if (!capture.file) {
            r.problem = capture.problem;
            return r;
        }
        constexpr uint64_t kTarget = 256ull << 20;
        for (uint64_t timestamp = 0; r.bytes.size() < kTarget;) {
            for (size_t i = 0; i < capture.file->FrameCount() && r.bytes.size() < kTarget; ++i) {
                const platform::ReplayFile::Frame& frame = capture.file->FrameAt(i);
                const size_t at = r.bytes.size();
                r.bytes.resize(at + kPacketRecordHeaderBytes + frame.length);
                WriteRecordHeader(r.bytes.data() + at, {timestamp += 37, 0, 0});
                std::copy_n(capture.file->Bytes(frame), frame.length,
                            r.bytes.data() + at + kPacketRecordHeaderBytes);
                r.spans.emplace_back(at, kPacketRecordHeaderBytes + frame.length);
            }
        }
        r.recordBytes = r.bytes.size();
        return r;
    }();
    return records;
}

std::filesystem::path FilePath(bool compressed) {
    return std::filesystem::path("/dev/shm") /
           (compressed ? "vexa_bench_compressed.kpz" : "vexa_bench_plain.kpz");
}

bool Save(bool compressed) {
    const Records& records = TheRecords();
    CLanDeviceInfo device;
    device.SetDefaults();
    PacketListHeader header;
    header.compressed = compressed;
    CPacketListFileWriter writer;
    if (!writer.Create(FilePath(compressed), header)) return false;
    for (const auto& [at, length] : records.spans) {
        if (!writer.WriteRecord(&device, 0, {records.bytes.data() + at, length})) return false;
    }
    return writer.Finish();
}

class CountingConsumer : public PacketRecordConsumer {
  public:
    bool OnPacketRecord(const PacketListRecord& record) override {
        bytes += record.record.size();
        return true;
    }
    uint64_t bytes = 0;
};

void BM_Save(benchmark::State& state) {
    const bool compressed = state.range(0) != 0;
    if (!TheRecords().problem.empty()) return state.SkipWithError(TheRecords().problem.c_str());
    for (auto _ : state) {
        if (!Save(compressed)) return state.SkipWithError("saving failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TheRecords().recordBytes));
    const auto fileSize = std::filesystem::file_size(FilePath(compressed));
    state.counters["ratio"] = static_cast<double>(fileSize) / TheRecords().recordBytes;
    std::filesystem::remove(FilePath(compressed));
}
BENCHMARK(BM_Save)->Arg(0)->Arg(1)->ArgName("compressed")->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_Open(benchmark::State& state) {
    const bool compressed = state.range(0) != 0;
    if (!TheRecords().problem.empty()) return state.SkipWithError(TheRecords().problem.c_str());
    if (!Save(compressed)) return state.SkipWithError("saving failed");
    for (auto _ : state) {
        CPacketListFileReader reader;
        CountingConsumer consumer;
        if (!reader.Read(FilePath(compressed), consumer).Ok()) {
            state.SkipWithError("opening failed");
            break;
        }
        benchmark::DoNotOptimize(consumer.bytes);
    }
    std::filesystem::remove(FilePath(compressed));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TheRecords().recordBytes));
}
BENCHMARK(BM_Open)->Arg(0)->Arg(1)->ArgName("compressed")->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A plain file read in place through the sliding 5 MB mapped window: no record
// is copied.
void BM_OpenMapped(benchmark::State& state) {
    if (!TheRecords().problem.empty()) return state.SkipWithError(TheRecords().problem.c_str());
    if (!Save(false)) return state.SkipWithError("saving failed");
    for (auto _ : state) {
        CPacketListFileReader reader;
        CountingConsumer consumer;
        CLargeMappedFile mapping(5 * 1024 * 1024);
        const PacketListReadResult result = reader.Read(FilePath(false), consumer, &mapping);
        if (!result.Ok() || !result.mapped) {
            state.SkipWithError("opening failed");
            break;
        }
        benchmark::DoNotOptimize(consumer.bytes);
    }
    std::filesystem::remove(FilePath(false));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TheRecords().recordBytes));
}
BENCHMARK(BM_OpenMapped)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
