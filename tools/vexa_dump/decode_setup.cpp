#include "tools/vexa_dump/decode_setup.h"

#include "capture/packet_notification_sink.h"
#include "decode/builtin_libraries.h"

DecodeSetup::DecodeSetup() {
    manager_.AddProgramSearchDirs();
    manager_.LoadDecoders(BuiltinDecodeLibraries());
    manager_.CompleteLoading();
    time_.Calibrate();
}

DecodeSetup::~DecodeSetup() { manager_.Clear(); }

bool DecodeSetup::Collect(CPacketNotificationSink& sink) {
    const uint32_t bit = registry_.AllocateSinkBit();
    if (bit == 0) return false;
    registry_.ActivateBits(bit);
    sink.SetFilterBit(bit);
    return true;
}
