#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/capture/starter_protocol.h"

namespace platform {

// The shared-memory ring of one device served by the capture starter, with
// its two wake-up events (see starter::RingHeader). The starter makes it and
// sends its three descriptors; the program maps what it received.
//
// Each side trusts nothing the other side wrote: positions and lengths are
// checked before use, and a ring that does not add up counts as broken.
class StarterRing {
  public:
    // A new ring of `capacity` data bytes (a power of two) in anonymous
    // shared memory; null with *error set when it cannot be made.
    static std::unique_ptr<StarterRing> Create(uint64_t capacity, std::string* error);
    // Takes the received descriptors (closed in every case) and maps
    // `mappedBytes` of the memory; null with *error set when they do not make
    // a ring.
    static std::unique_ptr<StarterRing> Map(int memoryFd, int dataFd, int spaceFd,
                                            uint64_t mappedBytes, std::string* error);
    ~StarterRing();
    StarterRing(const StarterRing&) = delete;
    StarterRing& operator=(const StarterRing&) = delete;

    int MemoryFd() const { return memoryFd_; }
    int DataFd() const { return dataFd_; }
    int SpaceFd() const { return spaceFd_; }
    uint64_t MappedBytes() const { return mappedBytes_; }

    enum class Outcome { kDone, kFull, kEmpty, kBroken };

    // Producer: room for one record of at most maxLength bytes, to be
    // written in place and published by Commit (no copy of its own). kFull
    // when the consumer has not made room yet; kBroken when the consumer's
    // position is impossible or the record can never fit. A reservation not
    // committed is simply dropped.
    Outcome Reserve(uint32_t maxLength, std::span<uint8_t>* room);
    // Producer: publishes the reserved record with its actual length and
    // wakes a sleeping reader.
    void Commit(uint32_t length);
    // Producer: sleeps until the consumer makes room for a record of this
    // length, the space event is written, or timeoutMs passes.
    void WaitForSpace(uint32_t recordLength, int timeoutMs);
    // Producer: no more records; `status` tells why (a CaptureStatus).
    void End(uint32_t status);
    // Wakes the producer from WaitForSpace (writes the space event).
    void WakeWriter();

    // Consumer: the oldest record, left in place until Release.
    struct Entry {
        const uint8_t* record = nullptr;
        uint32_t length = 0;
        uint64_t next = 0;  // the consumer position after it
    };
    Outcome Peek(Entry* entry);
    // Consumer: frees the entry's room and wakes a producer waiting for it.
    void Release(const Entry& entry);
    // Consumer: announces that it is about to sleep on DataFd(). False when
    // records arrived meanwhile (then it does not sleep).
    bool PrepareToSleep();
    // Consumer: after waking, takes back the announcement and drains the event.
    void WokeUp();
    // Consumer: true once the producer ended; *status is its CaptureStatus.
    bool Ended(uint32_t* status) const;

  private:
    StarterRing() = default;
    // Free bytes at which a waiting producer is woken.
    uint64_t WakeRoom(uint32_t recordLength) const;

    starter::RingHeader* header_ = nullptr;
    uint8_t* data_ = nullptr;
    uint64_t capacity_ = 0;
    uint64_t mappedBytes_ = 0;
    uint64_t head_ = 0;      // the producer's own position (the shared one is only published)
    uint64_t tail_ = 0;      // the consumer's own position
    uint64_t seenTail_ = 0;  // the consumer's position as the producer last read it
    uint64_t seenHead_ = 0;  // the producer's position as the consumer last read it
    uint64_t reserved_ = 0;  // where the reserved record's entry begins
    uint32_t reservedLength_ = 0;
    int memoryFd_ = -1;
    int dataFd_ = -1;
    int spaceFd_ = -1;
};

}  // namespace platform
