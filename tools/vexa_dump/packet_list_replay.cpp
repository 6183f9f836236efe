/*
 * Replays packet-list files through the real file reader and a packet maker shared across the
 * whole run. Replay builds a Consumer for one file and hands it to the reader together with a
 * mapping window. The reader calls OnPacketRecord once per record; the Consumer copies the record,
 * counts its frames, informs the observer, makes a packet through the record's stored adapter, and
 * passes that packet to the sink under the notification hub lock. Replay then turns the reader's
 * result into an exit status and an optional stderr note. Every file's Consumer updates the
 * records_ count and the noted_ set of the replay object.
 */
#include "tools/vexa_dump/packet_list_replay.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include "capture/device_info.h"
#include "capture/large_mapped_file.h"
#include "capture/notification_hub.h"
#include "capture/packet_notification_sink.h"
#include "capture/packet_source_base.h"
#include "decode/packet.h"
#include "packetlist/packet_list_mapping_window.h"
#include "platform/packet_record_header.h"
#include "tools/vexa_dump/capture_files.h"
#include "tools/vexa_dump/options.h"

namespace {

void Note(const std::string& path, const std::string& text) {
    std::fprintf(stderr, "vexa-dump: %s: %s\n", path.c_str(), text.c_str());
}

// The reader's messages are for a message box: "Failed to read the file.\n"
// and the cause. A note gives the cause on its line.
std::string Cause(PacketListError error) {
    // Keeps only the text after the last newline. For example, "Failed to read the file.\nBad
    // header" becomes "Bad header"; a text with no newline is kept whole.
    const std::string text = PacketListErrorText(error);
    const size_t lineEnd = text.rfind('\n');
    return lineEnd == std::string::npos ? text : text.substr(lineEnd + 1);
}

}  // namespace

class PacketListReplay::Consumer final : public PacketRecordConsumer {
  public:
    Consumer(PacketListReplay& replay, const std::string& path, CPacketNotificationSink& sink,
             RecordObserver& observer, bool notes)
        : replay_(replay), path_(path), sink_(sink), observer_(observer), notes_(notes) {}

    bool OnPacketRecord(const PacketListRecord& record) override {
        // The packet points into the record while the sink has it; the reader's
        // bytes may be the file's own, read-only mapping.
        copy_.assign(record.record.begin(), record.record.end());
        // Each record counts as its own frame plus the frames its header reports as lost before
        // it; a lostCount of 2 adds 3.
        frames_ += 1 + ReadRecordHeader(copy_.data()).lostCount;
        ++replay_.records_;
        observer_.RecordRead(copy_);
        NoteUndecodedMedium(record.device);
        // When Make returns no packet, nothing reaches the sink, but the record is still counted
        // and the observer is still told it was dispatched.
        if (std::unique_ptr<CPacket> packet = replay_.maker_.Make(record.device, copy_)) {
            CPacketDecodeInfo* info = packet->decodeInfo;
            // The stored flags are ORed into the flags the maker set, so the maker's flags are
            // kept.
            info->SetFlags(info->Flags() | record.flags);
            // The hub lock is held only for the call into the sink; making the packet happens
            // outside the lock.
            std::lock_guard guard(CNotificationHub::Lock());
            sink_.OnPacket(packet.get());
        }
        observer_.RecordDispatched();
        // Returning true asks the reader to go on to the next record.
        return true;
    }

    uint64_t Frames() const { return frames_; }

  private:
    // As for a capture file of an unsupported link type: said once, and its
    // records still count (undelivered).
    void NoteUndecodedMedium(const CDeviceInfo* device) {
        const CPacketSourceBase* source = replay_.maker_.Source(device);
        // Because of short-circuiting, noted_ is changed only when notes are on and the device's
        // source has no link protocol. A device already in noted_ makes insert return false, so
        // each medium is noted at most once per run.
        if (!notes_ || (source && source->LinkProtocol()) ||
            !replay_.noted_.insert(device).second) {
            return;
        }
        // A null device description is reported as the medium "?".
        Note(path_, "adapter medium " + (device ? device->mediumName : std::string("?")) +
                        " is not supported: no decode library decodes its frames");
    }

    PacketListReplay& replay_;
    // path_ refers to the path given to Replay; this is valid because the Consumer is a local of
    // Replay.
    const std::string& path_;
    CPacketNotificationSink& sink_;
    RecordObserver& observer_;
    const bool notes_;
    // Reused from record to record, so a buffer is allocated only when a record is larger than any
    // before it.
    std::vector<uint8_t> copy_;
    uint64_t frames_ = 0;
};

PacketListReplay::PacketListReplay(IF_LinkProtocolFinder& linkProtocols)
    : reader_(nullptr), maker_(linkProtocols) {}

int PacketListReplay::Replay(const std::string& path, CPacketNotificationSink& sink,
                             RecordObserver& observer, uint64_t* frames, bool notes) {
    Consumer consumer(*this, path, sink, observer, notes);
    CLargeMappedFile mapping(kPacketListMappingWindow);
    const PacketListReadResult result = reader_.Read(path, consumer, &mapping);
    *frames = consumer.Frames();
    if (result.Ok()) return kExitOk;
    // Damage gives kExitDamaged, and any other failure gives kExitFileProblem, which
    // WorseExitStatus ranks higher.
    if (IsPacketListDamage(result.error)) {
        if (notes) {
            Note(path, "damaged after " + std::to_string(result.records) +
                           " frames: " + Cause(result.error));
        }
        return kExitDamaged;
    }
    if (notes) Note(path, "cannot read: " + Cause(result.error));
    return kExitFileProblem;
}
