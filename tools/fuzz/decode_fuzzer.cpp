// Runs one entry point of the built-in decode libraries, loaded as the
// program loads them, over a frame of arbitrary bytes: an info function
// classifies the frame into its decode record, a dump function writes the
// detail decode of both panes at one detail level. Decoders must stay inside
// the frame, whose record is allocated to its exact size.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "decode/detail_decode.h"
#include "decode/dump_writer.h"
#include "decode/packet.h"
#include "platform/packet_record_header.h"
#include "richtext/rtf_ctrl_stream.h"
#include "richtext/rtf_run_control.h"
#include "shell/capture_engines.h"
#include "tools/fuzz/decode_entry_points.h"

namespace {

struct Decoding {
    CaptureEngines engines;
    std::vector<fuzz::DecodeEntryPoint> entries = fuzz::BuiltinDecodeEntryPoints();
    RtfRunControl textControl;
    RtfRunControl hexControl;
    rtfctrlstream text{&textControl};
    rtfctrlstream hex{&hexControl};
    CDumpWriter writer{text, hex, {}, &engines.Manager()};
};

Decoding* decoding = nullptr;

struct PacketDeleter {
    void operator()(CLanPacket* p) const { delete p; }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    decoding = new Decoding;  // lives to the end of the process
    return decoding->entries.empty() ? 1 : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> frame;
    const fuzz::DecodeEntryPoint* entry =
        fuzz::PickEntryPoint(decoding->entries, {data, size}, frame);
    if (!entry) return 0;

    const auto length = static_cast<uint32_t>(kPacketRecordHeaderBytes + frame.size());
    std::unique_ptr<uint8_t[]> record(new uint8_t[length]());
    std::copy(frame.begin(), frame.end(), record.get() + kPacketRecordHeaderBytes);
    std::unique_ptr<CLanPacket, PacketDeleter> packet(
        CLanPacket::Create(record.get(), length, nullptr));
    if (!packet) return 0;
    packet->wantedBits = 1;

    if (entry->info) {
        entry->info(packet.get());
    } else {
        decoding->writer.SetDetailLevel(entry->detailLevel);
        RunDetailDecode(*packet, decoding->writer, entry->dump);
    }
    return 0;
}
