// The decode record's way to its adapter description. It lives with the packet
// sources rather than in the decode kit: reaching a source needs the capture
// library (its classes' type information), which the kit must not depend on.
#include "capture/packet_source_base.h"
#include "decode/packet_decode_info.h"

CDeviceInfo* CPacketDecodeInfo::GetDeviceInfo() const {
    return source ? source->GetDeviceInfo() : nullptr;
}
