#include "stats/reports/sched_coll_object.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "decode/packet.h"
#include "decode/packet_decode_info.h"
#include "foundation/values/file_byte_stream.h"
#include "packetlist/packet_list_file_writer.h"

namespace {

constexpr size_t kComputerNameChars = 15;
// To the second: a run started in the same minute as another gets a name of
// its own instead of taking the other's file.
constexpr const char* kFileStartFormat = "%Y-%m-%d %Hh%Mm%Ss";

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
    bool ok = writer_->Finish();
    ok = file_->Close() && ok;
    if (!ok) closeErrno_ = file_->LastErrno();
    std::error_code ec;
    if (ok && !std::filesystem::exists(filePath_, ec)) {
        // Its folder was removed meanwhile: the records went with it.
        closeErrno_ = ENOENT;
        ok = false;
    }
    writer_.reset();
    file_.reset();
    return ok;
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
