#pragma once

#include <string_view>

#include "addressdb/filter_bit_registry.h"
#include "capture/packet_source_base.h"
#include "capture/replay_road.h"
#include "decode/decode_module_manager.h"
#include "foundation/values/time_reference.h"

class CPacketNotificationSink;

// The program's name, as its messages begin.
inline constexpr std::string_view kProgramName = "vexa";

// The engines of capture and decoding that the application object owns,
// loaded as the program loads them: the filter bit registry, the decode
// module manager with the built-in decode libraries and the decoder
// libraries and data files of the program's folder, with the program's
// default settings (address learning on, no filters), and a calibrated time
// reference. Tools, tests and benchmarks drive the capture road through the
// same object.
class CaptureEngines {
  public:
    // `programName` begins the notes the loading writes to stderr: each
    // program names itself.
    explicit CaptureEngines(std::string_view programName = kProgramName);
    ~CaptureEngines();
    CaptureEngines(const CaptureEngines&) = delete;
    CaptureEngines& operator=(const CaptureEngines&) = delete;

    // Gives the sink a sink bit of its own and lets it collect; false when no
    // bit is left.
    bool Collect(CPacketNotificationSink& sink);

    CFilterBitRegistry& Registry() { return registry_; }
    CDecodeModuleManager& Manager() { return manager_; }
    // The link protocols of the loaded libraries, by medium name.
    IF_LinkProtocolFinder& LinkProtocols() { return linkFinder_; }
    double Scale() const { return time_.Scale(); }
    // The calibrated time reference that new packet-list documents copy.
    const CTimeReference& TimeReference() const { return time_; }
    // The road from a replayed device to the sinks, over these engines.
    ReplayRoad Road() { return {registry_, linkFinder_, time_.Scale()}; }

  private:
    CFilterBitRegistry registry_;
    CDecodeModuleManager manager_{registry_};
    CModuleManagerLinkFinder linkFinder_{manager_};
    CTimeReference time_;
};
