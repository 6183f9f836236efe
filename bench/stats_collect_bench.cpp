// Cost per frame of one collector of each family, and the memory each entry
// takes; also the cost of closing an interval.
//
// Collect: decode records whose keys are drawn from a given number of distinct
// entries (all entries exist before timing starts, as in a statistics that has
// been running for a while). Keys are drawn two ways: uniformly, where nearly
// every frame misses the cache (the cost is then set by memory latency), and
// with the skew of real traffic (Zipf, exponent 1: a few hosts carry most
// frames), scattered over the table. Each address of the address-with-protocol
// case meets two protocols, so it draws from half as many addresses. The
// protocol case needs as many protocol descriptors as entries, far more than
// any real descriptor table holds; choosing the protocol reads the descriptor
// before the batch, so there each frame also pays that descriptor's cache miss.
//
// Replay: the decode records the capture road made of the shared captures, in
// capture order, into a fresh collector.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "addressdb/address_info.h"
#include "bench/concatenated_capture.h"
#include "capture/device_info.h"
#include "capture/packet_notification_sink.h"
#include "capture/replay_road.h"
#include "capture/virtual_packet_source.h"
#include "decode/packet.h"
#include "foundation/values/hash_array.h"
#include "platform/capture/replay_capture_adapter.h"
#include "shell/capture_engines.h"
#include "stats/dir_stat_data.h"
#include "stats/stat_collector_base.h"
#include "stats/stat_type_entry.h"

namespace {

constexpr size_t kDraws = 1 << 20;

enum class Keys { kL3Pair, kTransport, kL3PairAndTransport, kSource, kVlan };

struct Setup {
    const char* type;
    Keys keys;
};

// state.range(1): 0 uniform keys, 1 skewed keys.
std::vector<uint32_t> Draws(size_t entries, bool skewed) {
    std::mt19937_64 random(42);
    const uint32_t n = static_cast<uint32_t>(entries) - 1;
    std::vector<uint32_t> draws(kDraws);
    if (!skewed) {
        std::uniform_int_distribution<uint32_t> pick(0, n - 1);
        for (uint32_t& d : draws) d = pick(random);
        return draws;
    }
    std::vector<double> weights(n);
    for (uint32_t r = 0; r < n; ++r) weights[r] = 1.0 / (r + 1);
    std::vector<uint32_t> place(n);
    for (uint32_t i = 0; i < n; ++i) place[i] = i;
    std::shuffle(place.begin(), place.end(), random);
    std::discrete_distribution<uint32_t> rank(weights.begin(), weights.end());
    for (uint32_t& d : draws) d = place[rank(random)];
    return draws;
}

// Address infos, protocols and sources to draw keys from.
class KeyPool : public IF_LinkProtocolFinder {
  public:
    KeyPool(size_t n, bool withSources) : protocols(new omDecodeDataElem[n]) {
        for (size_t i = 0; i < n; ++i) infos.emplace_back(new CAddrInfo);
        CLanDeviceInfo adapter;
        for (size_t i = 0; withSources && i < n; ++i) {
            sources.push_back(std::make_unique<CVirtualLanPacketSource>(&adapter, *this));
        }
    }
    const omDecodeDataElem* FindLinkProtocol(const char*) override { return nullptr; }

    std::vector<std::unique_ptr<CAddrInfo>> infos;
    std::unique_ptr<omDecodeDataElem[]> protocols;
    std::vector<std::unique_ptr<CVirtualLanPacketSource>> sources;
};

class Feeder {
  public:
    // Draws from `count` keys; index i stands for the pair (i, i + 1), or for
    // key i alone.
    Feeder(const Setup& setup, size_t count, bool skewed)
        : setup_(setup),
          keys_(count, setup.keys == Keys::kSource),
          record_(16 + 64),
          draws_(Draws(count, skewed)) {
        packet_ =
            CLanPacket::Create(record_.data(), static_cast<uint32_t>(record_.size()), nullptr);
        firstUse_.resize(count - 1);
        for (uint32_t i = 0; i + 1 < count; ++i) firstUse_[i] = i;
    }
    ~Feeder() { delete packet_; }

