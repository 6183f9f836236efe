#include "capture/virtual_packet_source.h"

CVirtualLanPacketSource::CVirtualLanPacketSource(const CDeviceInfo* description,
                                                 IF_LinkProtocolFinder& finder)
    : CPacketSourceBase(&description_, false) {
    if (!description) return;
    description_.Copy(*description);
    BindLinkProtocol(finder);
}

// The descriptions' factory slot lives here, beside the source it makes.
std::unique_ptr<CPacketSourceBase> CDeviceInfo::CreateVirtualSource(
    IF_LinkProtocolFinder& finder) const {
    return nullptr;
}

std::unique_ptr<CPacketSourceBase> CLanDeviceInfo::CreateVirtualSource(
    IF_LinkProtocolFinder& finder) const {
    return std::make_unique<CVirtualLanPacketSource>(this, finder);
}
