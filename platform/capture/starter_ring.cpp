#include "platform/capture/starter_ring.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace platform {

namespace {

using starter::kRingDataOffset;
using starter::kRingEntryHeaderBytes;
using starter::kRingWrapMarker;

constexpr unsigned kSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL;

template <typename T>
std::atomic_ref<T> Shared(T& word) {
    return std::atomic_ref<T>(word);
}

// Entry size in 64 bits, so that no record length can wrap it.
uint64_t EntryBytes(uint32_t recordLength) {
    return kRingEntryHeaderBytes + ((uint64_t{recordLength} + 7) & ~uint64_t{7});
}

void Signal(int fd) {
    const uint64_t one = 1;
    // A full counter wakes the sleeper just as well.
    [[maybe_unused]] ssize_t n = write(fd, &one, sizeof one);
}

void Drain(int fd) {
    uint64_t count;
    [[maybe_unused]] ssize_t n = read(fd, &count, sizeof count);
}

void CloseFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

}  // namespace

std::unique_ptr<StarterRing> StarterRing::Create(uint64_t capacity, std::string* error) {
    if (capacity < 4096 || (capacity & (capacity - 1)) != 0 || capacity > (uint64_t{1} << 30)) {
        *error = "a capture ring needs a power-of-two size between 4 KB and 1 GB";
        return nullptr;
    }
    std::unique_ptr<StarterRing> ring(new StarterRing());
    ring->memoryFd_ = memfd_create("vexa-capture-ring", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    ring->dataFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    ring->spaceFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    ring->mappedBytes_ = kRingDataOffset + capacity;
    if (ring->memoryFd_ < 0 || ring->dataFd_ < 0 || ring->spaceFd_ < 0 ||
        ftruncate(ring->memoryFd_, static_cast<off_t>(ring->mappedBytes_)) != 0 ||
        // The program must not be able to shrink the memory under the
        // starter's feet (a write past the end would kill the starter).
        fcntl(ring->memoryFd_, F_ADD_SEALS, kSeals) != 0) {
        *error = std::string("cannot make a capture ring: ") + std::strerror(errno);
        return nullptr;
    }
    void* base =
        mmap(nullptr, ring->mappedBytes_, PROT_READ | PROT_WRITE, MAP_SHARED, ring->memoryFd_, 0);
    if (base == MAP_FAILED) {
        *error = std::string("cannot map a capture ring: ") + std::strerror(errno);
        return nullptr;
    }
    ring->header_ = static_cast<starter::RingHeader*>(base);
    ring->data_ = static_cast<uint8_t*>(base) + kRingDataOffset;
    ring->capacity_ = capacity;
    ring->header_->capacity = capacity;
    return ring;
}

std::unique_ptr<StarterRing> StarterRing::Map(int memoryFd, int dataFd, int spaceFd,
                                              uint64_t mappedBytes, std::string* error) {
    std::unique_ptr<StarterRing> ring(new StarterRing());
    ring->memoryFd_ = memoryFd;
    ring->dataFd_ = dataFd;
    ring->spaceFd_ = spaceFd;
    struct stat st {};
    // A descriptor whose seals cannot be read (no sealable memory) may be
    // shrunk under this process's feet just as well as an unsealed one.
    const int seals = memoryFd < 0 ? -1 : fcntl(memoryFd, F_GET_SEALS);
    if (memoryFd < 0 || dataFd < 0 || spaceFd < 0 || fstat(memoryFd, &st) != 0 ||
        static_cast<uint64_t>(st.st_size) != mappedBytes || mappedBytes <= kRingDataOffset ||
        seals < 0 || (seals & F_SEAL_SHRINK) == 0) {
        *error = "the capture starter sent no usable ring";
        return nullptr;
    }
    void* base = mmap(nullptr, mappedBytes, PROT_READ | PROT_WRITE, MAP_SHARED, memoryFd, 0);
    if (base == MAP_FAILED) {
        *error = std::string("cannot map the capture ring: ") + std::strerror(errno);
        return nullptr;
    }
    ring->header_ = static_cast<starter::RingHeader*>(base);
    ring->mappedBytes_ = mappedBytes;
    ring->data_ = static_cast<uint8_t*>(base) + kRingDataOffset;
    const uint64_t capacity = Shared(ring->header_->capacity).load(std::memory_order_acquire);
    if (capacity != mappedBytes - kRingDataOffset || (capacity & (capacity - 1)) != 0) {
        *error = "the capture starter sent a ring of the wrong size";
        return nullptr;
    }
    ring->capacity_ = capacity;
    ring->tail_ = Shared(ring->header_->tail).load(std::memory_order_acquire);
    ring->seenHead_ = ring->tail_;
    return ring;
}

StarterRing::~StarterRing() {
    if (header_) munmap(header_, mappedBytes_);
    CloseFd(memoryFd_);
    CloseFd(dataFd_);
    CloseFd(spaceFd_);
}

StarterRing::Outcome StarterRing::Reserve(uint32_t maxLength, std::span<uint8_t>* room) {
    if (maxLength >= kRingWrapMarker) return Outcome::kBroken;
    const uint64_t entry = EntryBytes(maxLength);
    if (entry > capacity_ / 2) return Outcome::kBroken;
    uint64_t offset = head_ & (capacity_ - 1);
    const uint64_t toEnd = capacity_ - offset;
    const uint64_t needed = entry <= toEnd ? entry : toEnd + entry;
    // The consumer's position is read again only when the one seen last
    // leaves too little room: its cache line then moves between the two
    // sides once per batch, not once per record.
    if (capacity_ - (head_ - seenTail_) < needed) {
        const uint64_t tail = Shared(header_->tail).load(std::memory_order_acquire);
        if (tail > head_ || head_ - tail > capacity_ || (tail & 7) != 0 || tail < seenTail_) {
            return Outcome::kBroken;
        }
        seenTail_ = tail;
        if (capacity_ - (head_ - tail) < needed) return Outcome::kFull;
    }
    reserved_ = head_;
    if (entry > toEnd) {
        // Beyond the published head: the consumer sees the marker only
        // together with the record after it.
        std::memcpy(data_ + offset, &kRingWrapMarker, sizeof kRingWrapMarker);
        reserved_ += toEnd;
        offset = 0;
    }
    reservedLength_ = maxLength;
    *room = {data_ + offset + kRingEntryHeaderBytes, maxLength};
    return Outcome::kDone;
}

void StarterRing::Commit(uint32_t length) {
    length = std::min(length, reservedLength_);
    const uint64_t offset = reserved_ & (capacity_ - 1);
    const uint32_t unused = 0;
    std::memcpy(data_ + offset, &length, sizeof length);
    std::memcpy(data_ + offset + 4, &unused, sizeof unused);
    head_ = reserved_ + EntryBytes(length);
    Shared(header_->head).store(head_, std::memory_order_seq_cst);
    if (Shared(header_->readerWaiting).load(std::memory_order_seq_cst) != 0 &&
        Shared(header_->readerWaiting).exchange(0) != 0) {
        Signal(dataFd_);
    }
}

void StarterRing::WaitForSpace(uint32_t recordLength, int timeoutMs) {
    // The consumer wakes the producer once this much room is free.
    const uint32_t wanted =
        static_cast<uint32_t>(std::min<uint64_t>(WakeRoom(recordLength), UINT32_MAX));
    Shared(header_->writerWaiting).store(wanted, std::memory_order_seq_cst);
    const uint64_t tail = Shared(header_->tail).load(std::memory_order_seq_cst);
    // The producer sleeps until a good share of the ring is free again, so
    // that a consumer slower than the capture wakes it once per batch, not
    // once per record.
    const bool room = tail <= head_ && head_ - tail <= capacity_ &&
                      capacity_ - (head_ - tail) >= WakeRoom(recordLength);
    if (!room) {
        pollfd fd{spaceFd_, POLLIN, 0};
        poll(&fd, 1, timeoutMs);
    }
    Shared(header_->writerWaiting).store(0, std::memory_order_seq_cst);
    Drain(spaceFd_);
}

void StarterRing::End(uint32_t status) {
    Shared(header_->endStatus).store(status, std::memory_order_relaxed);
    Shared(header_->ended).store(1, std::memory_order_seq_cst);
    Signal(dataFd_);
}

void StarterRing::WakeWriter() { Signal(spaceFd_); }

StarterRing::Outcome StarterRing::Peek(Entry* entry) {
    for (;;) {
        // As the producer does with the tail: the head is read again only
        // once everything seen is taken.
        if (seenHead_ == tail_) {
            seenHead_ = Shared(header_->head).load(std::memory_order_acquire);
            if (seenHead_ == tail_) return Outcome::kEmpty;
        }
        const uint64_t head = seenHead_;
        if (head < tail_ || head - tail_ > capacity_ || (tail_ & 7) != 0) return Outcome::kBroken;
        const uint64_t offset = tail_ & (capacity_ - 1);
        const uint64_t toEnd = capacity_ - offset;
        uint32_t length;
        std::memcpy(&length, data_ + offset, sizeof length);
        if (length == kRingWrapMarker) {
            if (head - tail_ < toEnd) return Outcome::kBroken;
            tail_ += toEnd;
            continue;
        }
        const uint64_t bytes = EntryBytes(length);
        if (bytes > toEnd || bytes > head - tail_) return Outcome::kBroken;
        entry->record = data_ + offset + kRingEntryHeaderBytes;
        entry->length = length;
        entry->next = tail_ + bytes;
        return Outcome::kDone;
    }
}

void StarterRing::Release(const Entry& entry) {
    tail_ = entry.next;
    Shared(header_->tail).store(tail_, std::memory_order_seq_cst);
    const uint32_t waiting = Shared(header_->writerWaiting).load(std::memory_order_seq_cst);
    if (waiting == 0) return;
    const uint64_t head = Shared(header_->head).load(std::memory_order_acquire);
    // A position that does not add up wakes the producer too: it finds out.
    const bool enough = head < tail_ || head - tail_ > capacity_ ||
                        capacity_ - (head - tail_) >= std::min<uint64_t>(waiting, capacity_ / 4);
    if (enough && Shared(header_->writerWaiting).exchange(0) != 0) Signal(spaceFd_);
}

uint64_t StarterRing::WakeRoom(uint32_t recordLength) const {
    return std::max<uint64_t>(2 * EntryBytes(recordLength), capacity_ / 4);
}

bool StarterRing::PrepareToSleep() {
    Shared(header_->readerWaiting).store(1, std::memory_order_seq_cst);
    if (Shared(header_->head).load(std::memory_order_seq_cst) != tail_ ||
        Shared(header_->ended).load(std::memory_order_seq_cst) != 0) {
        Shared(header_->readerWaiting).store(0, std::memory_order_relaxed);
        return false;
    }
    return true;
}

void StarterRing::WokeUp() {
    Shared(header_->readerWaiting).store(0, std::memory_order_relaxed);
    Drain(dataFd_);
}

bool StarterRing::Ended(uint32_t* status) const {
    if (Shared(header_->ended).load(std::memory_order_acquire) == 0) return false;
    *status = Shared(header_->endStatus).load(std::memory_order_relaxed);
    return true;
}

}  // namespace platform
