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
#include "capture/file_buffer_data_src.h"
#include "capture/file_buffered_sink.h"
#include "capture/replay_road.h"
#include "capture/ring_buffered_sink.h"
#include "capture/virtual_packet_source.h"
#include "decode/packet.h"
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

class NullGrid : public IF_BufferGrid {
  public:
    void SetNumberRows(long) override {}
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
