#include "shell/capture_engines.h"

#include "capture/packet_notification_sink.h"
#include "decode/decode_data_elem.h"
#include "decode/libraries/builtin_libraries.h"
#include "resources/string_table.h"

namespace {
constexpr uint32_t kStringCorrupted = 135;
}  // namespace

CaptureEngines::CaptureEngines() {
    // Damaged headers are shown as "Corrupted" rather than "?".
    SetCorruptedDescriptorName(LoadResString(kStringCorrupted).data());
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
