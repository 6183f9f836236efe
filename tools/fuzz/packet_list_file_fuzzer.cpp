// Reads arbitrary bytes as a packet-list file, in place and through a stream;
// both must agree. Records that read must write again and read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "foundation/values/memory_byte_stream.h"
#include "packetlist/packet_list_file_reader.h"
#include "packetlist/packet_list_file_writer.h"

namespace {

// A copy of one record's bytes with its device and flags, so that the results of separate reads
// can be compared afterwards.
struct Kept {
    const CDeviceInfo* device;
    uint32_t flags;
    std::vector<uint8_t> record;
};

class Keeper : public PacketRecordConsumer {
  public:
    bool OnPacketRecord(const PacketListRecord& r) override {
        // Every record handed on must hold at least its 16-byte header.
        if (r.record.size() < 16) std::abort();
        kept.push_back({r.device, r.flags, {r.record.begin(), r.record.end()}});
        return true;
    }
    std::vector<Kept> kept;
};

// Devices are compared by adapter name, since the device records of two separate reads need not be
// the same objects.
bool Same(const std::vector<Kept>& a, const std::vector<Kept>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].flags != b[i].flags || a[i].record != b[i].record ||
            a[i].device->adapterName != b[i].device->adapterName) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    CPacketListFileReader reader;
    Keeper inPlace, streamed;
    const PacketListReadResult first = reader.Read(bytes, inPlace);
    MemoryByteStream stream(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    const PacketListReadResult second = reader.Read(stream, streamed);
    // Both ways of reading must agree even when they fail: on the error, on the count and on every
    // record.
    if (first.error != second.error || first.records != second.records ||
        !Same(inPlace.kept, streamed.kept)) {
        std::abort();
    }
    if (!first.Ok()) return 0;

    PacketListHeader header = first.header;
    // The records are written back in the current format version, whatever version the input
    // claimed.
    header.version = kPacketListFormatVersion;
    MemoryByteStream written;
    CPacketListFileWriter writer;
    if (!writer.Begin(written, header)) std::abort();
    for (const Kept& k : inPlace.kept) {
        if (!writer.WriteRecord(k.device, k.flags, k.record)) std::abort();
    }
    if (!writer.Finish()) std::abort();
    Keeper again;
    if (!reader.Read(std::span<const uint8_t>(written.Data()), again).Ok()) std::abort();
    // Only the stored flag bits survive writing, so the originals are masked before they are
    // compared with what was read back.
    for (Kept& k : inPlace.kept) k.flags &= kStoredPacketFlags;
    if (!Same(inPlace.kept, again.kept)) std::abort();
    return 0;
}
