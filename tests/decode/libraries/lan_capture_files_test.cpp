// Every frame of every shared capture file (many of them deliberately
// malformed) is classified and dumped through the decode module manager with
// the built-in libraries, and through each LAN entry point whatever the
// file's medium. Every frame is also classified cut short at each length
// that ends inside a link header, and the first frame of each file dumped
// so; the sanitizers watch every read.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "addressdb/filter_bit_registry.h"
#include "decode/decode_module_manager.h"
#include "decode/libraries/arp.h"
#include "decode/libraries/builtin_libraries.h"
#include "decode/libraries/lan.h"
#include "decode_library_fixture.h"
#include "platform/capture/capture_contract.h"
#include "platform/capture/replay_file.h"
#include "tests/shared_captures.h"

namespace {

using decode_test::DumpPanes;
using decode_test::TestPacket;

// Prefixes up to this length are decoded too: they end inside every link
// header (SNAP after a VLAN tag ends at byte 26) and the fixed ARP part.
constexpr size_t kCutLengths = 40;

const char* MediumName(uint32_t medium) {
    switch (medium) {
        case platform::kMediumEthernet:
            return "Ethernet";
        case platform::kMediumTokenRing:
            return "Token Ring";
        case platform::kMediumFddi:
            return "FDDI";
        default:
            return nullptr;
    }
}

class LanCaptureFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        manager_.LoadDecoders(BuiltinDecodeLibraries());
        manager_.CompleteLoading();
    }

    // Classification as the dispatch runs it, then the detail decode.
    void Decode(std::span<const uint8_t> frame, const omDecodeDataElem& link) {
        TestPacket packet(frame, 0xFFFFFFFFu);
        packet->filterMask &= link.FilterMask();
        if (link.info) link.info(packet.get());
        panes_.Run(*packet, link.dump);
    }

    // Each LAN and ARP entry point on its own, whatever the medium: the
    // classification, and with `dump` the detail decode after it.
    void DecodeWithEveryEntryPoint(std::span<const uint8_t> frame, bool dump) {
        static constexpr omInfoFunc kInfos[] = {DecodeLan::info_Ethernet,
                                                DecodeLan::info_Token_Ring, DecodeLan::info_FDDI,
                                                DecodeLan::info_LLC, nullptr};
        static constexpr omDumpFunc kDumps[] = {DecodeLan::dump_Ethernet,
                                                DecodeLan::dump_Token_Ring, DecodeLan::dump_FDDI,
                                                DecodeLan::dump_LLC, DecodeARP::dump_ARP};
        for (size_t i = 0; i < std::size(kDumps); ++i) {
            TestPacket packet(frame, 0xFFFFFFFFu);
            if (kInfos[i]) kInfos[i](packet.get());
            if (dump) panes_.Run(*packet, kDumps[i]);
        }
    }

    CFilterBitRegistry filters_;
    CDecodeModuleManager manager_{filters_};
    DumpPanes panes_;
};

TEST_F(LanCaptureFiles, EveryFrameDecodesWithinItsBytes) {
    ASSERT_TRUE(SharedCapturesPresent());
    const std::vector<std::string> files = SharedCaptureFiles();
    const omDecodeDataElem* ethernet = manager_.FindProtocol("Ethernet", true);
    ASSERT_NE(ethernet, nullptr);
    ASSERT_EQ(ethernet->info, DecodeLan::info_Ethernet);

    size_t frames = 0;
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        std::string error;
        const auto file = platform::ReplayFile::Load(path, &error);
        if (!file) continue;  // not a capture file at all: nothing to decode
        const char* medium = MediumName(file->Medium());
        const omDecodeDataElem* link = medium ? manager_.FindProtocol(medium, true) : ethernet;
        ASSERT_NE(link, nullptr);
        for (size_t i = 0; i < file->FrameCount(); ++i) {
            const auto& record = file->FrameAt(i);
            const std::span<const uint8_t> frame(file->Bytes(record), record.length);
            Decode(frame, *link);
            DecodeWithEveryEntryPoint(frame, true);
            for (size_t cut = 0; cut < std::min(frame.size(), kCutLengths); ++cut) {
                DecodeWithEveryEntryPoint(frame.first(cut), i == 0);
            }
            ++frames;
        }
    }
    EXPECT_GT(frames, 0u);
}

}  // namespace
