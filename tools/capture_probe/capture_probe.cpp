// Lists the capture adapters the way the program opens them and reads records
// from one: live interfaces, or capture files replayed as adapters.
//
//   capture_probe [--replay FILE[:FILE...]] [--pace SPEED] [--adapter N] [--count N]
//
// Without --replay the files of VEXA_REPLAY (and the speed of VEXA_REPLAY_PACE)
// are replayed when set, else the live interfaces are used.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "capture/device.h"
#include "capture/driver_nt.h"

namespace {

// The options start from the environment, so --replay and --pace only override them. An adapter of
// -1 matches no slot, so nothing is read unless --adapter is given.
struct Arguments {
    platform::CaptureOptions options = platform::CaptureOptions::FromEnvironment();
    int adapter = -1;
    long count = 10;
};

// Every option takes a value, so an option given last or an unknown option fails, and main prints
// the usage. A --replay list such as "a.pcap::b.pcap" gives two files because empty pieces are
// skipped. A value that is not a number reads as 0.
bool Parse(int argc, char** argv, Arguments& args) {
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc) return false;
        const char* value = argv[++i];
        if (option == "--replay") {
            args.options.replayFiles.clear();
            std::stringstream list(value);
            std::string file;
            while (std::getline(list, file, ':')) {
                if (!file.empty()) args.options.replayFiles.push_back(file);
            }
        } else if (option == "--pace") {
            args.options.replaySpeed = std::strtod(value, nullptr);
        } else if (option == "--adapter") {
            args.adapter = std::atoi(value);
        } else if (option == "--count") {
            args.count = std::atol(value);
        } else {
            return false;
        }
    }
    return true;
}

// Reception must be started before any read. The buffer takes the adapter's bufferSize, and
// reading stops at the first result that is not Ok.
void ReadRecords(CDevice& device, long count) {
    if (!device.SetPromiscuous()) {
        std::fprintf(stderr, "cannot start reception\n");
        return;
    }
    std::vector<uint8_t> buffer(device.Info().bufferSize);
    for (long n = 0; n < count; ++n) {
        const platform::CaptureResult r = device.Read(buffer, 5000);
        if (!r.Ok()) {
            std::printf("read ends: %s %s\n", platform::CaptureStatusText(r.status),
                        device.ErrorText().c_str());
            return;
        }
        // Each record begins with a 16-byte header: the tick count sits at offset 0 and the lost
        // count at offset 8, with the frame after it. A read of 80 bytes therefore prints a
        // 64-byte frame.
        int64_t ticks;
        uint32_t lost;
        std::memcpy(&ticks, buffer.data(), sizeof ticks);
        std::memcpy(&lost, buffer.data() + 8, sizeof lost);
        std::printf("%6ld  ticks %" PRId64 "  lost %u  frame %u bytes\n", n, ticks, lost,
                    r.bytes - 16);
    }
}

}  // namespace

int main(int argc, char** argv) {
    Arguments args;
    if (!Parse(argc, argv, args)) {
        std::fprintf(stderr,
                     "usage: %s [--replay FILE[:FILE...]] [--pace SPEED] [--adapter N] "
                     "[--count N]\n",
                     argv[0]);
        return 2;
    }
    CDriverNT driver(args.options);
    const bool open = driver.Open();
    // The driver's status text is printed even when opening succeeds.
    if (!driver.StatusText().empty()) std::printf("%s\n", driver.StatusText().c_str());
    if (!open) return 1;
    // Every slot up to the maximum is tried, not just the reported adapters. Open errors are
    // printed only for slots below AdapterCount, so empty slots past it stay silent.
    for (int n = 0; n < platform::kMaxCaptureDevices; ++n) {
        std::string error;
        CDevice device(driver.OpenDevice(n, &error));
        if (!device.IsOpen()) {
            if (n < driver.AdapterCount()) std::printf("%d: %s\n", n, error.c_str());
            continue;
        }
        // The adapter query fills the info that the next lines print.
        if (!device.QueryAdapter(nullptr)) {
            std::printf("%d: adapter record unreadable\n", n);
            continue;
        }
        const CLanDeviceInfo& info = device.Info();
        std::printf("%d: %s (%s), %s, %s, largest frame %u, MAC %s / %s\n", n,
                    info.adapterName.c_str(), info.description.c_str(), info.mediumName.c_str(),
                    info.linkSpeedText.c_str(), info.largestFrame, info.currentMacText.c_str(),
                    info.permanentMacText.c_str());
        // Records are read only from the chosen slot, after its line is printed.
        if (n == args.adapter) ReadRecords(device, args.count);
    }
    return 0;
}
