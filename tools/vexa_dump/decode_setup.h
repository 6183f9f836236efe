#pragma once

#include "addressdb/filter_bit_registry.h"
#include "capture/packet_source_base.h"
#include "decode/decode_module_manager.h"
#include "foundation/values/time_reference.h"

class CPacketNotificationSink;

// What the capture road of the tool decodes with, loaded as the program loads
// it: the decode module manager with the built-in decode libraries and the
// decoder libraries and data files of the program's folder, the program's
// default settings (address learning on, no filters), a filter registry in
// which the tool's sinks collect and a calibrated time reference.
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
    CDecodeModuleManager& Manager() { return manager_; }
    // The link protocols of the loaded libraries, by medium name.
    IF_LinkProtocolFinder& LinkProtocols() { return linkFinder_; }
    double Scale() const { return time_.Scale(); }

  private:
    CFilterBitRegistry registry_;
    CDecodeModuleManager manager_{registry_};
    CModuleManagerLinkFinder linkFinder_{manager_};
    CTimeReference time_;
};
