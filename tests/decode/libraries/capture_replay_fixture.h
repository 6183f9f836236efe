#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>

#include "addressdb/filter_bit_registry.h"
#include "decode/decode_module_manager.h"
#include "decode/libraries/builtin_libraries.h"
#include "decode_library_fixture.h"

namespace decode_test {

// The built-in decode libraries with the shipped port files, for the tests
// that replay the shared captures through a library's entry points.
class CaptureReplayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        manager_.AddSearchDir(std::string(VEXA_SOURCE_DIR) + "/resources");
        manager_.LoadDecoders(BuiltinDecodeLibraries());
        manager_.CompleteLoading();
    }

    // Classification as the dispatch runs it, then, with `dump`, the detail
    // decode.
    void Decode(std::span<const uint8_t> frame, const omDecodeDataElem& link, bool dump = true) {
        TestPacket packet(frame, 0xFFFFFFFFu);
        packet->filterMask &= link.FilterMask();
        if (link.info) link.info(packet.get());
        if (dump) panes_.Run(*packet, link.dump);
    }

    // Each entry point on its own on the bytes from `offset` on, whatever
    // they hold.
    void DecodeWithEntryPoints(std::span<const uint8_t> frame, size_t offset,
                               std::span<const omInfoFunc> infos,
                               std::span<const omDumpFunc> dumps) {
        if (offset >= frame.size()) return;
        const std::span<const uint8_t> bytes = frame.subspan(offset);
        for (const omInfoFunc info : infos) {
            TestPacket packet(bytes, 0xFFFFFFFFu);
            info(packet.get());
        }
        for (const omDumpFunc dump : dumps) {
            TestPacket packet(bytes, 0xFFFFFFFFu);
            panes_.Run(*packet, dump);
        }
    }

    CFilterBitRegistry filters_;
    CDecodeModuleManager manager_{filters_};
    DumpPanes panes_;
};

}  // namespace decode_test
