#include "tools/vexa_dump/decode_setup.h"

#include "capture/packet_notification_sink.h"

// Until the decode module manager is linked in, no medium has a decode
// module: every adapter is bound to no link protocol.
class DecodeSetup::LinkFinder : public IF_LinkProtocolFinder {
  public:
    const omDecodeDataElem* FindLinkProtocol(const char*) override { return nullptr; }
};

DecodeSetup::DecodeSetup() : finder_(std::make_unique<LinkFinder>()) { time_.Calibrate(); }

DecodeSetup::~DecodeSetup() = default;

IF_LinkProtocolFinder& DecodeSetup::LinkProtocols() { return *finder_; }

bool DecodeSetup::Collect(CPacketNotificationSink& sink) {
    const uint32_t bit = registry_.AllocateSinkBit();
    if (bit == 0) return false;
    registry_.ActivateBits(bit);
    sink.SetFilterBit(bit);
    return true;
}
