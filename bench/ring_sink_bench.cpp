// The cost of keeping packets.
//
// Road: frames per second through the capture road (replayed capture, capture
// thread, dispatch with classification) into the counting sink, and into the
// ring-buffered sink of a live packet list whose ring is far smaller than the
// replay, so that it evicts all the time (every drop goes to the document's
// drop callback, as in a live list). Counters: delivered = share of the frames
// the sink received; allocs = heap allocations per frame, setting up the road
// included (the packets over the copies come from the pools).
//
// File data source: a packet list of 1 million stored packets (decode records
// of the shared captures' frames, classified as a file loader does), read the
// way a grid reads it: every cell of a row for random rows, and the two
// searches over all rows (a same-value search for a value only the last row
// has, and a search for a mark no row carries). Packet lists are never
// sorted (only statistics grids are), so there is no sort to time.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "addressdb/address_info.h"
#include "bench/allocation_counter.h"
#include "bench/concatenated_capture.h"
#include "bench/road_run.h"
#include "capture/counting_sink.h"
#include "capture/device_info.h"
#include "capture/file_buffer_allocator.h"
#include "capture/file_buffered_sink.h"
#include "capture/replay_road.h"
#include "capture/ring_buffered_sink.h"
#include "capture/virtual_packet_source.h"
#include "decode/packet.h"
#include "packetlist/file_buffer_data_src.h"
#include "platform/capture/replay_capture_adapter.h"
#include "shell/capture_engines.h"

namespace {

constexpr size_t kMinFramesPerPass = 200000;
constexpr uint32_t kRingBytes = 4u << 20;  // the default buffer of a live list
constexpr size_t kStoredPackets = 1000000;

const bench::RoadCapture& Capture() {
    static const bench::RoadCapture capture = bench::WriteConcatenatedCapture(kMinFramesPerPass);
    return capture;
}

// A live list's document: counts what its two callbacks see.
struct CountingDocument {
    uint64_t kept = 0;
    uint64_t dropped = 0;
    static void OnPacket(void* owner, CPacket*) { ++static_cast<CountingDocument*>(owner)->kept; }
    static void OnDrop(void* owner, void*, CPacketDecodeInfo*) {
        ++static_cast<CountingDocument*>(owner)->dropped;
    }
};

void BM_RoadIntoCountingSink(benchmark::State& state) {
    CaptureEngines engines;
    CountingSink sink;
    bench::RunRoad<CountingSink>(state, Capture(), sink, engines,
                                 [](const CountingSink& s) { return s.Count(); });
}

// The document object must outlive the sink's last drops.
CountingDocument g_document;

void BM_RoadIntoEvictingRingSink(benchmark::State& state) {
    CaptureEngines engines;
    g_document = {};
    CRingBufferedSink sink;
    if (!sink.CreateBuffer(kRingBytes)) {
        state.SkipWithError("no ring");
        return;
    }
    sink.SetOwner(&g_document);
    sink.SetPacketCallback(&CountingDocument::OnPacket);
    sink.SetDropCallback(&CountingDocument::OnDrop);
    bench::RunRoad<CRingBufferedSink>(state, Capture(), sink, engines,
                                      [](const CRingBufferedSink&) { return g_document.kept; });
    state.counters["evicted"] = static_cast<double>(g_document.dropped) /
                                static_cast<double>(std::max<uint64_t>(g_document.kept, 1));
    sink.SetOwner(nullptr);
}

BENCHMARK(BM_RoadIntoCountingSink)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RoadIntoEvictingRingSink)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// A capture of Ethernet, IPv4 and UDP frames of one size between 256 host
// pairs, loaded for the road.
bench::RoadCapture FramesOfOneSize(uint32_t size, uint32_t count) {
    std::string bytes;
    for (uint32_t v : {0xA1B2C3D4u, 0x00040002u, 0u, 0u, 262144u, 1u}) bench::Append32(bytes, v);
    std::vector<uint8_t> frame(size, 0);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t host = static_cast<uint8_t>(i);
        const uint8_t peer = static_cast<uint8_t>(host * 7);
        const uint16_t ipLength = static_cast<uint16_t>(size - 14);
        const uint8_t header[] = {0x00,
                                  0x1B,
                                  0x21,
                                  0x00,
                                  0x01,
                                  host,
                                  0x00,
                                  0x1B,
                                  0x21,
                                  0x00,
                                  0x02,
                                  peer,
                                  0x08,
                                  0x00,
                                  0x45,
                                  0x00,
                                  uint8_t(ipLength >> 8),
                                  uint8_t(ipLength),
                                  uint8_t(i >> 8),
                                  uint8_t(i),
                                  0x00,
                                  0x00,
                                  64,
                                  17,
                                  0x00,
                                  0x00,
                                  10,
                                  0,
                                  1,
                                  host,
                                  10,
                                  0,
                                  2,
                                  peer,
                                  0x04,
                                  host,
                                  0x13,
                                  0x88,
                                  uint8_t((ipLength - 20) >> 8),
                                  uint8_t(ipLength - 20),
                                  0,
                                  0};
        std::copy(std::begin(header), std::end(header), frame.begin());
        for (uint32_t v : {1700000000u + i, 0u, size, size}) bench::Append32(bytes, v);
        bytes.append(reinterpret_cast<const char*>(frame.data()), frame.size());
    }
    const std::string path = bench::TemporaryCapturePath("ring_sink_bench");
    std::ofstream(path, std::ios::binary) << bytes;
    bench::RoadCapture capture;
    capture.file = platform::ReplayFile::Load(path, &capture.problem);
    std::filesystem::remove(path);
    capture.readable = count;
    return capture;
}

