#include "foundation/values/file_byte_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <limits>

FileByteStream::~FileByteStream() { Close(); }

bool FileByteStream::Open(const std::filesystem::path& path, Mode mode) {
    if (file_ && !Close()) return false;
    const char* how = mode == Mode::Read        ? "rb"
                      : mode == Mode::Create    ? "w+b"
                      : mode == Mode::CreateNew ? "w+bx"
                                                : "r+b";
    file_ = std::fopen(path.c_str(), how);
    lastOp_ = LastOp::None;
    lastErrno_ = 0;
    return file_ ? true : Fail();
}

bool FileByteStream::OpenDuplicate(int fd) {
    if (file_ && !Close()) return false;
    lastOp_ = LastOp::None;
    lastErrno_ = 0;
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return Fail();
    file_ = ::fdopen(copy, "r+b");
    if (file_) return true;
    const bool failed = Fail();
    ::close(copy);
    return failed;
}

bool FileByteStream::Close() {
    if (!file_) return true;
    const int result = std::fclose(file_);
    file_ = nullptr;
    return result == 0 ? true : Fail();
}

bool FileByteStream::Flush() {
    if (!file_) return false;
    return std::fflush(file_) == 0 ? true : Fail();
}

bool FileByteStream::Sync() {
    if (!Flush()) return false;
    return ::fsync(fileno(file_)) == 0 ? true : Fail();
}

bool FileByteStream::Fail() {
    lastErrno_ = errno;
    return false;
}

bool FileByteStream::SwitchTo(LastOp op) {
    if (lastOp_ != LastOp::None && lastOp_ != op && fseeko(file_, 0, SEEK_CUR) != 0) {
        return Fail();
    }
    lastOp_ = op;
    return true;
}

bool FileByteStream::Read(std::span<uint8_t> out, size_t& count) {
    count = 0;
    if (!file_ || !SwitchTo(LastOp::Read)) return false;
    if (out.empty()) return true;
    count = std::fread(out.data(), 1, out.size(), file_);
    return std::ferror(file_) ? Fail() : true;
}

bool FileByteStream::Write(std::span<const uint8_t> bytes) {
    if (!file_ || !SwitchTo(LastOp::Write)) return false;
    if (bytes.empty()) return true;
    return std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size() ? true : Fail();
}

bool FileByteStream::Seek(uint64_t position) {
    if (!file_ || position > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) {
        return false;
    }
    if (fseeko(file_, static_cast<off_t>(position), SEEK_SET) != 0) return Fail();
    lastOp_ = LastOp::None;
    return true;
}

uint64_t FileByteStream::Position() const {
    if (!file_) return 0;
    const off_t position = ftello(file_);
    return position < 0 ? 0 : static_cast<uint64_t>(position);
}

uint64_t FileByteStream::Size() const {
    if (!file_) return 0;
    if (lastOp_ == LastOp::Write && std::fflush(file_) != 0) return 0;
    struct stat info;
    if (fstat(fileno(file_), &info) != 0) return 0;
    return static_cast<uint64_t>(info.st_size);
}
