#include "stats/reports/sched_coll_object.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include "decode/packet.h"
#include "decode/packet_decode_info.h"
#include "foundation/values/file_byte_stream.h"
#include "packetlist/packet_list_file_writer.h"
#include "platform/folder_creation.h"
#include "platform/temporary_file.h"

namespace {

constexpr size_t kComputerNameChars = 15;
// To the second: a run started in the same minute as another gets a name of
// its own instead of taking the other's file.
constexpr const char* kFileStartFormat = "%Y-%m-%d %Hh%Mm%Ss";
// A list placed again is copied in pieces of this size.
constexpr size_t kCopyChunkBytes = 1 << 16;

}  // namespace

omSchedCollObject::omSchedCollObject(omSchedCollInfo* settings, omScheduleOwner* owner)
    : omScheduleObject(settings ? settings : new omSchedCollInfo(), owner) {}

omSchedCollObject::~omSchedCollObject() {
    SetOwner(nullptr);
    Cancel();
    CloseFile();
}

std::string omSchedCollObject::ComputerName() {
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0) return {};
    std::string name(host);
    if (const size_t dot = name.find('.'); dot != std::string::npos) name.resize(dot);
    if (name.size() > kComputerNameChars) name.resize(kComputerNameChars);
    return name;
}

bool omSchedCollObject::OpenFile(const std::string& extension,
                                 const CTimeReference& timeReference) {
    if (writer_) return false;
    const std::string_view extensions[] = {extension};
    std::vector<std::unique_ptr<FileByteStream>> files;
    std::string base;
    if (!CreateOutputFiles(kFileStartFormat, extensions, files, base)) return false;
    std::unique_ptr<FileByteStream> file = std::move(files.front());
    std::string path = base + extension;
    PacketListHeader header;
    header.compressed = false;
    header.computerNote = ComputerName();
    header.dateNote = schedule_time::FormatLocal(StartTime(), "%Y-%m-%d");
    header.timeReference = timeReference;
    auto writer = std::make_unique<CPacketListFileWriter>();
    if (!writer->Begin(*file, header)) {
        SetOutputErrno(file->LastErrno());
        file->Close();
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        return false;
    }
    file_ = std::move(file);
    writer_ = std::move(writer);
    filePath_ = std::move(path);
    records_.store(0, std::memory_order_relaxed);
    return true;
}

bool omSchedCollObject::WritePacket(const CPacket* packet) {
    if (!writer_ || !packet) return false;
    const CPacketDecodeInfo* info = packet->decodeInfo;
    const CDeviceInfo* device = info ? info->GetDeviceInfo() : nullptr;
    if (!device ||
        !writer_->WriteRecord(device, info->Flags(), {packet->Record(), packet->RecordLength()})) {
        return false;
    }
    records_.fetch_add(1, std::memory_order_relaxed);
    return true;
}

bool omSchedCollObject::WriteThrough() { return writer_ && writer_->Flush() && file_->Flush(); }

bool omSchedCollObject::OnTick() {
    if (GetState() == kRunning) WriteThrough();
    return omScheduleObject::OnTick();
}

bool omSchedCollObject::CloseFile() {
    if (!writer_) return false;
    bool ok = writer_->Finish() && file_->Flush();
    int error = ok ? 0 : file_->LastErrno();
    std::error_code ec;
    if (ok && !std::filesystem::exists(std::filesystem::symlink_status(filePath_, ec))) {
        error = PlaceAgain();
        ok = error == 0;
    }
    if (!file_->Close() && ok) {
        error = file_->LastErrno();
        ok = false;
    }
    closeErrno_ = ok ? 0 : error;
    writer_.reset();
    file_.reset();
    return ok;
}

int omSchedCollObject::PlaceAgain() {
    const std::filesystem::path path(filePath_);
    if (!platform::MakeFolders(path.parent_path())) return errno;
    platform::TemporaryFile copy;
    if (!copy.Create(path)) return errno;
    if (!file_->Seek(0)) return file_->LastErrno();
    std::vector<uint8_t> chunk(kCopyChunkBytes);
    for (;;) {
        size_t count = 0;
        if (!file_->Read(chunk, count)) return file_->LastErrno();
        if (count == 0) break;
        for (size_t done = 0; done < count;) {
            const ssize_t n = ::write(copy.Fd(), chunk.data() + done, count - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return n < 0 ? errno : EIO;
            done += static_cast<size_t>(n);
        }
    }
    if (!copy.TakeOverAttributes()) return errno;
    // A name taken meanwhile is never replaced: the list gets a number.
    const std::string stem = path.stem().string();
    for (int n = 1; n <= kMaxNameNumber; ++n) {
        const std::filesystem::path name =
            path.parent_path() / (NumberedName(stem, n) + path.extension().string());
        if (copy.LinkAsNew(name)) {
            filePath_ = name.string();
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

bool omSchedCollObject::WriteFailed() const {
    return writer_ && writer_->LastError() != PacketListError::None;
}

int omSchedCollObject::FailureErrno() const { return file_ ? file_->LastErrno() : closeErrno_; }

void omSchedCollObject::AbortFile() {
    if (!writer_) return;
    CloseFile();
    std::error_code ignored;
    std::filesystem::remove(filePath_, ignored);
}