// Seconds of one replay of the capture into the sink.
template <typename Sink>
double TimedPass(const bench::RoadCapture& capture, ReplayRoad& road, Sink& sink,
                 std::string* error) {
    auto adapter = platform::ReplayCaptureAdapter::Open(capture.file, 0, 0, error);
    double seconds = 0;
    if (!adapter || !road.Run(std::move(adapter), sink, &seconds, error)) return -1;
    return seconds;
}

// The evicting ring sink against the counting sink, frames of one size
// (range(0) bytes), the two roads taking turns in every iteration. Counters:
// ring_share = the ring road's frame rate over the counting road's.
void BM_RingSinkShareOfCountingRoad(benchmark::State& state) {
    const auto size = static_cast<uint32_t>(state.range(0));
    const bench::RoadCapture capture = FramesOfOneSize(size, 100000);
    if (!capture.file) {
        state.SkipWithError(capture.problem.c_str());
        return;
    }
    CaptureEngines countingEngines;
    CountingSink counting;
    CaptureEngines ringEngines;
    g_document = {};
    CRingBufferedSink ring;
    if (!ring.CreateBuffer(kRingBytes) || !countingEngines.Collect(counting) ||
        !ringEngines.Collect(ring)) {
        state.SkipWithError("no sink");
        return;
    }
    ring.SetOwner(&g_document);
    ring.SetPacketCallback(&CountingDocument::OnPacket);
    ring.SetDropCallback(&CountingDocument::OnDrop);
    ReplayRoad countingRoad = countingEngines.Road();
    ReplayRoad ringRoad = ringEngines.Road();
    double countingSeconds = 0;
    double ringSeconds = 0;
    for (auto _ : state) {
        std::string error;
        const double c = TimedPass(capture, countingRoad, counting, &error);
        const double r = c < 0 ? -1 : TimedPass(capture, ringRoad, ring, &error);
        if (r < 0) {
            state.SkipWithError(error.c_str());
            break;
        }
        countingSeconds += c;
        ringSeconds += r;
        state.SetIterationTime(r);
    }
    ring.SetOwner(nullptr);
    const double frames = static_cast<double>(capture.readable) * state.iterations();
    state.counters["counting_fps"] = frames / countingSeconds;
    state.counters["ring_fps"] = frames / ringSeconds;
    state.counters["ring_share"] = countingSeconds / ringSeconds;
}

BENCHMARK(BM_RingSinkShareOfCountingRoad)
    ->Arg(64)
    ->Arg(512)
    ->Arg(1514)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

class NullGrid : public IF_BufferGrid {
  public:
    void SetNumberRows(long, long) override {}
    void GotoRow(long row) override { lastRow = row; }
    void Beep(int, int) override { ++beeps; }
    long lastRow = -1;
    int beeps = 0;
};

// One million stored packets of a file, classified as the loader does, and a
// view's data source over them.
struct StoredList {
    CaptureEngines engines;
    CLanDeviceInfo adapter;
    std::unique_ptr<CVirtualLanPacketSource> source;
    CFileBufferedSink sink;
    CFileBufferDataSrc dataSource;
    NullGrid grid;
    std::string problem;

