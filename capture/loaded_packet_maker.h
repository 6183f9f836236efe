#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "capture/virtual_packet_source_map.h"

class CDeviceInfo;
class CPacket;
class CPacketSourceBase;
class IF_LinkProtocolFinder;

// Makes the packets of records loaded from files: through the virtual packet
// source of their stored adapter description, with filter mask and wanted
// bits both bit 31 (never a sink's bit), so every one is classified whatever
// filters the open documents have. Packet-list documents and the tools that
// read packet-list files share it.
class LoadedPacketMaker {
  public:
    explicit LoadedPacketMaker(IF_LinkProtocolFinder& finder) : sources_(finder) {}

    // The virtual source of `description`, made on first use; null when the
    // description makes none. The description must outlive the maker.
    CPacketSourceBase* Source(const CDeviceInfo* description) {
        return sources_.GetOrCreateSource(description);
    }

    // A classified packet over `record` (record header and frame), which must
    // stay in place while the packet lives. Null when the description makes no
    // source, no decode library decodes its medium, the record is shorter than
    // its header or the pools are exhausted.
    std::unique_ptr<CPacket> Make(const CDeviceInfo* description, std::span<uint8_t> record);

  private:
    CVirtualPacketSourceMap sources_;
};
