#include "capture/large_mapped_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/descriptor.h"

uint64_t CLargeMappedFile::Granularity() {
    static const uint64_t granularity = [] {
        const long page = sysconf(_SC_PAGESIZE);
        return page > 0 ? static_cast<uint64_t>(page) : uint64_t{4096};
    }();
    return granularity;
}

CLargeMappedFile::CLargeMappedFile(uint64_t windowSize)
    : windowSize_(std::max(windowSize, 2 * Granularity())),
      largestDirect_(windowSize_ - Granularity()) {}

CLargeMappedFile::~CLargeMappedFile() {
    if (opened_ || fd_ >= 0) Close();
}

void CLargeMappedFile::ShrinkWindowToFile() {
    if (fileSize_ < windowSize_) windowSize_ = fileSize_;
}

bool CLargeMappedFile::OpenMapping(int fd, uint32_t access) {
    // Views are copies: what is written to them would never reach the file.
    if (fd < 0 || fd_ >= 0 || (access & kAccessWrite) != 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_size < 0) return false;
    const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return false;
    file_ = std::make_shared<platform::Descriptor>(copy);
    fd_ = copy;
    fileSize_ = static_cast<uint64_t>(st.st_size);
    ShrinkWindowToFile();
    opened_ = true;
    return true;
}

bool CLargeMappedFile::ShareMapping(const CLargeMappedFile& other) {
    if (fd_ >= 0 || other.fd_ < 0) return false;
    file_ = other.file_;
    fd_ = other.fd_;
    shrunk_ = other.shrunk_;
    fileSize_ = other.fileSize_;
    ShrinkWindowToFile();
    opened_ = true;
    return true;
}

bool CLargeMappedFile::ReadOnFromCopy(int copy, const struct stat& file) {
    struct stat read {};
    if (fd_ < 0 || fstat(fd_, &read) != 0 || read.st_dev != file.st_dev ||
        read.st_ino != file.st_ino) {
        return false;
    }
    // The descriptor every sharer reads through comes to stand for the copy,
    // in one step: a read on another thread reads the one or the other, and
    // both hold the same bytes now.
    return dup3(copy, fd_, O_CLOEXEC) == fd_;
}

bool CLargeMappedFile::Seek(int64_t offset, SeekFrom from, int* cause) {
    int64_t base = 0;
    switch (from) {
        case kFromBegin:
            base = 0;
            break;
        case kFromCurrent:
            base = static_cast<int64_t>(position_);
            break;
        case kFromEnd:
            if (offset > 0) {
                if (cause) *cause = kBadSeekCause;
                return false;
            }
            base = static_cast<int64_t>(fileSize_);
            break;
    }
    if ((offset < 0 && base < -offset) || (offset > 0 && base > INT64_MAX - offset)) {
        if (cause) *cause = kBadSeekCause;
        return false;
    }
    position_ = static_cast<uint64_t>(base + offset);
    return true;
}

void CLargeMappedFile::Unmap() {
    viewBase_ = nullptr;
    viewLength_ = 0;
    viewStart_ = viewEnd_ = 0;
}

bool CLargeMappedFile::MapView(bool forward, uint64_t position) {
    Unmap();
    if (fd_ < 0 || windowSize_ == 0) return false;
    const uint64_t g = Granularity();
    uint64_t start;
    if (forward) {
        if (position + windowSize_ > fileSize_) {
            const uint64_t lowest = fileSize_ - windowSize_;
            start = (lowest + g - 1) / g * g;
            if (start > position) start -= g;
        } else {
            start = position / g * g;
        }
    } else if (position > windowSize_) {
        start = (position - windowSize_ + g - 1) / g * g;
    } else {
        start = 0;
    }
    const uint64_t length = std::min(windowSize_, fileSize_ - start);
    if (length == 0) return false;
    const uint64_t got = FillView(start, length);
    if (got == 0) return false;
    viewBase_ = viewMemory_.get();
    viewLength_ = got;
    viewStart_ = start;
    viewEnd_ = start + got;
    return true;
}

uint64_t CLargeMappedFile::FillView(uint64_t start, uint64_t length) {
    if (!viewMemory_) {
        viewMemory_.reset(new (std::nothrow) uint8_t[windowSize_]);
        if (!viewMemory_) return 0;
    }
    uint64_t got = 0;
    while (got < length) {
        const ssize_t n =
            pread(fd_, viewMemory_.get() + got, length - got, static_cast<off_t>(start + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return got;  // a read error: the view ends before it
        if (n == 0) {
            // The file ends before the length it had: cut short meanwhile.
            struct stat st;
            const bool known = fstat(fd_, &st) == 0 && st.st_size >= 0;
            fileSize_ =
                std::min(start + got, known ? static_cast<uint64_t>(st.st_size) : fileSize_);
            shrunk_ = true;
            ShrinkWindowToFile();
            return got;
        }
        got += static_cast<uint64_t>(n);
    }
    return got;
}

bool CLargeMappedFile::EnsureView(uint64_t begin, uint64_t end) {
    if (viewBase_ && begin >= viewStart_ && end <= viewEnd_) return true;
    const bool backward = viewBase_ && begin < viewStart_ && end - begin < windowSize_;
    if (backward) {
        return MapView(false, end) && begin >= viewStart_ && end <= viewEnd_;
    }
    return MapView(true, begin) && begin >= viewStart_ && begin < viewEnd_;
}

size_t CLargeMappedFile::Read(void* buffer, size_t n) {
    if (position_ >= fileSize_) return 0;
    const uint64_t wanted = std::min<uint64_t>(n, fileSize_ - position_);
    auto* out = static_cast<uint8_t*>(buffer);
    uint64_t done = 0;
    while (done < wanted) {
        const uint64_t begin = position_;
        const auto inView = [&] { return viewBase_ && begin >= viewStart_ && begin < viewEnd_; };
        // A range longer than a view continues with forward views. A file
        // found cut short may end before `begin`: then no view holds it.
        if (!EnsureView(begin, begin + (wanted - done)) && !inView() &&
            (!MapView(true, begin) || !inView())) {
            break;
        }
        const uint64_t chunk = std::min(wanted - done, viewEnd_ - begin);
        std::memcpy(out + done, viewBase_ + (begin - viewStart_), chunk);
        done += chunk;
        position_ += chunk;
    }
    return static_cast<size_t>(done);
}

size_t CLargeMappedFile::GetBufferPtr(int command, size_t n, const uint8_t** start,
                                      const uint8_t** end) {
    if (command == kBufferCheck) return 1;
    if (n > largestDirect_) return 0;
    const uint64_t count =
        position_ >= fileSize_ ? 0 : std::min<uint64_t>(n, fileSize_ - position_);
    if (count == 0) return 0;
    if (!EnsureView(position_, position_ + count)) return 0;
    if (position_ < viewStart_ || position_ + count > viewEnd_) return 0;
    const uint8_t* first = viewBase_ + (position_ - viewStart_);
    if (start) *start = first;
    if (end) *end = first + count;
    if (command != kBufferWrite) position_ += count;
    return static_cast<size_t>(count);
}

void CLargeMappedFile::UnmapView() {
    Unmap();
    viewMemory_.reset();
    position_ = 0;
}

void CLargeMappedFile::Close() {
    Unmap();
    viewMemory_.reset();
    file_.reset();
    fd_ = -1;
    fileSize_ = 0;
    shrunk_ = false;
    opened_ = false;
}
