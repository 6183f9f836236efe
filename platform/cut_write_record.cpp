/*
 * Builds and parses the text record of a write in place. The header names the folder and file with
 * their identities, plus the copies' names in hex; each later step is one line appended by
 * AppendStep at the file's end and put on disk with fdatasync. ReadCutWriteRecord reads the whole
 * descriptor and drops a trailing partial line. It then requires the heading and the four header
 * lines in order, and keeps the last step it recognises. IdentityOf and DigestOf supply the
 * identities and byte digests stored in the record.
 */
#include "platform/cut_write_record.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "platform/write_all.h"

namespace platform {

namespace {

constexpr std::string_view kRecordHeading = "vexa in-place write 1";
constexpr size_t kChunk = 65536;

// Space-separated so that ReadIdentity reads the four fields back with >>. Generation and birth
// default to "-", so a value the system did not give is still one word.
std::string IdentityText(const FileIdentity& identity) {
    return std::to_string(identity.device) + " " + std::to_string(identity.inode) + " " +
           identity.generation + " " + identity.birth;
}

bool ReadIdentity(std::istringstream& in, FileIdentity& identity) {
    return static_cast<bool>(in >> identity.device >> identity.inode >> identity.generation >>
                             identity.birth);
}

// Two lowercase digits per byte, so "a b" becomes "612062": a name holding spaces or newlines
// stays one word. The buffer of 3 leaves room for the terminator.
std::string Hex(std::string_view text) {
    std::string hex;
    char digits[3];
    for (const char c : text) {
        std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(c));
        hex += digits;
    }
    return hex;
}

// Reverses Hex, so "612062" gives "a b". An odd length, or a pair sscanf cannot read, gives none.
std::optional<std::string> FromHex(const std::string& hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    std::string text;
    for (size_t i = 0; i < hex.size(); i += 2) {
        unsigned value = 0;
        if (std::sscanf(hex.c_str() + i, "%2x", &value) != 1) return std::nullopt;
        text += static_cast<char>(value);
    }
    return text;
}

// Zero-padded to exactly 16 digits, the length ReadWritingStep checks before parsing.
std::string DigestText(uint64_t digest) {
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, digest);
    return text;
}

// Parses the fields in the order WritingStep writes them. A missing field, another first word, or
// a digest not 16 characters long refuses the line.
bool ReadWritingStep(const std::string& line, CutWriteRecord& record) {
    std::istringstream in(line);
    std::string word;
    std::string oldDigest;
    std::string newDigest;
    if (!(in >> word >> record.newLength >> record.oldBytes.device >> record.oldBytes.inode >>
          oldDigest >> record.newBytes.device >> record.newBytes.inode >> newDigest) ||
        word != kStepWriting || oldDigest.size() != 16 || newDigest.size() != 16) {
        return false;
    }
    record.oldBytes.digest = std::strtoull(oldDigest.c_str(), nullptr, 16);
    record.newBytes.digest = std::strtoull(newDigest.c_str(), nullptr, 16);
    return true;
}

}  // namespace

// Generation is set only when FS_IOC_GETVERSION succeeds, and birth only when statx reports
// STATX_BTIME; otherwise each keeps "-". Birth is seconds, a dot, then unpadded nanoseconds: 5 s
// and 7 ns give "5.7".
FileIdentity IdentityOf(int fd, const struct stat& info) {
    FileIdentity identity{info.st_dev, info.st_ino};
    int generation = 0;
    if (::ioctl(fd, FS_IOC_GETVERSION, &generation) == 0) {
        identity.generation = std::to_string(static_cast<unsigned>(generation));
    }
    struct statx extended {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &extended) == 0 &&
        (extended.stx_mask & STATX_BTIME) != 0) {
        identity.birth = std::to_string(extended.stx_btime.tv_sec) + "." +
                         std::to_string(extended.stx_btime.tv_nsec);
    }
    return identity;
}

// FNV-1a.
bool DigestOf(int fd, uint64_t& digest) {
    std::vector<char> buffer(kChunk);
    digest = 0xcbf29ce484222325ull;
    for (off_t offset = 0;;) {
        // pread from an explicit offset leaves the descriptor's position untouched. EINTR retries
        // the same offset, and the digest covers bytes up to the first empty read.
        const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), offset);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        for (ssize_t i = 0; i < got; ++i) {
            digest = (digest ^ static_cast<unsigned char>(buffer[static_cast<size_t>(i)])) *
                     0x100000001b3ull;
        }
        offset += got;
    }
}

