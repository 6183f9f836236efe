/*
 * Writes one scheduled packet collection into a packet list file. OpenFile makes the file, named
 * by the run's start time to the second, and begins the list; WritePacket appends records and
 * counts them; OnTick pushes buffered data to disk while running. CloseFile finishes the list and
 * checks that its name in the held folder still refers to the open file, copying it under a
 * numbered name when it does not. writer_ and file_ are set together from OpenFile until
 * CloseFile; folder_ and fileName_ stay for AbortFile.
 */
#include "stats/reports/sched_coll_object.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "decode/packet.h"
#include "decode/packet_decode_info.h"
#include "foundation/values/file_byte_stream.h"
#include "packetlist/packet_list_file_writer.h"
#include "platform/file_bytes_copy.h"
#include "platform/folder_creation.h"
#include "platform/folder_entries.h"
#include "platform/path_walk.h"
#include "platform/temporary_file.h"

namespace {

constexpr size_t kComputerNameChars = 15;
// To the second: a run started in the same minute as another gets a name of
// its own instead of taking the other's file.
constexpr const char* kFileStartFormat = "%Y-%m-%d %Hh%Mm%Ss";

}  // namespace

// A null settings pointer gets a new settings value with the defaults.
omSchedCollObject::omSchedCollObject(omSchedCollInfo* settings, omScheduleOwner* owner)
    : omScheduleObject(settings ? settings : new omSchedCollInfo(), owner) {}

omSchedCollObject::~omSchedCollObject() {
    SetOwner(nullptr);
    Cancel();
    CloseFile();
}

// The zeroed buffer and the size one short keep a terminator even when the name is cut. Example:
// "lab-pc.example.org" gives "lab-pc"; a longer first label is cut to 15 characters; a failing
// call gives the empty name.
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
    // Only one file per object: a second open while one is open is refused.
    if (writer_) return false;
    const std::string_view extensions[] = {extension};
    std::vector<std::unique_ptr<FileByteStream>> files;
    platform::Descriptor folder;
    std::string base;
    if (!CreateOutputFiles(kFileStartFormat, extensions, files, folder, base)) return false;
    std::unique_ptr<FileByteStream> file = std::move(files.front());
    std::string path = base + extension;
    std::string name = BaseName() + extension;
    PacketListHeader header;
    header.compressed = false;
    header.computerNote = ComputerName();
    header.dateNote = schedule_time::FormatLocal(StartTime(), "%Y-%m-%d");
    header.timeReference = timeReference;
    auto writer = std::make_unique<CPacketListFileWriter>();
    // On failure the error is kept, the file is closed and its name removed relative to the
    // folder; no member has changed, so a later OpenFile can try again.
    if (!writer->Begin(*file, header)) {
        SetOutputErrno(file->LastErrno());
        file->Close();
        ::unlinkat(folder.Get(), name.c_str(), 0);
        return false;
    }
    folder_ = std::move(folder);
    fileName_ = std::move(name);
    file_ = std::move(file);
    writer_ = std::move(writer);
    filePath_ = std::move(path);
    // The count starts again with each file.
    records_.store(0, std::memory_order_relaxed);
    return true;
}

bool omSchedCollObject::WritePacket(const CPacket* packet) {
    if (!writer_ || !packet) return false;
    // A packet without decode info or device info is neither written nor counted.
    const CPacketDecodeInfo* info = packet->decodeInfo;
    const CDeviceInfo* device = info ? info->GetDeviceInfo() : nullptr;
    if (!device ||
        !writer_->WriteRecord(device, info->Flags(), {packet->Record(), packet->RecordLength()})) {
        return false;
    }
    records_.fetch_add(1, std::memory_order_relaxed);
    return true;
}

// The file is not flushed when the writer's flush fails.
bool omSchedCollObject::WriteThrough() { return writer_ && writer_->Flush() && file_->Flush(); }

bool omSchedCollObject::OnTick() {
    // The flush result is not used here; a failure shows later through WriteFailed and
    // FailureErrno.
    if (GetState() == kRunning) WriteThrough();
    return omScheduleObject::OnTick();
}

bool omSchedCollObject::CloseFile() {
    if (!writer_) return false;
    bool ok = writer_->Finish() && file_->Flush();
    int error = ok ? 0 : file_->LastErrno();
    // The name may have been removed or given to another file meanwhile; then the bytes are placed
    // again.
    if (ok && !platform::NamesFile(folder_.Get(), fileName_, file_->Fd())) {
        error = PlaceAgain();
        ok = error == 0;
    }
    // A close failure is only recorded when all else succeeded, so the first error is kept.
    if (!file_->Close() && ok) {
        error = file_->LastErrno();
        ok = false;
    }
    // Kept for FailureErrno once file_ is gone.
    closeErrno_ = ok ? 0 : error;
    // The open state ends even on failure; folder_ and fileName_ stay.
    writer_.reset();
    file_.reset();
    return ok;
}

// Gives 0 on success, otherwise an errno value.
int omSchedCollObject::PlaceAgain() {
    const std::filesystem::path path(filePath_);
    struct stat held {};
    // A link count of 0 means the held folder was removed; MakeFolders makes it again and replaces
    // folder_.
    if (::fstat(folder_.Get(), &held) != 0 || held.st_nlink == 0) {
        // The folder went: it is made again where the run's settings name it.
        if (!platform::MakeFolders(path.parent_path(), folder_)) return errno;
    }
    platform::TemporaryFile copy;
    if (!copy.CreateIn(folder_.Get(), fileName_)) return errno;
    // No name shows the list before all of its bytes are on disk; under a
    // new name it takes nothing of a file that took its old name meanwhile.
    if (!platform::CopyFileBytes(file_->Fd(), copy.Fd()) || !copy.TakeNewFileAttributes()) {
        return errno;
    }
    // A name taken meanwhile is never replaced: the list gets a number.
    const std::filesystem::path folderPath =
        copy.Target().has_parent_path() ? copy.Target().parent_path() : path.parent_path();
    const std::string stem = std::filesystem::path(fileName_).stem().string();
    const std::string extension = std::filesystem::path(fileName_).extension().string();
    // Numbers 1 to kMaxNameNumber are tried in turn; a taken name moves on, any other error stops,
    // and all taken gives EEXIST.
    for (int n = 1; n <= kMaxNameNumber; ++n) {
        const std::string name = NumberedName(stem, n) + extension;
        if (copy.LinkAsNewBeside(name)) {
            fileName_ = name;
            filePath_ = (folderPath / name).string();
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

// False once the file is closed.
bool omSchedCollObject::WriteFailed() const {
    return writer_ && writer_->LastError() != PacketListError::None;
}

// After CloseFile the error recorded at close is given.
int omSchedCollObject::FailureErrno() const { return file_ ? file_->LastErrno() : closeErrno_; }

void omSchedCollObject::AbortFile() {
    if (!writer_) return;
    // The duplicate outlives CloseFile's close, so the folder entry can still be compared with
    // this very file before it is removed.
    const platform::Descriptor file(::fcntl(file_->Fd(), F_DUPFD_CLOEXEC, 0));
    CloseFile();
    // Only the run's own file goes, from the folder it is in.
    if (file.Valid() && platform::NamesFile(folder_.Get(), fileName_, file.Get())) {
        ::unlinkat(folder_.Get(), fileName_.c_str(), 0);
    }
}
