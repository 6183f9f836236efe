#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The record a write in place keeps in its writer's own folder: which file
// it writes, which copies hold the old and the new bytes, and how far it
// got. Lines of text, each step a line appended and put on disk in turn;
// names are written in hex, so that any byte of a name stays one word.

// The steps after the header, which names the file and its copies-to-be.
inline constexpr std::string_view kStepWriting = "writing";  // the copies are made and on disk
inline constexpr std::string_view kStepDone = "done";        // every new byte is on disk
// Never put back: the file was changed since, or holds every new byte.
inline constexpr std::string_view kStepChanged = "changed";
inline constexpr std::string_view kStepSaved = "saved";

// What tells a file apart from another that later got its inode number: its
// generation where the file system tells it, and its birth time.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    std::string generation = "-";
    std::string birth = "-";

    bool operator==(const FileIdentity&) const = default;
};

FileIdentity IdentityOf(int fd, const struct stat& info);

// A copy beside the file: its name there, identity and the digest of its
// bytes (identity and digest known from the writing step on).
struct RecordedCopy {
    std::string name;
    dev_t device = 0;
    ino_t inode = 0;
    uint64_t digest = 0;
};

struct CutWriteRecord {
    std::string folder;  // the path of the file's folder when it was written
    FileIdentity folderIdentity;
    std::string name;  // of the file in that folder then
    FileIdentity file;
    off_t oldLength = 0;
    off_t newLength = 0;
    RecordedCopy oldBytes;
    RecordedCopy newBytes;
    std::string_view step;  // the last step on disk; empty before the copies
};

// A digest of the bytes of the open file `fd`; false when it cannot be read.
bool DigestOf(int fd, uint64_t& digest);

// The header of the record: the file and the names of its copies.
std::string CutWriteRecordHeader(const CutWriteRecord& record);
// The writing step, with what the copies are.
std::string WritingStep(const CutWriteRecord& record);
// Appends `step` to the open record and puts it on disk.
bool AppendStep(int record, std::string_view step);
// The record read from `fd`; none when its header is not whole. Only whole
// lines count (a line cut short by a crash counts not).
std::optional<CutWriteRecord> ReadCutWriteRecord(int fd);

}  // namespace platform
