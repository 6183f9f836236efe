#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "foundation/values/time_reference.h"
#include "platform/descriptor.h"
#include "stats/reports/sched_coll_info.h"
#include "stats/reports/schedule_object.h"

class CPacket;
class CPacketListFileWriter;
class FileByteStream;

// One run of a scheduled (or hand-started) collection: it owns one open
// packet-list file, never compressed, whose notes are the computer name, the
// start date and an empty comment; records are appended as they are captured
// and the end mark is written when the run closes its file.
//
// Threads: the file is opened and closed on the UI thread with the hub lock
// held, written on capture threads and put through on the run's ticks (both
// with the hub lock held); the document's lock keeps a closed file from being
// written.
class omSchedCollObject : public omScheduleObject {
  public:
    // `settings`: the run's own copy (the run keeps the reference).
    omSchedCollObject(omSchedCollInfo* settings, omScheduleOwner* owner);
    // Cancels the run when it is still subscribed, then closes its file.
    ~omSchedCollObject() override;

    // Creates a new file named after the settings and the start to the second
    // (with " (2)", " (3)"... when that name is taken: an existing file is
    // never opened) and writes the header; false when a file is open already,
    // the folder or the file cannot be made, or the header cannot be written.
    bool OpenFile(const std::string& extension, const CTimeReference& timeReference);
    // Appends the packet's record when a file is open; false when it was not
    // written (no file, no adapter description, or a failed writer, which
    // refuses every further record).
    bool WritePacket(const CPacket* packet);
    // Puts the records written so far into the file, so that a run killed
    // outright leaves them readable; false when no file is open or the write
    // failed.
    bool WriteThrough();
    // Every tick of a running run (tick thread, hub lock held, so no record
    // is being written) puts its records into the file first.
    bool OnTick() override;
    // Writes the end mark and closes the file; false when no file was open
    // or the close failed. A file whose name went from the folder it was
    // made in (held since) is written again whole from the open file, its
    // bytes on disk before it is given a name in that folder (with a number
    // added when its name is taken meanwhile); a folder removed while the
    // run collected is made again first. False when that fails.
    bool CloseFile();
    // Whether the file's writer failed and refuses every further record.
    bool WriteFailed() const;
    // The system's error of the file's last failed write or close; 0 when
    // none failed or the failure had no system error.
    int FailureErrno() const;
    // Notes that the run's failure was told; whether it had been before.
    bool MarkFailureTold() { return failureTold_.exchange(true); }
    // Closes the file as CloseFile does and deletes it from its folder while
    // it has its name there (a failed delete is ignored).
    void AbortFile();

    bool IsFileOpen() const { return writer_ != nullptr; }
    const std::string& FilePath() const { return filePath_; }
    uint64_t RecordCount() const { return records_.load(std::memory_order_relaxed); }

    // The computer name as the file's first note: the host name up to its
    // first dot, at most 15 characters.
    static std::string ComputerName();

  private:
    // CloseFile's placing of a file whose name went: 0, or the system's error.
    int PlaceAgain();

    std::unique_ptr<FileByteStream> file_;
    std::unique_ptr<CPacketListFileWriter> writer_;
    // The folder the file was made in, held while the run lasts, and the
    // file's name in it.
    platform::Descriptor folder_;
    std::string fileName_;
    std::string filePath_;
    std::atomic<uint64_t> records_{0};
    int closeErrno_ = 0;
    std::atomic<bool> failureTold_{false};
};
