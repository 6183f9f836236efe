#include "capture/virtual_packet_source_map.h"

#include "capture/device_info.h"
#include "capture/packet_source_base.h"

CVirtualPacketSourceMap::~CVirtualPacketSourceMap() = default;

CPacketSourceBase* CVirtualPacketSourceMap::GetOrCreateSource(const CDeviceInfo* description) {
    if (!description) return nullptr;
    auto it = sources_.find(description);
    if (it != sources_.end()) return it->second.get();
    std::unique_ptr<CPacketSourceBase> source = description->CreateVirtualSource(finder_);
    if (!source) return nullptr;
    return sources_.emplace(description, std::move(source)).first->second.get();
}
