#include "capture/loaded_packet_maker.h"

#include <cstdint>

#include "addressdb/addr_filter_mask.h"
#include "capture/packet_source_base.h"
#include "decode/packet.h"

std::unique_ptr<CPacket> LoadedPacketMaker::Make(const CDeviceInfo* description,
                                                 std::span<uint8_t> record) {
    CPacketSourceBase* source = Source(description);
    if (!source || record.size() > UINT32_MAX) return nullptr;
    return source->CreateLoadedPacket(record.data(), static_cast<uint32_t>(record.size()),
                                      kFilterBitAlwaysPass);
}
