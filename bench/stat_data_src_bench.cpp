// UI-side cost of a statistics grid on each tick: sorting the row index of a
// collector with many entries and filling the cells of one screen of rows.
//
// A pair statistics holds state.range(0) entries with varied counts and user
// names. Refresh sorts by "Bytes/s" (re-sorted at every tick), then one page
// is read as a repaint asks for it: the 10 headings, and for each of 50 rows
// its label and its 10 cells. The text cases sort by the source's user name
// (sorted again when rows came in): again over an index already in order, and
// afresh from the entries' order (as after new columns). The page alone shows
// what a repaint costs without a sort.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "addressdb/address_info.h"
#include "decode/packet.h"
#include "decode/packet_decode_info.h"
#include "stats/stat_collector_base.h"
#include "stats/stat_data_src.h"
#include "stats/stat_type_entry.h"

namespace {

constexpr int kScreenRows = 50;
const std::vector<int32_t> kColumns = {0, 3, 11, 6, 7, 12, 13, 14, 19, 17};

struct Grid {
    explicit Grid(int64_t entries) {
        std::mt19937 random(7);
        for (int64_t i = 0; i <= entries; ++i) {
            auto info = std::make_unique<CAddrInfo>();
            info->SetUserName("host-" + std::to_string(random() % 1000000));
            infos.push_back(std::move(info));
        }
        const uint32_t lengths[] = {60, 200, 600, 1500};
        for (uint32_t length : lengths) {
            records.emplace_back(16 + length, 0);
            packets.push_back(CLanPacket::Create(
                records.back().data(), static_cast<uint32_t>(records.back().size()), nullptr));
        }
        collector.reset(CreateStatCollector("L3toL3Stat"));
        const StatCollectFunction collect = collector->GetCollectFunction();
        for (int64_t i = 0; i < entries; ++i) {
            const int frames = 1 + static_cast<int>(random() % 4);
            for (int f = 0; f < frames; ++f) {
                CPacket* packet = packets[random() % packets.size()];
                packet->decodeInfo->l3Source = infos[i].get();
                packet->decodeInfo->l3Destination = infos[i + 1].get();
                collect(collector.get(), packet);
            }
        }
        collector->Tick();
        source.reset(CreateStatDataSource(*collector));
        for (size_t i = 0; i < kColumns.size(); ++i) {
            StatColumnSetting setting;
            setting.columnId = kColumns[i];
            source->SetColumn(static_cast<int>(i), setting);
        }
        source->SetColumnCount(static_cast<int>(kColumns.size()));
    }
    ~Grid() {
        source.reset();
        collector.reset();
        for (CPacket* p : packets) delete p;
    }

    // Reads what one repaint of a screen asks for; returns a checksum so
    // nothing is optimised away.
    uint64_t Paint() {
        uint64_t sum = 0;
        CUGCell cell;
        const int cols = static_cast<int>(kColumns.size());
        for (int col = 0; col < cols; ++col) {
            cell.ClearAll();
            source->GetCell(col, -1, &cell);
            sum += static_cast<uint64_t>(cell.GetTextLength());
        }
        for (long row = 0; row < kScreenRows; ++row) {
            sum += source->GetRowLabel(row).size();
            for (int col = 0; col < cols; ++col) {
                cell.ClearAll();
                source->GetCell(col, row, &cell);
                sum += cell.GetUInt64() + static_cast<uint64_t>(cell.GetTextLength());
            }
        }
        return sum;
    }

    std::vector<std::unique_ptr<CAddrInfo>> infos;
    std::vector<std::vector<uint8_t>> records;
    std::vector<CPacket*> packets;
    struct CollectorDeleter {
        void operator()(CStatCollectorBase* c) const { delete c; }
    };
    std::unique_ptr<CStatCollectorBase, CollectorDeleter> collector;
    struct SourceDeleter {
        void operator()(CStatDataSrc* s) const { delete s; }
    };
    std::unique_ptr<CStatDataSrc, SourceDeleter> source;
};

void BM_SortByRateAndPaint(benchmark::State& state) {
    Grid grid(state.range(0));
    grid.source->ToggleSort(4);  // "Bytes/s", descending, at every refresh
    for (auto _ : state) {
        grid.source->Refresh();
        benchmark::DoNotOptimize(grid.Paint());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SortByRateAndPaint)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_SortByNameAndPaint(benchmark::State& state) {
    Grid grid(state.range(0));
    for (auto _ : state) {
        grid.source->SortNow(0, CStatDataSrc::kSortAscending);  // "Src Address (User)"
        benchmark::DoNotOptimize(grid.Paint());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SortByNameAndPaint)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_FirstSortByNameAndPaint(benchmark::State& state) {
    Grid grid(state.range(0));
    grid.source->SortNow(0, CStatDataSrc::kSortAscending);
    for (auto _ : state) {
        grid.source->Rebuild();  // the entries' order, sorted again
        benchmark::DoNotOptimize(grid.Paint());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FirstSortByNameAndPaint)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_PaintPage(benchmark::State& state) {
    Grid grid(state.range(0));
    grid.source->SortNow(4, CStatDataSrc::kSortDescending);
    for (auto _ : state) benchmark::DoNotOptimize(grid.Paint());
}
BENCHMARK(BM_PaintPage)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
