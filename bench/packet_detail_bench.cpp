// Selecting a row of a packet list: the time until its detail panes show it,
// for every frame of the shared captures' Ethernet mix. The mix is saved once
// as a packet-list file (vexa-dump --save, in tmpfs, deleted at the end) and
// opened as the program opens one; per row, timed together:
//   the data source's decode request for the row (a copy of its packet),
//   the full-detail dump into the frame's two streams (the dump writer of the
//   view container, as the worker thread runs it),
//   both panes taking the streamed text and laying it out.
// BM_SelectRow reports the median and the worst frame (and which row) over
// the mix, and how many frames take over 16 and 50 ms; BM_SelectRowPainted
// adds painting both panes on the display; BM_SelectRowNoPanes leaves the
// panes out (the request and the dump alone).
//
// Run under xvfb-run -a.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "bench/packet_list_gui_bench.h"
#include "capture/packet_decode_request.h"
#include "capture/packet_source_base.h"
#include "decode/decode_data_elem.h"
#include "decode/detail_decode.h"
#include "decode/dump_writer.h"
#include "decode/packet.h"
#include "decode/packet_decode_info.h"

namespace {

using Clock = std::chrono::steady_clock;

bench::SavedPacketListWindow* g_list = nullptr;

bench::SavedPacketListWindow& TheList() {
    if (g_list) return *g_list;
    g_list = new bench::SavedPacketListWindow();
    g_list->Open("vexa_detail_bench", bench::MixFrameCount(), wxSize(1000, 400));
    return *g_list;
}

void CloseList() {
    if (!g_list) return;
    g_list->Close();
    delete g_list;
    g_list = nullptr;
}

// The detail decode of a row as a selection runs it: the request, the dump
// through the container's writer (which streams into both panes), the
// request given back. False when the row gives no request.
bool ShowRow(bench::FilePacketListWindow& window, long row) {
    PacketDecodeRequest* request = window.Source().PrepareDecodeRequest(row);
    if (!request) return false;
    CPacket* packet = request->Packet();
    const CPacketSourceBase* source =
        packet && packet->decodeInfo ? packet->decodeInfo->source : nullptr;
    const omDecodeDataElem* link = source ? source->LinkProtocol() : nullptr;
    if (packet)
        RunDetailDecode(*packet, window.Container().DumpWriter(), link ? link->dump : nullptr);
    request->Release();
    return true;
}

enum Panes { kPanesLaidOut, kPanesPainted, kNoPanes };

void RunSelections(benchmark::State& state, Panes panes) {
    bench::SavedPacketListWindow& list = TheList();
    if (!list.problem.empty()) return state.SkipWithError(list.problem.c_str());
    bench::FilePacketListWindow& window = list.window;
    const long rows = window.Source().GetNumRows();
    if (rows == 0) return state.SkipWithError("no rows");
    std::vector<double> times(static_cast<size_t>(rows), 0.0);
    long failed = 0;
    // Without panes the streams are only filled and emptied.
    if (panes == kNoPanes) {
        window.Container().textStream.SetControl(nullptr);
        window.Container().hexStream.SetControl(nullptr);
    }
    for (auto _ : state) {
        for (long row = 0; row < rows; ++row) {
            const auto start = Clock::now();
            if (!ShowRow(window, row)) ++failed;
            if (panes == kPanesPainted) {
                window.TextView().Pane()->Update();
                window.HexView().Pane()->Update();
            }
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            times[static_cast<size_t>(row)] = std::max(times[static_cast<size_t>(row)], seconds);
            // What the panes posted to themselves runs between two selections.
            wxTheApp->ProcessPendingEvents();
        }
    }
    if (panes == kNoPanes) {
        window.Container().textStream.SetControl(window.TextView().Pane());
        window.Container().hexStream.SetControl(window.HexView().Pane());
    }
    const bench::TimeSummary summary = bench::Summarise(times);
    state.counters["frames"] = static_cast<double>(rows);
    state.counters["over_16ms"] = static_cast<double>(
        std::count_if(times.begin(), times.end(), [](double t) { return t > 0.016; }));
    state.counters["over_50ms"] = static_cast<double>(
        std::count_if(times.begin(), times.end(), [](double t) { return t > 0.050; }));
    state.counters["no_request"] = static_cast<double>(failed) / state.iterations();
    state.counters["median_ms"] = summary.median * 1e3;
    state.counters["worst_ms"] = summary.worst * 1e3;
    state.counters["worst_row"] = static_cast<double>(summary.worstAt);
    state.counters["text_lines"] = window.TextView().Pane()->LineCount();
}

void BM_SelectRow(benchmark::State& state) { RunSelections(state, kPanesLaidOut); }
BENCHMARK(BM_SelectRow)->Unit(benchmark::kSecond)->Iterations(2);

void BM_SelectRowPainted(benchmark::State& state) { RunSelections(state, kPanesPainted); }
BENCHMARK(BM_SelectRowPainted)->Unit(benchmark::kSecond)->Iterations(1);

// The request and the dump alone (the worker thread's share).
void BM_SelectRowNoPanes(benchmark::State& state) { RunSelections(state, kNoPanes); }
BENCHMARK(BM_SelectRowNoPanes)->Unit(benchmark::kSecond)->Iterations(2);

// The worst row again, alone and repeated: its time without the noise of a
// single measurement.
void BM_SelectWorstRow(benchmark::State& state) {
    bench::SavedPacketListWindow& list = TheList();
    if (!list.problem.empty()) return state.SkipWithError(list.problem.c_str());
    bench::FilePacketListWindow& window = list.window;
    const long rows = window.Source().GetNumRows();
    long worst = 0;
    double worstTime = 0;
    for (long row = 0; row < rows; ++row) {
        const auto start = Clock::now();
        ShowRow(window, row);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (seconds > worstTime) {
            worstTime = seconds;
            worst = row;
        }
        wxTheApp->ProcessPendingEvents();
    }
    for (auto _ : state) {
        ShowRow(window, worst);
        wxTheApp->ProcessPendingEvents();
    }
    state.counters["row"] = static_cast<double>(worst);
    state.counters["text_lines"] = window.TextView().Pane()->LineCount();
}
BENCHMARK(BM_SelectWorstRow)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::RunGuiBenchmarks(argc, argv, CloseList); }
