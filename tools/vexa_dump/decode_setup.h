#pragma once

#include <memory>

#include "addressdb/filter_bit_registry.h"
#include "capture/packet_source_base.h"
#include "foundation/values/time_reference.h"

class CPacketNotificationSink;

// What the capture road of the tool decodes with: the program's default
// settings (address learning on, no filters), a filter registry in which the
// tool's sinks collect, a calibrated time reference and the link protocols of
// the decode libraries, found by medium name.
class DecodeSetup {
  public:
    DecodeSetup();
    ~DecodeSetup();
    DecodeSetup(const DecodeSetup&) = delete;
    DecodeSetup& operator=(const DecodeSetup&) = delete;

    // Gives the sink a sink bit of its own and lets it collect; false when no
    // bit is left.
    bool Collect(CPacketNotificationSink& sink);

    CFilterBitRegistry& Registry() { return registry_; }
    IF_LinkProtocolFinder& LinkProtocols();
    double Scale() const { return time_.Scale(); }

  private:
    class LinkFinder;

    CFilterBitRegistry registry_;
    CTimeReference time_;
    std::unique_ptr<LinkFinder> finder_;
};
