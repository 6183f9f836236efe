#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "capture/notification_hub.h"
#include "stats/stat_module.h"
#include "stats/stat_sink.h"
#include "tests/stats/stat_data_src_support.h"
#include "tests/stats/stat_test_support.h"

namespace {

using namespace stat_test;

// The grid reads cells and labels on its thread while a capture thread adds
// entries (and rows) and a tick thread closes intervals and sorts; counting
// and ticks take one lock between them, as the hub lock does.
TEST(StatDataSrcStress, GridReadsWhileCaptureAddsRowsAndTicksSort) {
    constexpr int kAddresses = 600;
    std::vector<std::unique_ptr<NamedAddress>> addresses;
    for (int i = 0; i < kAddresses; ++i) {
        const std::string name = "host" + std::to_string(i);
        addresses.push_back(std::make_unique<NamedAddress>(name.c_str(), "", name.c_str(), 0));
    }
    CollectorPtr collector = Make("L3toL3Stat");
    SourcePtr source(NewStatDataSource(StatColumnTable::kNonDuplex));
    source->AttachCollector(collector.get());
    RowsToSource owner(*source);
    collector->SetOwner(&owner);
    ShowColumns(*source, {0, 3, 6, 14, 19});
    source->ToggleSort(3);  // "Bytes/s": sorted at every tick

    std::mutex hub;
    std::atomic<bool> done{false};
    // The capture goes on until the grid has read some cells, so that a loaded
    // machine cannot finish it before the reader's first pass.
    std::atomic<bool> cellsRead{false};
    std::thread capture([&] {
        Frame frame(100);
        for (int i = 0; i < 20000 || !cellsRead; ++i) {
            frame.L3(addresses[i % kAddresses].get(), addresses[(i * 7 + 1) % kAddresses].get());
            std::lock_guard guard(hub);
            collector->GetCollectFunction()(collector.get(), frame.packet());
        }
        done = true;
    });
    std::thread tick([&] {
        while (!done) {
            {
                std::lock_guard guard(hub);
                collector->Tick();
                source->Refresh();
            }
            // Ticks come every 500 ms in the program; a tick thread that
            // took the lock back at once would starve the capture thread.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    uint64_t cells = 0;
    while (!done) {
        const long rows = source->GetNumRows();
        for (long row = 0; row < rows; row += 17) {
            for (int col = 0; col < 5; ++col) cells += CellText(*source, col, row).size();
            cells += source->GetRowLabel(row).size();
        }
        if (cells > 0) cellsRead = true;
    }
    capture.join();
    tick.join();
    collector->Tick();
    source->Refresh();
    EXPECT_GT(cells, 0u);
    const long rows = source->GetNumRows();
    EXPECT_EQ(rows, static_cast<long>(collector->EntryArray().GetCount()));
    std::set<const void*> entries;
    for (long row = 0; row < rows; ++row) entries.insert(source->GetRowEntry(row));
    EXPECT_EQ(entries.size(), static_cast<size_t>(rows));
    EXPECT_EQ(entries.count(nullptr), 0u);
    collector->SetOwner(nullptr);
}

// A capture thread delivers packets under the hub lock while the UI thread
// replaces the module again and again: no packet reaches a freed collector.
TEST(StatModuleStress, ReplacingTheModuleWhileCapturingCountsIntoLiveCollectorsOnly) {
    CStatSink sink;
    CStatModule module(nullptr);
    module.SetSink(&sink);
    ASSERT_TRUE(module.Create("L2AddrStat"));
    Addresses addresses;
    Frame frame;
    frame.L2(addresses.New(), addresses.New());
    std::atomic<bool> stop{false};
    std::thread capture([&] {
        while (!stop.load()) {
            std::lock_guard hub(CNotificationHub::Lock());
            sink.OnPacket(frame.packet());
        }
    });
    for (int i = 0; i < 200; ++i) {
        std::lock_guard hub(CNotificationHub::Lock());  // as a document does: hub lock first
        module.Release().reset();
        ASSERT_TRUE(module.Create(i % 2 ? "L2AddrStat" : "L2betwL2Stat"));
    }
    stop = true;
    capture.join();
}

}  // namespace
