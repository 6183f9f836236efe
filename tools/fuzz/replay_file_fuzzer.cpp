// Reads arbitrary bytes as a capture file (pcap or pcapng) the way a replayed
// adapter does, then touches every byte of every frame it kept: what a file
// claims must never take a frame outside the bytes it was read into.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/capture/replay_file.h"
#include "tools/fuzz/fuzz_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::InputFolder::Shared().Write("input.pcap", {data, size});
    std::string error;
    const std::shared_ptr<const platform::ReplayFile> file =
        platform::ReplayFile::Load(path, &error);
    if (!file) {
        if (error.empty()) std::abort();  // a refusal always says why
        return 0;
    }
    uint32_t sum = file->Medium();
    for (size_t i = 0; i < file->FrameCount(); ++i) {
        const platform::ReplayFile::Frame& frame = file->FrameAt(i);
        if (frame.length > file->LargestFrame()) std::abort();
        const uint8_t* bytes = file->Bytes(frame);
        for (uint32_t b = 0; b < frame.length; ++b) sum += bytes[b];
    }
    // Keeps the reads from being optimised away.
    volatile uint32_t sink = sum;
    (void)sink;
    return 0;
}
