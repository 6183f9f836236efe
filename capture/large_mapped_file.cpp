#include "capture/large_mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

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

bool CLargeMappedFile::OpenMapping(int fd, uint32_t access, const std::string& name) {
    if (fd < 0 || fd_ >= 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_size < 0) return false;
    const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return false;
    fd_ = copy;
    access_ = access;
    fileSize_ = static_cast<uint64_t>(st.st_size);
    ShrinkWindowToFile();
    if (!name.empty()) path_ = name;
    opened_ = true;
    return true;
}

bool CLargeMappedFile::ShareMapping(const CLargeMappedFile& other) {
    if (fd_ >= 0 || other.fd_ < 0) return false;
    const int copy = fcntl(other.fd_, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return false;
    fd_ = copy;
    access_ = other.access_;
    fileSize_ = other.fileSize_;
    ShrinkWindowToFile();
    opened_ = true;
    return true;
}

bool CLargeMappedFile::Seek(int64_t offset, SeekFrom from, int* cause) {
    int64_t base = 0;
    switch (from) {
        case kFromBegin: base = 0; break;
        case kFromCurrent: base = static_cast<int64_t>(position_); break;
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
    if (viewBase_) munmap(viewBase_, viewLength_);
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
    int protection = PROT_READ;
    int flags = MAP_SHARED;
    if (access_ & kAccessWrite) protection |= PROT_WRITE;
    if (access_ & kAccessCopy) {
        protection |= PROT_WRITE;
        flags = MAP_PRIVATE;
    }
    void* view = mmap(nullptr, length, protection, flags, fd_, static_cast<off_t>(start));
    if (view == MAP_FAILED) return false;
    viewBase_ = static_cast<uint8_t*>(view);
    viewLength_ = length;
    viewStart_ = start;
    viewEnd_ = start + length;
    return true;
}

bool CLargeMappedFile::EnsureView(uint64_t begin, uint64_t end) {
    if (viewBase_ && begin >= viewStart_ && end <= viewEnd_) return true;
    const bool backward = viewBase_ && begin < viewStart_ && end - begin < windowSize_;
    if (backward) {
        return MapView(false, end) && begin >= viewStart_ && end <= viewEnd_;
    }
    return MapView(true, begin) && begin >= viewStart_;
}

size_t CLargeMappedFile::Read(void* buffer, size_t n) {
    if (position_ >= fileSize_) return 0;
    const uint64_t wanted = std::min<uint64_t>(n, fileSize_ - position_);
    auto* out = static_cast<uint8_t*>(buffer);
    uint64_t done = 0;
    while (done < wanted) {
        const uint64_t begin = position_;
        if (!EnsureView(begin, begin + (wanted - done))) {
            // A range longer than a view continues with forward views.
            if (!(viewBase_ && begin >= viewStart_ && begin < viewEnd_) && !MapView(true, begin)) {
                break;
            }
        }
        const uint64_t chunk = std::min(wanted - done, viewEnd_ - begin);
        if (chunk == 0) break;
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
    const uint64_t count = position_ >= fileSize_ ? 0 : std::min<uint64_t>(n, fileSize_ - position_);
    if (count == 0) return 0;
    if (!EnsureView(position_, position_ + count)) return 0;
    if (position_ < viewStart_ || position_ + count > viewEnd_) return 0;
    const uint8_t* first = viewBase_ + (position_ - viewStart_);
    if (start) *start = first;
    if (end) *end = first + count;
    if (command != kBufferWrite) position_ += count;
    return static_cast<size_t>(count);
}

void CLargeMappedFile::Flush() {
    if (viewBase_ && (access_ & kAccessWrite)) msync(viewBase_, viewLength_, MS_SYNC);
}

void CLargeMappedFile::UnmapView() {
    Unmap();
    position_ = 0;
}

void CLargeMappedFile::Close() {
    Unmap();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    fileSize_ = 0;
    access_ = 0;
    opened_ = false;
}