    void Set(uint32_t i) {
        CPacketDecodeInfo& info = *packet_->decodeInfo;
        switch (setup_.keys) {
            case Keys::kL3Pair:
                info.l3Source = keys_.infos[i].get();
                info.l3Destination = keys_.infos[i + 1].get();
                break;
            case Keys::kTransport:
                info.transport = &keys_.protocols[i];
                break;
            case Keys::kL3PairAndTransport:
                info.l3Source = keys_.infos[i].get();
                info.l3Destination = keys_.infos[i + 1].get();
                info.transport = &keys_.protocols[i & 15];
                break;
            case Keys::kSource:
                info.source = keys_.sources[i].get();
                break;
            case Keys::kVlan:
                info.vlan = keys_.infos[i].get();
                break;
        }
    }

    CPacket* packet() { return packet_; }
    const std::vector<uint32_t>& draws() const { return draws_; }
    const std::vector<uint32_t>& firstUse() const { return firstUse_; }

  private:
    Setup setup_;
    KeyPool keys_;
    std::vector<uint8_t> record_;
    CLanPacket* packet_;
    std::vector<uint32_t> draws_;
    std::vector<uint32_t> firstUse_;
};

void Collect(benchmark::State& state, Setup setup) {
    const size_t entries = static_cast<size_t>(state.range(0));
    const size_t count = setup.keys == Keys::kL3PairAndTransport ? entries / 2 : entries;
    Feeder feeder(setup, count, state.range(1) != 0);
    CStatCollectorBase* collector = CreateStatCollector(setup.type);
    const StatCollectFunction collect = collector->GetCollectFunction();
    for (uint32_t i : feeder.firstUse()) {
        feeder.Set(i);
        collect(collector, feeder.packet());
    }
    size_t next = 0;
    for (auto _ : state) {
        feeder.Set(feeder.draws()[next]);
        collect(collector, feeder.packet());
        next = (next + 1) & (kDraws - 1);
    }
    collector->CountWaitingFrames();
    state.SetItemsProcessed(state.iterations());
    const auto& array = collector->EntryArray();
    state.counters["entries"] = array.GetCount();
    state.counters["record_bytes"] =
        collector->IsDuplex() ? sizeof(StatDuplexEntry) : sizeof(StatNonDuplexEntry);
    state.counters["bytes_per_entry"] =
        static_cast<double>(array.Store().AllocatedBytes()) / array.GetCount();
    delete collector;
}

// Keeps a copy of every frame the capture road delivers, with its decode record.
class RecordingSink : public CPacketNotificationSink {
  public:
    ~RecordingSink() override {
        for (CPacketDecodeInfo* info : infos) info->Release();
    }
    // On the capture thread; read once the road has ended.
    void OnPacket(CPacket* packet) override {
        if (!packet->decodeInfo) return;
        records.emplace_back(packet->Record(), packet->Record() + packet->RecordLength());
        packet->decodeInfo->AddRef();
        infos.push_back(packet->decodeInfo);
    }
    std::vector<std::vector<uint8_t>> records;
    std::vector<CPacketDecodeInfo*> infos;
};

// The decode records of the shared captures, made once by the capture road,
// as packets to feed again and again. The address infos they name live in the
// decode setup. The road's packet source is gone after the run, so the records
// name a source of the benchmark's own.
class ReplayedFrames : public IF_LinkProtocolFinder {
  public:
    ReplayedFrames() : source_(&adapter_, *this) {
        const bench::RoadCapture capture = bench::WriteConcatenatedCapture(1);
        std::string error;
        auto device = capture.file
                          ? platform::ReplayCaptureAdapter::Open(capture.file, 0, 0, &error)
                          : nullptr;
        double seconds = 0;
        if (!device || !engines_.Collect(sink_) ||
            !engines_.Road().Run(std::move(device), sink_, &seconds, &error)) {
            problem = capture.file ? error : capture.problem;
            return;
        }
        for (size_t i = 0; i < sink_.infos.size(); ++i) {
            sink_.infos[i]->source = &source_;
            std::vector<uint8_t>& record = sink_.records[i];
            packets.push_back(CLanPacket::Create(
                record.data(), static_cast<uint32_t>(record.size()), sink_.infos[i]));
        }
    }
    ~ReplayedFrames() {
        for (CLanPacket* p : packets) delete p;
    }
    const omDecodeDataElem* FindLinkProtocol(const char*) override { return nullptr; }