    StoredList() {
        const bench::RoadCapture& capture = Capture();
        if (!capture.file) {
            problem = capture.problem;
            return;
        }
        adapter.SetDefaults();
        source = std::make_unique<CVirtualLanPacketSource>(&adapter, engines.LinkProtocols());
        source->SetSourceIndex(0);
        // Blocks refer to file offsets, as for an uncompressed packet-list
        // file: cells and searches never read the record bytes.
        std::unique_ptr<CBufferAllocator> allocator(
            sink.CreateAllocator(CFileBufferAllocator::kFileOffsets));
        std::vector<uint8_t> record;
        uint64_t offset = 0;
        for (size_t i = 0; i < kStoredPackets; ++i) {
            const platform::ReplayFile::Frame& frame =
                capture.file->FrameAt(i % capture.file->FrameCount());
            record.assign(kPacketRecordHeaderBytes, 0);
            WriteRecordHeader(record.data(), {1'700'000'000'000'000 + i * 1000, 0, 0});
            const uint8_t* bytes = capture.file->Bytes(frame);
            record.insert(record.end(), bytes, bytes + frame.length);
            std::unique_ptr<CPacket> packet = source->CreateLoadedPacket(
                record.data(), static_cast<uint32_t>(record.size()), 0x80000000);
            if (!packet) continue;
            allocator->AddFileBlock(offset);
            packet->decodeInfo->AddRef();
            allocator->SetDecodeInfo(packet->decodeInfo);
            allocator->SetTimestampAndLost(1'700'000'000'000'000 + i * 1000, 0);
            offset += record.size();
        }
        std::vector<PacketListColumn> columns;
        for (int id : std::initializer_list<int>{
                 kColTimeAndLength, kColLayer2, kColLayer3, kColLayer4, kColHighest, kColMacSrcRaw,
                 kColMacDestRaw, kColL3SrcRaw, kColL3DestRaw + 2, kColRelativeTime}) {
            columns.push_back({id, "heading"});
        }
        dataSource.SetColumns(std::move(columns));
        dataSource.SetGrid(&grid);
        std::unique_ptr<CBufferInternalIterator> blocks(sink.CreateInternalIterator());
        dataSource.LoadFromIterator(*blocks);
        // The first row's layer 3 source is an address no other row has, so
        // a same-value search from it walks every row.
        unique = new CAddrInfo;
        unique->SetRawText("unique");
        if (!sink.Buffer().Blocks().empty())
            sink.Buffer().Blocks().front().decodeInfo->l3Source = unique;
    }

    CAddrInfo* unique = nullptr;  // lives to the end of the process
};

StoredList& List() {
    static StoredList list;
    return list;
}

void BM_FileDataSrcRowCells(benchmark::State& state) {
    StoredList& list = List();
    if (!list.problem.empty()) {
        state.SkipWithError(list.problem.c_str());
        return;
    }
    const long rows = list.dataSource.GetNumRows();
    std::mt19937 random(1);
    std::vector<long> picks(4096);
    for (long& row : picks) row = static_cast<long>(random() % static_cast<uint32_t>(rows));
    size_t next = 0;
    CUGCell cell;
    for (auto _ : state) {
        const long row = picks[next++ % picks.size()];
        for (int col = -1; col < 10; ++col) {
            cell.ClearAll();
            list.dataSource.GetCell(col, row, &cell);
            benchmark::DoNotOptimize(cell.GetText());
        }
    }
    state.SetItemsProcessed(state.iterations() * 11);  // cells
    state.counters["rows"] = static_cast<double>(rows);
}

// One column's cell of random rows (-1: the mark column).
void BM_FileDataSrcCell(benchmark::State& state) {
    StoredList& list = List();
    if (!list.problem.empty()) {
        state.SkipWithError(list.problem.c_str());
        return;
    }
    const int col = static_cast<int>(state.range(0));
    const long rows = list.dataSource.GetNumRows();
    std::mt19937 random(1);
    std::vector<long> picks(4096);
    for (long& row : picks) row = static_cast<long>(random() % static_cast<uint32_t>(rows));
    size_t next = 0;
    CUGCell cell;
    for (auto _ : state) {
        cell.ClearAll();
        list.dataSource.GetCell(col, picks[next++ % picks.size()], &cell);
        benchmark::DoNotOptimize(cell.GetText());
    }
}

void BM_FileDataSrcFindSameValue(benchmark::State& state) {
    StoredList& list = List();
    if (!list.problem.empty()) {
        state.SkipWithError(list.problem.c_str());
        return;
    }
    const long rows = list.dataSource.GetNumRows();
    for (auto _ : state) {
        // Forward from the first row for its unique layer 3 source: every
        // row is compared, nothing is found.
        int key = 40;  // down arrow
        benchmark::DoNotOptimize(list.dataSource.FindSameValue(7, 0, &key));
    }
    state.counters["found"] = list.grid.lastRow;
    state.counters["rows"] = static_cast<double>(rows);
}

void BM_FileDataSrcFindMarked(benchmark::State& state) {
    StoredList& list = List();
    if (!list.problem.empty()) {
        state.SkipWithError(list.problem.c_str());
        return;
    }
    const long rows = list.dataSource.GetNumRows();
    for (auto _ : state) {
        benchmark::DoNotOptimize(list.dataSource.FindMarked(0, 0x1, true));  // no row is marked
    }
    state.counters["rows"] = static_cast<double>(rows);
}

// A page of 40 consecutive rows, every cell, as a grid paints it.
void BM_FileDataSrcPage(benchmark::State& state) {
    StoredList& list = List();
    if (!list.problem.empty()) {
        state.SkipWithError(list.problem.c_str());
        return;
    }
    const long rows = list.dataSource.GetNumRows();
    std::mt19937 random(2);
    CUGCell cell;
    for (auto _ : state) {
        const long first = static_cast<long>(random() % static_cast<uint32_t>(rows - 40));
        for (long row = first; row < first + 40; ++row) {
            for (int col = -1; col < 10; ++col) {
                cell.ClearAll();
                list.dataSource.GetCell(col, row, &cell);
                benchmark::DoNotOptimize(cell.GetText());
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * 40);  // rows
}

BENCHMARK(BM_FileDataSrcRowCells);
BENCHMARK(BM_FileDataSrcPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FileDataSrcCell)->DenseRange(-1, 9);
BENCHMARK(BM_FileDataSrcFindSameValue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileDataSrcFindMarked)->Unit(benchmark::kMillisecond);

}  // namespace
