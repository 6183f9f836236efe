#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <string_view>

#include "addressdb/filter_bit_registry.h"
#include "decode/decode_module_manager.h"
#include "decode/libraries/builtin_libraries.h"
#include "decode_library_fixture.h"
#include "platform/capture/replay_file.h"
#include "tests/shared_captures.h"

namespace decode_test {

// How a library's tests replay the shared captures: every frame of the files
// that carry its protocols through the link's decoder, the first frames of
// those cut at every length up to cutLengths (and the last tailCuts lengths
// below the whole frame), and the first frames of every file through each
// entry point at each offset (with entryBytes, only that many bytes from the
// offset on).
struct SharedCaptureReplay {
    std::span<const std::string_view> carrierFiles;
    size_t cutFrames = 0;
    size_t cutLengths = 0;
    size_t tailCuts = 0;
    size_t entryPointFrames = 0;
    std::span<const size_t> entryOffsets;
    std::span<const omInfoFunc> infos;
    std::span<const omDumpFunc> dumps;
    size_t entryBytes = 0;
};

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

    // Runs the replay over every shared capture; returns the number of
    // carrier frames decoded whole.
    size_t ReplaySharedCaptures(const omDecodeDataElem& link, const SharedCaptureReplay& plan) {
        size_t carrierFrames = 0;
        for (const std::string& path : SharedCaptureFiles()) {
            SCOPED_TRACE(path);
            std::string error;
            const auto file = platform::ReplayFile::Load(path, &error);
            if (!file) continue;  // not a capture file at all: nothing to decode
            const bool carrier = std::any_of(
                plan.carrierFiles.begin(), plan.carrierFiles.end(),
                [&](std::string_view name) { return path.ends_with("/" + std::string(name)); });
            for (size_t i = 0; i < file->FrameCount(); ++i) {
                const auto& record = file->FrameAt(i);
                const std::span<const uint8_t> frame(file->Bytes(record), record.length);
                if (carrier) {
                    Decode(frame, link);
                    ++carrierFrames;
                }
                if (carrier && i < plan.cutFrames) {
                    const size_t head = std::min(frame.size(), plan.cutLengths);
                    for (size_t cut = 1; cut < head; ++cut) Decode(frame.first(cut), link);
                    const size_t tail =
                        std::max(head, frame.size() - std::min(frame.size(), plan.tailCuts));
                    for (size_t cut = tail; cut < frame.size(); ++cut) {
                        Decode(frame.first(cut), link);
                    }
                }
                if (i < plan.entryPointFrames) {
                    for (const size_t offset : plan.entryOffsets) {
                        const size_t length =
                            plan.entryBytes == 0 ? frame.size()
                                                 : std::min(frame.size(), offset + plan.entryBytes);
                        DecodeWithEntryPoints(frame.first(length), offset, plan.infos, plan.dumps);
                    }
                }
            }
        }
        return carrierFrames;
    }

    CFilterBitRegistry filters_;
    CDecodeModuleManager manager_{filters_};
    DumpPanes panes_;
};

}  // namespace decode_test
