// Address database lookups of known addresses, as every classified frame makes
// them: MAC addresses of one vendor (they differ only in their last three
// bytes), IPv4 addresses of one network, and the generic find-or-add of a key
// that the decoders call. The database holds `entries` addresses of the family
// and they are looked up in a random order. Time per lookup.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include "addressdb/addr_database.h"
#include "addressdb/address_keys.h"

namespace {

std::array<uint8_t, 6> VendorMac(uint32_t n) {
    return {0x00, 0x1B, 0x21, uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
}

std::array<uint8_t, 4> NetworkIp4(uint32_t n) {
    return {10, uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
}

std::vector<uint32_t> RandomOrder(uint32_t count) {
    std::vector<uint32_t> order(count);
    std::iota(order.begin(), order.end(), 0u);
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    return order;
}

template <typename Address, typename Make, typename Find>
void RunLookups(benchmark::State& state, Make make, Find find) {
    CAddrDatabase db;
    if (!db.Init()) {
        state.SkipWithError("no database");
        return;
    }
    const auto entries = static_cast<uint32_t>(state.range(0));
    std::vector<Address> addresses;
    for (uint32_t i = 0; i < entries; ++i) addresses.push_back(make(i));
    for (const Address& a : addresses) find(db, a);
    const std::vector<uint32_t> order = RandomOrder(entries);
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(find(db, addresses[order[next]]));
        if (++next == order.size()) next = 0;
    }
    state.counters["entries"] = entries;
}

void BM_FindKnownMac(benchmark::State& state) {
    RunLookups<std::array<uint8_t, 6>>(
        state, VendorMac, [](CAddrDatabase& db, const auto& a) { return db.FindOrAddMacAddr(a); });
}

void BM_FindKnownIp4(benchmark::State& state) {
    RunLookups<std::array<uint8_t, 4>>(
        state, NetworkIp4, [](CAddrDatabase& db, const auto& a) { return db.FindOrAddIp4Addr(a); });
}

// The decoders' path: a key of any family.
void BM_FindKnownMacByKey(benchmark::State& state) {
    RunLookups<std::array<uint8_t, 6>>(state, VendorMac, [](CAddrDatabase& db, const auto& a) {
        return db.FindOrAdd(omDirMacAddrName(a));
    });
}

BENCHMARK(BM_FindKnownMac)->Arg(1000)->Arg(100000);
BENCHMARK(BM_FindKnownIp4)->Arg(1000)->Arg(100000);
BENCHMARK(BM_FindKnownMacByKey)->Arg(1000)->Arg(100000);

}  // namespace
