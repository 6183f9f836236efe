/*
 * Builds and owns the capture and decode engines in the order loading needs, and hands out filter
 * bits to packet sinks. The constructor sets the corrupted-header name, adds the program's search
 * folders, loads the built-in decode libraries, checks for the vendor file, completes loading and
 * calibrates the time reference. The destructor clears the decode module manager, and Collect
 * links a sink to the filter bit registry through a bit of its own.
 */
#include "shell/capture_engines.h"

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "addressdb/ether_vendor_table.h"
#include "capture/packet_notification_sink.h"
#include "decode/decode_data_elem.h"
#include "decode/libraries/builtin_libraries.h"
#include "resources/string_table.h"

namespace {

constexpr uint32_t kStringCorrupted = 135;

// Without a vendor file, MAC addresses show in hex: the user hears why once
// per process, and how the build makes the file.
void TellOfMissingVendorFile(std::string_view programName,
                             const std::vector<std::string>& folders) {
    // The atomic exchange makes only the first caller print, even across several CaptureEngines
    // objects or threads.
    static std::atomic<bool> told{false};
    if (told.exchange(true)) return;
    std::string where;
    for (const std::string& folder : folders) {
        where += (where.empty() ? "" : " or ") + folder;
    }
    std::fprintf(stderr,
                 "%.*s: no %s file in %s: MAC addresses show without their vendors' names. "
                 "The build makes the file from Debian's ieee-data package (apt-get install "
                 "ieee-data, configure again, then cmake --build <build folder> --target "
                 "vendor_codes).\n",
                 static_cast<int>(programName.size()), programName.data(),
                 CEtherVendorTable::kFileName,
                 where.empty() ? "the program's folder" : where.c_str());
}

}  // namespace

CaptureEngines::CaptureEngines(std::string_view programName) {
    // Damaged headers are shown as "Corrupted" rather than "?".
    SetCorruptedDescriptorName(LoadResString(kStringCorrupted).data());
    // Search folders are added before the decoders are loaded, so loading can look for libraries
    // and data files in them.
    manager_.AddProgramSearchDirs();
    manager_.LoadDecoders(BuiltinDecodeLibraries());
    // The vendor file is checked after loading and before CompleteLoading, and only a missing file
    // produces the note.
    if (!manager_.VendorFileRead()) TellOfMissingVendorFile(programName, manager_.SearchDirs());
    manager_.CompleteLoading();
    time_.Calibrate();
}

// The manager is cleared in the destructor body, while registry_ and the other members it was
// built over still exist.
CaptureEngines::~CaptureEngines() { manager_.Clear(); }

bool CaptureEngines::Collect(CPacketNotificationSink& sink) {
    const uint32_t bit = registry_.AllocateSinkBit();
    // A returned bit of 0 means none is left; the sink is then left untouched.
    if (bit == 0) return false;
    // The bit is activated in the registry before the sink learns it, so the sink never holds an
    // inactive bit.
    registry_.ActivateBits(bit);
    sink.SetFilterBit(bit);
    return true;
}
