// Per-frame cost of the replay back end: one read of a preloaded capture file
// into a caller buffer, as the capture thread does it, and the packet made
// over the record. The file is written first: many frames of one size, so
// that the end of the replay is rarely met.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "capture/device.h"
#include "decode/packet.h"
#include "platform/capture/capture_backend.h"

namespace {

constexpr uint32_t kFrames = 200000;

void Append32(std::string& out, uint32_t v) {
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

std::string WriteFile(uint32_t frameBytes) {
    std::string out;
    for (uint32_t v : {0xA1B2C3D4u, 0x00040002u, 0u, 0u, 65535u, 1u}) Append32(out, v);
    const std::string frame(frameBytes, '\x5A');
    for (uint32_t i = 0; i < kFrames; ++i) {
        for (uint32_t v : {1700000000u + i / 1000, (i % 1000) * 1000, frameBytes, frameBytes}) {
            Append32(out, v);
        }
        out += frame;
    }
    const std::string path = "/tmp/vexa_replay_bench_" + std::to_string(frameBytes) + ".pcap";
    std::ofstream(path, std::ios::binary) << out;
    return path;
}

std::unique_ptr<CDevice> Open(const platform::CaptureBackend& backend) {
    std::string error;
    auto device = std::make_unique<CDevice>(backend.OpenDevice(0, &error));
    if (!device->IsOpen() || !device->QueryAdapter(nullptr) || !device->SetPromiscuous()) {
        return nullptr;
    }
    return device;
}

void ReplayFrames(benchmark::State& state, bool makePackets) {
    const std::string path = WriteFile(static_cast<uint32_t>(state.range(0)));
    platform::CaptureOptions options;
    options.replayFiles = {path};
    auto backend = platform::CaptureBackend::Create(options);
    std::unique_ptr<CDevice> device = Open(*backend);
    if (!device) {
        state.SkipWithError("cannot replay the written file");
        return;
    }
    std::vector<uint8_t> buffer(device->Info().bufferSize);
    for (auto _ : state) {
        platform::CaptureResult r = device->Read(buffer, 0);
        if (r.status == platform::CaptureStatus::kEndOfData) {
            device = Open(*backend);
            r = device->Read(buffer, 0);
        }
        if (makePackets) {
            CPacket* packet = device->Info().CreatePacket(buffer.data(), r.bytes, nullptr);
            benchmark::DoNotOptimize(packet);
            delete packet;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(state.iterations());
    device.reset();
    std::remove(path.c_str());
}

void BM_ReplayRead(benchmark::State& state) { ReplayFrames(state, false); }
void BM_ReplayReadAndPacket(benchmark::State& state) { ReplayFrames(state, true); }

}  // namespace

BENCHMARK(BM_ReplayRead)->Arg(64)->Arg(1514);
BENCHMARK(BM_ReplayReadAndPacket)->Arg(64)->Arg(1514);