// What a record holds before the copies are made: the file written and the
// names its copies are to have.
std::string CutWriteRecordHeader(const CutWriteRecord& record) {
    // Each header line is a keyword followed by its words, in the exact order ReadCutWriteRecord
    // extracts them with >>.
    return std::string(kRecordHeading) + "\nfolder " + Hex(record.folder) + " " +
           IdentityText(record.folderIdentity) + "\nfile " + Hex(record.name) + " " +
           IdentityText(record.file) + "\nold-length " + std::to_string(record.oldLength) +
           "\ncopies " + Hex(record.oldBytes.name) + " " + Hex(record.newBytes.name) + "\n";
}

// The step before the first byte is written, with what the copies are.
std::string WritingStep(const CutWriteRecord& record) {
    // Each copy adds its device, inode and 16-digit digest, the field order ReadWritingStep
    // expects.
    const auto copy = [](const RecordedCopy& made) {
        return " " + std::to_string(made.device) + " " + std::to_string(made.inode) + " " +
               DigestText(made.digest);
    };
    // No newline here; AppendStep adds it when the step is written.
    return std::string(kStepWriting) + " " + std::to_string(record.newLength) +
           copy(record.oldBytes) + copy(record.newBytes);
}

// The record read from `fd`; none when its header is not whole. Its step is
// the last whole line among the known steps (a line cut short by a crash
// counts not); none before the copies were made.
std::optional<CutWriteRecord> ReadCutWriteRecord(int fd) {
    // The whole file is read from offset 0; a read error other than EINTR gives none.
    std::string text;
    char buffer[4096];
    for (off_t offset = 0;;) {
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, offset);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        text.append(buffer, static_cast<size_t>(got));
        offset += got;
    }
    // Only whole lines count.
    text.resize(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
    // "a\nb" is cut to "a\n", so a step line cut before its newline is ignored. Text with no
    // newline at all becomes empty and fails the heading check.
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kRecordHeading) return std::nullopt;
    CutWriteRecord record;
    std::string word;
    std::string folder;
    std::string name;
    std::string oldName;
    std::string newName;
    // Any header word out of place, or any missing field, gives none.
    if (!(in >> word >> folder) || word != "folder" || !ReadIdentity(in, record.folderIdentity) ||
        !(in >> word >> name) || word != "file" || !ReadIdentity(in, record.file) ||
        !(in >> word >> record.oldLength) || word != "old-length" ||
        !(in >> word >> oldName >> newName) || word != "copies") {
        return std::nullopt;
    }
    const std::optional<std::string> folderText = FromHex(folder);
    const std::optional<std::string> nameText = FromHex(name);
    const std::optional<std::string> oldText = FromHex(oldName);
    const std::optional<std::string> newText = FromHex(newName);
    if (!folderText || !nameText || !oldText || !newText) return std::nullopt;
    record.folder = *folderText;
    record.name = *nameText;
    record.oldBytes.name = *oldText;
    record.newBytes.name = *newText;
    std::getline(in, line);  // the end of the copies' line
    while (std::getline(in, line)) {
        // rfind at 0 tests for a prefix. A writing line that fails to parse is skipped, so the
        // earlier step stays.
        if (line.rfind(kStepWriting, 0) == 0) {
            if (ReadWritingStep(line, record)) record.step = kStepWriting;
            continue;
        }
        // Other steps must match the whole line; unknown lines are ignored, and a later known line
        // overrides an earlier one.
        for (const std::string_view step : {kStepDone, kStepChanged, kStepSaved}) {
            if (line == step) record.step = step;
        }
    }
    // The step stays empty when no known step follows the header.
    return record;
}

// Appends `step` to the record and puts it on disk.
bool AppendStep(int record, std::string_view step) {
    // The line goes at the size fstat reports, not at the descriptor's position. True only once
    // fdatasync has succeeded too.
    struct stat info {};
    const std::string line = std::string(step) + "\n";
    return ::fstat(record, &info) == 0 &&
           WriteAllAt(record, line.data(), line.size(), info.st_size) && ::fdatasync(record) == 0;
}

}  // namespace platform
