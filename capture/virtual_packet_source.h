#pragma once

#include "capture/device_info.h"
#include "capture/packet_source_base.h"

// A device-less source: an adapter recorded in a packet-list file. It keeps
// its own copy of the adapter description and classifies the packets loaded
// from files; it is never open, has no thread and never starts reception.
class CVirtualLanPacketSource final : public CPacketSourceBase {
  public:
    // With a description: copies it and binds the link protocol at once.
    CVirtualLanPacketSource(const CDeviceInfo* description, IF_LinkProtocolFinder& finder);
    ~CVirtualLanPacketSource() override { DetachFromHub(); }

  private:
    CLanDeviceInfo description_;
};
