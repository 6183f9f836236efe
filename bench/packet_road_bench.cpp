// Cost of the per-frame objects of the capture road: a pooled packet over a
// record with a fresh decode record, made and deleted as the capture thread does.
#include <benchmark/benchmark.h>

#include <vector>

#include "decode/packet.h"
#include "foundation/values/fixed_pool.h"

static void BM_PoolAllocFree(benchmark::State& state) {
    omFixedPool pool(64);
    for (auto _ : state) {
        void* e = pool.Alloc();
        benchmark::DoNotOptimize(e);
        pool.Free(e);
    }
}
BENCHMARK(BM_PoolAllocFree);

static void BM_PacketCreateDelete(benchmark::State& state) {
    std::vector<uint8_t> record(16 + 64, 0);
    for (auto _ : state) {
        CLanPacket* p =
            CLanPacket::Create(record.data(), static_cast<uint32_t>(record.size()), nullptr);
        benchmark::DoNotOptimize(p);
        delete p;
    }
}
BENCHMARK(BM_PacketCreateDelete);
