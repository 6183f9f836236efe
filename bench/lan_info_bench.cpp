// Classification of one frame from its link layer on, as a capture thread
// runs it: Ethernet II, an 802.1Q tag and 802.3 LLC through the decode
// module manager with the built-in libraries (the layers above the link are
// classified as far as those libraries go).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "addressdb/filter_bit_registry.h"
#include "decode/decode_module_manager.h"
#include "decode/libraries/builtin_libraries.h"
#include "decode/packet.h"
#include "platform/packet_record_header.h"

namespace {

// Zero header bytes, then the frame from the hex text. Only 0-9 and A-F count; spaces and any
// other character, lowercase hex included, are skipped, and an odd last digit is dropped.
std::vector<uint8_t> Record(std::string_view hex) {
    std::vector<uint8_t> record(kPacketRecordHeaderBytes, 0);
    int high = -1;
    for (const char c : hex) {
        const int v = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (v < 0) continue;
        if (high < 0) {
            high = v;
        } else {
            record.push_back(static_cast<uint8_t>(high << 4 | v));
            high = -1;
        }
    }
    return record;
}

struct PacketDeleter {
    void operator()(CLanPacket* p) const { delete p; }
};

// Manager setup and the decoder lookup run once per case, outside the timed loop. A missing
// Ethernet element or info function skips the case with an error.
void BM_ClassifyEthernet(benchmark::State& state, std::string_view frame) {
    CFilterBitRegistry filters;
    CDecodeModuleManager manager(filters);
    manager.LoadDecoders(BuiltinDecodeLibraries());
    manager.CompleteLoading();
    const omDecodeDataElem* link = manager.FindProtocol("Ethernet", true);
    if (!link || !link->info) {
        state.SkipWithError("no Ethernet decoder");
        return;
    }
    std::vector<uint8_t> record = Record(frame);
    std::unique_ptr<CLanPacket, PacketDeleter> packet(
        CLanPacket::Create(record.data(), static_cast<uint32_t>(record.size()), nullptr));
    packet->wantedBits = 1;
    for (auto _ : state) {
        // The cursor, logical length and filter mask are put back on each pass, so every call to
        // info starts from the frame as the first call did.
        packet->SetCursor(packet->FrameBegin());
        packet->SetLogicalLength(packet->BytesLeft());
        packet->filterMask = link->FilterMask();
        benchmark::DoNotOptimize(link->info(packet.get()));
    }
    // One frame is classified per iteration.
    state.SetItemsProcessed(state.iterations());
}

// Spaces only group the hex for reading; Record skips them.
constexpr std::string_view kIpv4 =
    "00A0C9123456 0011223344AA 0800 4500003C1C4640004006B1E6C0A80001C0A800C7"
    "0050D4310000000000000000A0027210F1E10000020405B40402080A0000000000000000";
constexpr std::string_view kVlan =
    "00A0C9123456 0011223344AA 8100 A005 0800 4500003C1C4640004006B1E6C0A80001C0A800C7"
    "0050D4310000000000000000A0027210F1E10000";
constexpr std::string_view kLlc =
    "0180C2000000 0011223344AA 0026 424203 000000000080000011223344AA000000008000"
    "0011223344AA80010000140002000F00000000000000";

// Each case runs BM_ClassifyEthernet with its frame text as the second argument.
BENCHMARK_CAPTURE(BM_ClassifyEthernet, ethernet_ii_ipv4, kIpv4);
BENCHMARK_CAPTURE(BM_ClassifyEthernet, vlan_ipv4, kVlan);
BENCHMARK_CAPTURE(BM_ClassifyEthernet, ieee8023_llc, kLlc);

}  // namespace
