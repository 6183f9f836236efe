#include "tools/vexa_dump/classify_mode.h"

#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "addressdb/address_info.h"
#include "capture/packet_notification_sink.h"
#include "capture/replay_road.h"
#include "decode/decode_data_elem.h"
#include "decode/packet.h"
#include "platform/packet_record_header.h"
#include "shell/capture_engines.h"
#include "tools/vexa_dump/capture_files.h"
#include "tools/vexa_dump/escaped_text.h"
#include "tools/vexa_dump/tool_name.h"

namespace {

// Writes the lines in frame order. Every record the device reads is begun
// before it is dispatched; the frames lost before it (too short to be read)
// and a record the dispatch did not deliver get lines with empty fields, so
// the numbers stay those of the frames in the files.
//
// Threads: BeginRecord and Deliver run on the capture thread, FinishFile on
// the main thread after the capture thread has ended.
class ClassifyWriter {
  public:
    explicit ClassifyWriter(std::FILE* out) : out_(out) {}

    void BeginRecord(uint32_t lostBefore) {
        if (pending_) WriteEmpty();
        for (uint32_t i = 0; i < lostBefore; ++i) {
            ++frame_;
            WriteEmpty();
        }
        ++frame_;
        pending_ = true;
    }

    void Deliver(const CPacketDecodeInfo& info) {
        if (!pending_) return;  // one line per record, whatever the sinks
        pending_ = false;
        line_ = std::to_string(frame_);
        for (const omDecodeDataElem* layer :
             {info.link, info.network, info.transport, info.higher, info.highest}) {
            AddField(layer && layer->name ? layer->name : "");
        }
        for (const IF_AddressInfo* address :
             {info.l2Destination, info.l2Source, info.l3Destination, info.l3Source}) {
            AddField(address ? address->GetRawText().view() : std::string_view());
        }
        line_ += '\n';
        std::fwrite(line_.data(), 1, line_.size(), out_);
    }

    // The file of `frames` frames has been replayed.
    void FinishFile(uint64_t frames) {
        if (pending_) WriteEmpty();
        pending_ = false;
        const uint64_t end = fileStart_ + frames;
        while (frame_ < end) {
            ++frame_;
            WriteEmpty();
        }
        fileStart_ = frame_;
    }

  private:
    void AddField(std::string_view text) {
        line_ += '\t';
        AppendShown(line_, text);
    }

    void WriteEmpty() { std::fprintf(out_, "%llu\t\t\t\t\t\t\t\t\t\n", ToPrint(frame_)); }
    static unsigned long long ToPrint(uint64_t n) { return static_cast<unsigned long long>(n); }

    std::FILE* out_;
    uint64_t fileStart_ = 0;  // frames of the files before the current one
    uint64_t frame_ = 0;      // number of the record being dispatched
    bool pending_ = false;    // that record has no line yet
    std::string line_;
};

// Tells the writer about every record the replay reads, before it is
// dispatched.
class FrameNumbering : public RecordObserver {
  public:
    explicit FrameNumbering(ClassifyWriter& writer) : writer_(writer) {}
    void RecordRead(std::span<const uint8_t> record) override {
        writer_.BeginRecord(ReadRecordHeader(record.data()).lostCount);
    }

  private:
    ClassifyWriter& writer_;
};

class ClassifySink : public CPacketNotificationSink {
  public:
    explicit ClassifySink(ClassifyWriter& writer) : writer_(writer) {}
    void OnPacket(CPacket* packet) override { writer_.Deliver(*packet->decodeInfo); }

  private:
    ClassifyWriter& writer_;
};

}  // namespace

int RunClassify(const DumpOptions& options) {
    CaptureEngines engines(kToolName);
    ClassifyWriter writer(stdout);
    ClassifySink sink(writer);
    if (!engines.Collect(sink)) return kExitFileProblem;
    ReplayRoad road = engines.Road();
    FrameNumbering numbering(writer);
    const int status = ReplayFiles(road, engines.LinkProtocols(), options.files, sink, numbering,
                                   [&](uint64_t frames) { writer.FinishFile(frames); });
    return std::fflush(stdout) == 0 ? status : kExitFileProblem;
}
