#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/capture/capture_device_handle.h"
#include "platform/capture/replay_file.h"

class CPacketNotificationSink;
class IF_LinkProtocolFinder;
class ReplayRoad;

// Reads a capture file for replay. Every note about a file goes to stderr as
// "vexa-dump: PATH: ...", PATH as given. Null when the file cannot be read at
// all (*status becomes kExitFileProblem); a file damaged part way keeps the
// frames before the damage, which is noted (*status becomes kExitDamaged at
// least). With `linkProtocols`, a file whose medium no decode library
// handles is noted once; its frames still replay, undecoded. With
// `noteShortFrames`, frames too short to replay (no whole link header: the
// road counts them as lost) are noted with their count, for the modes whose
// output leaves them out without a trace.
std::shared_ptr<const platform::ReplayFile> LoadCaptureFile(const std::string& path,
                                                            IF_LinkProtocolFinder* linkProtocols,
                                                            int* status,
                                                            bool noteShortFrames = false);

// The files that could be read, grouped by medium: the timed modes play the
// files of one medium as one long capture, so the rate is that of the frames
// rather than of setting adapters up. *status as for LoadCaptureFile, over
// all the files.
using CaptureFilesByMedium =
    std::map<uint32_t, std::vector<std::shared_ptr<const platform::ReplayFile>>>;
CaptureFilesByMedium LoadCaptureFilesByMedium(const std::vector<std::string>& paths,
                                              IF_LinkProtocolFinder* linkProtocols, int* status);

// The closing line of the timed modes: "packets P seconds S pps R".
void PrintRate(uint64_t packets, double seconds);

// What a mode sees of every record a replay reads, whether a replayed
// device reads it from a capture file or the reader of a packet-list file.
// RecordRead comes before the record's packet reaches the sink,
// RecordDispatched once that is over (at the latest before the next record is
// read, and at the end of each file).
class RecordObserver {
  public:
    virtual ~RecordObserver() = default;
    // A record (16-byte record header and frame).
    virtual void RecordRead(std::span<const uint8_t> record) {}
    virtual void RecordDispatched() {}
};

// A device that shows an observer every record it reads.
class ObservingHandle : public platform::CaptureDeviceHandle {
  public:
    ObservingHandle(std::unique_ptr<platform::CaptureDeviceHandle> inner, RecordObserver& observer)
        : inner_(std::move(inner)), observer_(observer) {}

    platform::CaptureResult Control(uint32_t code, std::span<uint8_t> buffer) override {
        return inner_->Control(code, buffer);
    }
    // The capture thread reads again only when the last dispatch is over.
    platform::CaptureResult Read(std::span<uint8_t> buffer, int timeoutMs) override;
    std::string ErrorText() const override { return inner_->ErrorText(); }

  private:
    std::unique_ptr<platform::CaptureDeviceHandle> inner_;
    RecordObserver& observer_;
};

// Tells a capture file from a packet-list file (or an older packet file) by
// its first bytes, never by its name. False also when the file cannot be read:
// the capture file reader says why.
bool IsPacketListPath(const std::string& path);

// Keeps the capture files of `paths`, in order, and moves the packet-list
// files to *packetLists.
std::vector<std::string> SplitPacketListPaths(const std::vector<std::string>& paths,
                                              std::vector<std::string>* packetLists);

// The timed modes over packet-list files: each file `repeat` times in a row
// into `sink`; `packets` counts the records. Notes are given on the first
// pass only. Returns the exit status the files call for.
int ReplayPacketListsTimed(IF_LinkProtocolFinder& linkProtocols,
                           const std::vector<std::string>& paths, int repeat,
                           CPacketNotificationSink& sink, RecordObserver& observer,
                           std::atomic<uint64_t>& packets);

// Replays the files one after the other into `sink`: capture files through
// `road` (a replayed device, a packet source, dispatch with classification),
// packet-list files through the packet-list reader, each record made into a
// classified packet by the virtual source of its stored adapter description.
// `observer` sees every record; `finished` hears each file's frame count once
// it is done (a packet-list file's frames: its records and the frames lost
// before them). Files are loaded and noted as by LoadCaptureFile; a file that
// cannot be replayed is noted too. Returns the exit status the files call for.
int ReplayFiles(ReplayRoad& road, IF_LinkProtocolFinder& linkProtocols,
                const std::vector<std::string>& paths, CPacketNotificationSink& sink,
                RecordObserver& observer, const std::function<void(uint64_t frames)>& finished,
                bool noteShortFrames = false);
