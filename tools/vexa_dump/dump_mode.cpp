#include "tools/vexa_dump/dump_mode.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "capture/packet_notification_sink.h"
#include "capture/packet_source_base.h"
#include "capture/replay_road.h"
#include "decode/address_lookup.h"
#include "decode/decode_data_elem.h"
#include "decode/detail_decode.h"
#include "decode/dump_writer.h"
#include "decode/packet.h"
#include "decode/packet_decode_info.h"
#include "platform/capture/chained_replay_handle.h"
#include "platform/packet_record_header.h"
#include "shell/capture_engines.h"
#include "tools/vexa_dump/capture_files.h"
#include "tools/vexa_dump/dump_output.h"
#include "tools/vexa_dump/pane_capture.h"
#include "tools/vexa_dump/tool_name.h"

namespace {

constexpr size_t kOutputBuffer = size_t{1} << 20;

// Decodes the frames in the order the device reads them, as the worker thread
// decodes a selected packet: a copy of the record with the packet's decode
// record, the link protocol's dump into the two panes, what no dump consumed,
// the closing lines, the aligned panes. A record is dumped once its dispatch
// is over, at the next read or at the end of the file, so that a delivered
// frame is dumped with what the classification found; a frame the dispatch
// did not deliver (its medium has no link protocol) has no link dump.
//
// Writer, panes and record copy are reused for every frame; the output is
// converted and written on a thread of its own.
//
// Threads: BeginRecord, Deliver and FinishRecord run on the capture thread,
// FinishFile on the main thread after the capture thread has ended.
class FrameDumper {
  public:
    // Printed addresses get their names from `addresses`.
    FrameDumper(const DumpOptions& options, DumpOutput& output, const AddressLookup* addresses)
        : selected_(options.frame),
          rtf_(options.rtf),
          output_(output),
          textControl_(options.rtf),
          hexControl_(options.rtf),
          textPane_(&textControl_),
          hexPane_(&hexControl_),
          writer_(textPane_, hexPane_, DumpWriterSettings{}, addresses) {
        writer_.SetDetailLevel(options.detailLevel);
    }
    ~FrameDumper() { ReleaseInfo(); }
    FrameDumper(const FrameDumper&) = delete;
    FrameDumper& operator=(const FrameDumper&) = delete;

    // The device read this record; the frames lost before it get their
    // numbers first.
    void BeginRecord(std::span<const uint8_t> record) {
        FinishRecord();
        const uint32_t lost = ReadRecordHeader(record.data()).lostCount;
        for (uint32_t i = 0; i < lost; ++i) WriteFrameLine(++frame_);
        ++frame_;
        if (!Selected(frame_)) return;
        record_.assign(record.begin(), record.end());
        pending_ = true;
    }

    // The dispatch delivered the record being dispatched.
    void Deliver(CPacket& packet) {
        if (!pending_ || !packet.decodeInfo) return;
        ReleaseInfo();
        info_ = packet.decodeInfo;
        info_->AddRef();
    }

    // The record read last has been dispatched: dump it.
    void FinishRecord() {
        if (!pending_) return;
        pending_ = false;
        const CPacketSourceBase* source = info_ ? info_->source : nullptr;
        const omDecodeDataElem* link = source ? source->LinkProtocol() : nullptr;
        std::unique_ptr<CPacket> packet(
            CLanPacket::Create(record_.data(), static_cast<uint32_t>(record_.size()), info_));
        ReleaseInfo();
        if (!packet) {
            std::fprintf(stderr, "vexa-dump: frame %llu: no packet could be made\n",
                         ToPrint(frame_));
            WriteFrameLine(frame_);
            return;
        }
        RunDetailDecode(*packet, writer_, link ? link->dump : nullptr);
        WriteFrameLine(frame_);
        for (const PaneCapture* pane : {&textControl_, &hexControl_}) {
            if (rtf_) {
                output_.Text(pane->Kept());
            } else {
                output_.PaneBody(pane->Kept());
            }
        }
        ++dumped_;
    }

    // The file of `frames` frames has been replayed.
    void FinishFile(uint64_t frames) {
        FinishRecord();
        const uint64_t end = fileStart_ + frames;
        while (frame_ < end) WriteFrameLine(++frame_);
        fileStart_ = frame_;
    }

    uint64_t Frames() const { return frame_; }
    uint64_t Dumped() const { return dumped_; }

  private:
    bool Selected(uint64_t frame) const { return selected_ == 0 || frame == selected_; }

    void WriteFrameLine(uint64_t frame) {
        if (!Selected(frame)) return;
        char line[48];
        const int n = std::snprintf(line, sizeof line, "--- frame %llu ---\n", ToPrint(frame));
        output_.Text(std::string_view(line, static_cast<size_t>(n)));
    }

    void ReleaseInfo() {
        if (info_) info_->Release();
        info_ = nullptr;
    }

    static unsigned long long ToPrint(uint64_t n) { return static_cast<unsigned long long>(n); }

