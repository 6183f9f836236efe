#include "tools/vexa_dump/save_mode.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "capture/device_info.h"
#include "capture/packet_notification_sink.h"
#include "capture/packet_source_base.h"
#include "capture/replay_road.h"
#include "decode/packet.h"
#include "foundation/values/replacing_file.h"
#include "packetlist/packet_list_file_writer.h"
#include "platform/file_error_text.h"
#include "platform/replaced_file.h"
#include "shell/capture_engines.h"
#include "tools/vexa_dump/capture_files.h"
#include "tools/vexa_dump/tool_name.h"

namespace {

// A new document's computer name note: the host name, at most 15 characters.
constexpr size_t kMaxComputerName = 15;

std::string ComputerName() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return {};
    return std::string(name).substr(0, kMaxComputerName);
}

// The local date of a time in microseconds since the epoch, as the date
// note shows it.
std::string LocalDate(int64_t micros) {
    constexpr int64_t kMicrosPerSecond = 1'000'000;
    const std::time_t seconds = static_cast<std::time_t>(micros / kMicrosPerSecond -
                                                         (micros % kMicrosPerSecond < 0 ? 1 : 0));
    std::tm local{};
    char text[32] = {};
    if (!localtime_r(&seconds, &local) ||
        std::strftime(text, sizeof text, "%Y-%m-%d", &local) == 0) {
        return {};
    }
    return text;
}

// Writes every packet it receives. The writer tells descriptions apart by
// address, and a replayed device's description goes with its device at the
// end of each file, so the next file's may take its address: the sink hands
// the writer copies of its own, made anew for every file. The header is
// written with the first packet: its date note is the local date of that
// packet, the day the frames were captured.
//
// Threads: OnPacket runs on the capture thread of a capture file or on the
// main thread for a packet-list file; NextFile between the files.
class SaveSink : public CPacketNotificationSink {
  public:
    SaveSink(CPacketListFileWriter& writer, ByteStream& file, PacketListHeader header)
        : writer_(writer), file_(file), header_(std::move(header)) {}

    // Writes the header when no packet did (the date note: today).
    bool Begin(const std::string& date) {
        if (begun_) return true;
        begun_ = true;
        header_.dateNote = date;
        return writer_.Begin(file_, header_);
    }

    void OnPacket(CPacket* packet) override {
        if (!begun_) Begin(LocalDate(static_cast<int64_t>(packet->Timestamp())));
        const CPacketDecodeInfo* info = packet->decodeInfo;
        const CPacketSourceBase* source = info ? info->source : nullptr;
        const CDeviceInfo* device = Copy(source ? source->GetDeviceInfo() : nullptr);
        // A failed writer refuses every further record; LastError tells why.
        if (device && writer_.WriteRecord(device, info->Flags(),
                                          {packet->Record(), packet->RecordLength()})) {
            ++saved_;
        }
    }

    void NextFile() { copies_.clear(); }
    uint64_t Saved() const { return saved_; }

  private:
    const CDeviceInfo* Copy(const CDeviceInfo* device) {
        if (!device) return nullptr;
        auto known = copies_.find(device);
        if (known != copies_.end()) return known->second;
        kept_.push_back(std::make_unique<CLanDeviceInfo>());
        kept_.back()->Copy(*device);
        return copies_[device] = kept_.back().get();
    }

    CPacketListFileWriter& writer_;
    ByteStream& file_;
    PacketListHeader header_;
    bool begun_ = false;
    std::map<const CDeviceInfo*, const CDeviceInfo*> copies_;  // of the current file
    std::vector<std::unique_ptr<CLanDeviceInfo>> kept_;        // as long as the writer
    uint64_t saved_ = 0;
};

class RecordCounter : public RecordObserver {
  public:
    void RecordRead(std::span<const uint8_t>) override { ++records_; }
    uint64_t Records() const { return records_; }

  private:
    uint64_t records_ = 0;
};