    std::vector<CLanPacket*> packets;
    std::string problem;

  private:
    CaptureEngines engines_;
    RecordingSink sink_;
    CLanDeviceInfo adapter_;
    CVirtualLanPacketSource source_;
};

void Replay(benchmark::State& state, const char* type) {
    static ReplayedFrames frames;
    if (frames.packets.empty()) {
        state.SkipWithError(frames.problem.empty() ? "no frame replayed" : frames.problem.c_str());
        return;
    }
    CStatCollectorBase* collector = CreateStatCollector(type);
    const StatCollectFunction collect = collector->GetCollectFunction();
    size_t next = 0;
    for (auto _ : state) {
        collect(collector, frames.packets[next]);
        if (++next == frames.packets.size()) next = 0;
    }
    collector->CountWaitingFrames();
    state.SetItemsProcessed(state.iterations());
    state.counters["entries"] = collector->EntryArray().GetCount();
    delete collector;
}

void Tick(benchmark::State& state) {
    const size_t entries = static_cast<size_t>(state.range(0));
    Feeder feeder({"L3betwL3Stat", Keys::kL3Pair}, entries, false);
    CStatCollectorBase* collector = CreateStatCollector("L3betwL3Stat");
    for (uint32_t i : feeder.firstUse()) {
        feeder.Set(i);
        collector->GetCollectFunction()(collector, feeder.packet());
    }
    for (auto _ : state) collector->Tick();
    state.SetItemsProcessed(state.iterations() * collector->EntryArray().GetCount());
    delete collector;
}

}  // namespace

BENCHMARK_CAPTURE(Collect, Address, Setup{"L3AddrStat", Keys::kL3Pair})
    ->ArgsProduct({{1000, 100000}, {0, 1}});
BENCHMARK_CAPTURE(Collect, AddressWithProtocol, Setup{"L3AL4DProtStat", Keys::kL3PairAndTransport})
    ->ArgsProduct({{1000, 100000}, {0, 1}});
BENCHMARK_CAPTURE(Collect, Pair, Setup{"L3toL3Stat", Keys::kL3Pair})
    ->ArgsProduct({{1000, 100000}, {0, 1}});
BENCHMARK_CAPTURE(Collect, Connection, Setup{"L3betwL3Stat", Keys::kL3Pair})
    ->ArgsProduct({{1000, 100000}, {0, 1}});
BENCHMARK_CAPTURE(Collect, Protocol, Setup{"L4DetlProtStat", Keys::kTransport})
    ->ArgsProduct({{1000, 100000}, {0, 1}});
BENCHMARK_CAPTURE(Collect, Interface, Setup{"NICStat", Keys::kSource})
    ->ArgsProduct({{1000, 100000}, {0, 1}});
BENCHMARK_CAPTURE(Collect, Vlan, Setup{"VLANStat", Keys::kVlan})
    ->ArgsProduct({{1000, 100000}, {0, 1}});
BENCHMARK_CAPTURE(Replay, Address, "L2AddrStat");
BENCHMARK_CAPTURE(Replay, AddressWithProtocol, "L2AL3DProtStat");
BENCHMARK_CAPTURE(Replay, Pair, "L2toL2Stat");
BENCHMARK_CAPTURE(Replay, Connection, "L2betwL2Stat");
BENCHMARK_CAPTURE(Replay, Protocol, "HighDetlProtStat");
BENCHMARK_CAPTURE(Replay, Interface, "NICStat");
BENCHMARK_CAPTURE(Replay, Vlan, "VLANStat");
BENCHMARK(Tick)->Arg(100000)->Unit(benchmark::kMicrosecond);