    const uint64_t selected_;
    const bool rtf_;
    DumpOutput& output_;
    // The controls outlive the streams that stream into them.
    PaneCapture textControl_;
    PaneCapture hexControl_;
    rtfctrlstream textPane_;
    rtfctrlstream hexPane_;
    CDumpWriter writer_;
    std::vector<uint8_t> record_;        // copy of the record being dispatched
    bool pending_ = false;               // record_ is still to be dumped
    CPacketDecodeInfo* info_ = nullptr;  // its decode record, when it was delivered
    uint64_t fileStart_ = 0;             // frames of the files before the current one
    uint64_t frame_ = 0;                 // number of the record read last
    uint64_t dumped_ = 0;
};

// Shows the dumper every record the replay reads, and the end of its
// dispatch.
class DumpingObserver : public RecordObserver {
  public:
    explicit DumpingObserver(FrameDumper& dumper) : dumper_(dumper) {}
    void RecordRead(std::span<const uint8_t> record) override { dumper_.BeginRecord(record); }
    void RecordDispatched() override { dumper_.FinishRecord(); }

  private:
    FrameDumper& dumper_;
};

class DumpSink : public CPacketNotificationSink {
  public:
    explicit DumpSink(FrameDumper& dumper) : dumper_(dumper) {}
    void OnPacket(CPacket* packet) override { dumper_.Deliver(*packet); }

  private:
    FrameDumper& dumper_;
};

int DumpFiles(const DumpOptions& options) {
    std::setvbuf(stdout, nullptr, _IOFBF, kOutputBuffer);
    CaptureEngines engines(kToolName);
    DumpOutput output(stdout);
    FrameDumper dumper(options, output, &engines.Manager());
    DumpSink sink(dumper);
    if (!engines.Collect(sink)) return kExitFileProblem;
    ReplayRoad road = engines.Road();
    DumpingObserver observer(dumper);
    int status = ReplayFiles(road, engines.LinkProtocols(), options.files, sink, observer,
                             [&](uint64_t frames) { dumper.FinishFile(frames); });
    output.Finish();
    if (options.frame > dumper.Frames()) {
        std::fprintf(stderr, "vexa-dump: there is no frame %llu: the files hold %llu\n",
                     static_cast<unsigned long long>(options.frame),
                     static_cast<unsigned long long>(dumper.Frames()));
        status = WorseExitStatus(status, kExitFileProblem);
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "vexa-dump: cannot write the dump\n");
        return kExitFileProblem;
    }
    return status;
}

// Files of one medium play as one long capture, as --bench plays them; the
// frames are dumped and converted, not written.
int TimeDump(const DumpOptions& options) {
    CaptureEngines engines(kToolName);
    int status = kExitOk;
    std::vector<std::string> packetLists;
    const std::vector<std::string> captures = SplitPacketListPaths(options.files, &packetLists);
    CaptureFilesByMedium byMedium =
        LoadCaptureFilesByMedium(captures, &engines.LinkProtocols(), &status);
    DumpOutput output(nullptr);
    FrameDumper dumper(options, output, &engines.Manager());
    DumpSink sink(dumper);
    DumpingObserver observer(dumper);
    if (!engines.Collect(sink)) return kExitFileProblem;
    ReplayRoad road = engines.Road();
    std::atomic<uint64_t> packets{0};
    double seconds = 0;
    for (auto& [medium, files] : byMedium) {
        std::string error;
        std::unique_ptr<platform::ChainedReplayHandle> chain =
            platform::ChainedReplayHandle::Open(std::move(files), options.repeat, packets, &error);
        double passSeconds = 0;
        if (!chain || !road.Run(std::make_unique<ObservingHandle>(std::move(chain), observer), sink,
                                &passSeconds, &error)) {
            std::fprintf(stderr, "vexa-dump: cannot replay: %s\n", error.c_str());
            status = WorseExitStatus(status, kExitFileProblem);
            continue;
        }
        // The capture thread has dumped every frame; the rate also waits for
        // their conversion.
        const auto finishStart = std::chrono::steady_clock::now();
        dumper.FinishRecord();
        output.Finish();
        seconds +=
            passSeconds +
            std::chrono::duration<double>(std::chrono::steady_clock::now() - finishStart).count();
    }
    if (!packetLists.empty()) {
        const auto start = std::chrono::steady_clock::now();
        status = WorseExitStatus(
            status, ReplayPacketListsTimed(engines.LinkProtocols(), packetLists, options.repeat,
                                           sink, observer, packets));
        dumper.FinishRecord();
        output.Finish();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    std::printf("dumped %llu bytes %llu\n", static_cast<unsigned long long>(dumper.Dumped()),
                static_cast<unsigned long long>(output.Bytes()));
    PrintRate(packets.load(), seconds);
    return status;
}

}  // namespace

int RunDump(const DumpOptions& options) {
    return options.timed ? TimeDump(options) : DumpFiles(options);
}