void Note(const std::string& path, const std::string& text) {
    std::fprintf(stderr, "vexa-dump: %s: %s\n", path.c_str(), text.c_str());
}

// Why the output could not be written, on one line: the system's reason, else
// the cause of the writer's message.
std::string Cause(PacketListError error, int systemError) {
    if (systemError != 0) return std::strerror(systemError);
    const std::string text = PacketListErrorText(error);
    const size_t lineEnd = text.rfind('\n');
    return lineEnd == std::string::npos ? text : text.substr(lineEnd + 1);
}

// Why the output's new file could not be made. Once its links are followed,
// that is a step in the folder it goes to (whatever the old file allows), so
// the folder is named; a link that is not followed is told by its reason.
std::string OpenFailure(const std::string& output, int systemError) {
    // What stands at the name (a folder, a FIFO), not the folder, refused it.
    if (systemError == EISDIR || systemError == ENXIO) {
        return platform::FileErrorReason(output, systemError);
    }
    std::filesystem::path file;
    std::error_code ec;
    if (!platform::ResolveReplacedFile(output, file)) {
        if (std::filesystem::is_symlink(output, ec)) {
            return Cause(PacketListError::CannotCreate, systemError);
        }
        file = output;
    }
    const std::filesystem::path folder =
        file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    return "no new file can be made in the folder \"" + folder.string() +
           "\": " + Cause(PacketListError::CannotCreate, systemError);
}

// The input that is the output file itself (by device and inode, whatever
// the names), or null. Saving over it would destroy what is being read, and
// of a damaged file the frames after its damage.
const std::string* InputThatIsOutput(const DumpOptions& options) {
    struct stat output {};
    if (::stat(options.saveFile.c_str(), &output) != 0) return nullptr;
    for (const std::string& path : options.files) {
        struct stat input {};
        if (::stat(path.c_str(), &input) == 0 && input.st_dev == output.st_dev &&
            input.st_ino == output.st_ino) {
            return &path;
        }
    }
    return nullptr;
}

}  // namespace

int RunSave(const DumpOptions& options) {
    if (const std::string* input = InputThatIsOutput(options)) {
        Note(options.saveFile, "is also the input " + *input +
                                   ": the output must be another file; nothing was written");
        return kExitUsage;
    }
    CaptureEngines engines(kToolName);
    PacketListHeader header;
    header.compressed = options.compress;
    header.computerNote = ComputerName();
    header.commentNote = options.note;
    header.timeReference = engines.TimeReference();
    // The reader takes the first packet's time as the origin of relative times.
    header.timeReference.SetBase(0);
    // The output takes the place of the old file only when it is whole.
    ReplacingFile file;
    if (!file.Open(options.saveFile)) {
        Note(options.saveFile, "cannot write: " + OpenFailure(options.saveFile, file.LastErrno()));
        return kExitFileProblem;
    }
    CPacketListFileWriter writer;
    SaveSink sink(writer, file.Stream(), std::move(header));
    if (!engines.Collect(sink)) return kExitFileProblem;
    ReplayRoad road = engines.Road();
    RecordCounter counter;
    int status = ReplayFiles(
        road, engines.LinkProtocols(), options.files, sink, counter,
        [&](uint64_t) { sink.NextFile(); }, /*noteShortFrames=*/true);
    sink.Begin(LocalDate(std::time(nullptr) * int64_t{1'000'000}));
    if (!writer.Finish() || !file.Commit()) {
        const PacketListError error = writer.LastError() == PacketListError::None
                                          ? PacketListError::WriteFailed
                                          : writer.LastError();
        const int systemError = file.LastErrno();
        writer.Abandon();
        file.Abandon();
        Note(options.saveFile, "cannot write: " + Cause(error, systemError));
        return kExitFileProblem;
    }
    if (counter.Records() > sink.Saved()) {
        Note(options.saveFile, std::to_string(counter.Records() - sink.Saved()) + " of " +
                                   std::to_string(counter.Records()) +
                                   " frames were not delivered and are not saved");
    }
    return status;
}
