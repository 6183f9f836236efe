// Cost of the compressed record stream of packet-list files: one 1024-byte
// block compressed and expanded, and whole streams written and read in memory.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string_view>
#include <vector>

#include "foundation/values/memory_byte_stream.h"
#include "packetlist/compressed_file.h"
#include "packetlist/compressor.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Stored frames look like this: record headers, addresses and protocol
// headers repeat, payload bytes do not. (The headers start with a zero byte:
// a plain string literal would make them empty.)
Bytes PacketLikeData(size_t n) {
    using namespace std::literals;
    constexpr std::string_view kHeaders =
        "\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xAA\xBB\x08\x00\x45\x00\x00\x3C\x1C\x46"
        "\x40\x00\x40\x06\xB1\xE6\xC0\xA8\x00\x68\xC0\xA8\x00\x01"sv;
    std::mt19937 random(42);
    Bytes out;
    out.reserve(n);
    while (out.size() < n) {
        out.insert(out.end(), kHeaders.begin(), kHeaders.end());
        for (int i = 0; i < 30; ++i) out.push_back(static_cast<uint8_t>(random() % 16));
    }
    out.resize(n);
    return out;
}

// Bytes of 16 values in no order: matches are rare and short, so nearly every
// byte is a literal and the match search works hardest for the least gain.
Bytes NibbleData(size_t n) {
    std::mt19937 random(42);
    Bytes out(n);
    for (uint8_t& b : out) b = static_cast<uint8_t>(random() % 16);
    return out;
}

// The shared capture files back to back: real frames with their record
// headers, as a packet-list file stores them.
Bytes CaptureData() {
    Bytes out;
    for (const auto& entry : std::filesystem::directory_iterator(VEXA_CAPTURES_DIR)) {
        std::ifstream file(entry.path(), std::ios::binary);
        out.insert(out.end(), std::istreambuf_iterator<char>(file), {});
    }
    return out;
}

Bytes RandomData(size_t n) {
    std::mt19937 random(7);
    Bytes out(n);
    for (uint8_t& b : out) b = static_cast<uint8_t>(random());
    return out;
}

void BM_CompressBlock(benchmark::State& state) {
    const Bytes block = state.range(0) ? PacketLikeData(1024) : RandomData(1024);
    COXCompressor compressor;
    Bytes out(1024);
    for (auto _ : state) benchmark::DoNotOptimize(compressor.Compress(block, out));
    state.SetBytesProcessed(state.iterations() * block.size());
}
BENCHMARK(BM_CompressBlock)->Arg(1)->Arg(0)->ArgName("packetlike");

void BM_ExpandBlock(benchmark::State& state) {
    const Bytes block = PacketLikeData(1024);
    COXCompressor compressor;
    Bytes bits(1024);
    bits.resize(static_cast<size_t>(compressor.Compress(block, bits)));
    Bytes out(1024);
    for (auto _ : state) benchmark::DoNotOptimize(compressor.Expand(bits, out));
    state.SetBytesProcessed(state.iterations() * block.size());
}
BENCHMARK(BM_ExpandBlock);

// data: 0 noise of 16 values, 1 packet-like, 2 the shared capture files.
void BM_StreamWrite(benchmark::State& state) {
    const Bytes data = state.range(0) == 2   ? CaptureData()
                       : state.range(0) == 1 ? PacketLikeData(256 * 1024)
                                             : NibbleData(256 * 1024);
    for (auto _ : state) {
        MemoryByteStream memory;
        COXCompressedFile file;
        file.Attach(memory, COXCompressedFile::Mode::Write);
        for (size_t at = 0; at < data.size(); at += 100) {  // record by record
            file.Write({data.data() + at, std::min<size_t>(100, data.size() - at)});
        }
        file.Close();
        benchmark::DoNotOptimize(memory.Data().data());
    }
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(BM_StreamWrite)->Arg(1)->Arg(0)->Arg(2)->ArgName("data");

void BM_StreamRead(benchmark::State& state) {
    const Bytes data = PacketLikeData(256 * 1024);
    MemoryByteStream stored;
    {
        COXCompressedFile file;
        file.Attach(stored, COXCompressedFile::Mode::Write);
        file.Write(data);
        file.Close();
    }
    Bytes out(4096);
    for (auto _ : state) {
        MemoryByteStream memory(stored.Data());
        COXCompressedFile file;
        file.Attach(memory, COXCompressedFile::Mode::Read);
        size_t count = 0;
        while (file.Read(out, count) && count == out.size()) {
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(BM_StreamRead);

}  // namespace
