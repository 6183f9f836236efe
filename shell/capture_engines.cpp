#include "shell/capture_engines.h"

#include "capture/packet_notification_sink.h"
#include "decode/libraries/builtin_libraries.h"

CaptureEngines::CaptureEngines() {
    manager_.AddProgramSearchDirs();
    manager_.LoadDecoders(BuiltinDecodeLibraries());
    manager_.CompleteLoading();
    time_.Calibrate();
}

CaptureEngines::~CaptureEngines() { manager_.Clear(); }

bool CaptureEngines::Collect(CPacketNotificationSink& sink) {
    const uint32_t bit = registry_.AllocateSinkBit();
    if (bit == 0) return false;
    registry_.ActivateBits(bit);
    sink.SetFilterBit(bit);
    return true;
}
