#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "platform/capture/capture_contract.h"
#include "platform/capture/capture_device_handle.h"
#include "platform/capture/net_interface.h"

namespace platform {

// What an adapter tells about itself in its adapter record and vendor description.
struct AdapterFacts {
    std::string name;
    int number = 0;
    uint32_t medium = kMediumEthernet;
    uint32_t largestFrame = 0;
    std::string description;
};

// The driver side of the contract that every kind of adapter shares: the
// requests, the packet filter, cancel, idle time and the shape of a read
// record. Subclasses supply the frames and the hardware facts.
//
// The reading thread owns the lost counter and the frame source; requests
// from other threads only flip atomics and wake the reader through an event.
class CaptureAdapter : public CaptureDeviceHandle {
  public:
    ~CaptureAdapter() override;
    CaptureAdapter(const CaptureAdapter&) = delete;
    CaptureAdapter& operator=(const CaptureAdapter&) = delete;

    // Refuses a buffer smaller than kMinReadBytes and a second reading
    // thread, then reads one record (ReadRecord).
    CaptureResult Read(std::span<uint8_t> buffer, int timeoutMs) final;
    CaptureResult Control(uint32_t code, std::span<uint8_t> buffer) final;
    std::string ErrorText() const final;

    const AdapterFacts& Facts() const { return facts_; }

  protected:
    explicit CaptureAdapter(AdapterFacts facts);

    // Cancels the reads and waits until no thread reads any more. Subclasses
    // call it before they release what a reader uses.
    void StopReaders();

    // False when the adapter could not be made (no wake event).
    bool Usable() const { return wakeFd_ >= 0; }

    // Puts the packet filter into effect; false when it cannot be set.
    virtual bool ApplyPacketFilter(uint32_t filter) = 0;
    virtual std::optional<MacAddress> CurrentMac() const = 0;
    virtual std::optional<MacAddress> PermanentMac() const = 0;
    // Units of 100 bit/s; nullopt when the adapter reports none.
    virtual std::optional<uint32_t> LinkSpeed() const = 0;
    // Whether the link is up and carries frames; nullopt when that cannot be
    // told. Asked from any thread but the reader's, never per frame.
    virtual std::optional<bool> MediaConnected() const = 0;

    // One record into `buffer` (at least kMinReadBytes) on the only reading
    // thread; the read ends with kTimedOut when the counter reaches
    // `deadline` (-1: no limit).
    virtual CaptureResult ReadRecord(std::span<uint8_t> buffer, int64_t deadline) = 0;

    bool Delivering() const { return filter_.load(std::memory_order_acquire) != 0; }
    bool Cancelled() const { return cancelled_.load(std::memory_order_acquire); }

    // Sleeps until the wake event fires, fd (when >= 0) becomes readable, or
    // the counter reaches `until` (-1: no limit). False only when the time came.
    bool Wait(int fd, int64_t until);

    void AddLost(uint64_t frames);
    // The lost frames no record has carried yet (at most a header's count);
    // they are no longer pending. At the end of the frames no record carries
    // them: the end-of-data result does.
    uint32_t TakeLost();
    // Writes the record header (ticks, the lost count since the last record,
    // reserved 0) and the frame cut to the buffer; returns the record length.
    // The buffer holds at least kMinReadBytes and the frame kLinkHeaderBytes.
    uint32_t WriteRecord(std::span<uint8_t> buffer, int64_t ticks, const uint8_t* frame,
                         uint32_t length);
    // Remembers why the adapter stopped working.
    void Fail(std::string text);

  private:
    // Marks a read in progress for its lifetime; false when another thread
    // is already reading.
    class ReadScope {
      public:
        explicit ReadScope(CaptureAdapter& adapter);
        ~ReadScope();
        explicit operator bool() const { return entered_; }

      private:
        CaptureAdapter& adapter_;
        bool entered_;
    };

    // Counter time at which a read of timeoutMs ends (-1: never).
    static int64_t DeadlineAfter(int timeoutMs);
    CaptureResult SetOid(std::span<uint8_t> buffer);
    CaptureResult QueryOid(std::span<uint8_t> buffer);
    CaptureResult AnswerMac(std::span<uint8_t> buffer, const std::optional<MacAddress>& mac);
    CaptureResult AnswerAdapterRecord(std::span<uint8_t> buffer) const;
    CaptureResult AnswerSmall(std::span<uint8_t> buffer, uint32_t value);
    uint32_t IdleMilliseconds() const;
    void CancelReads();
    void Wake();
    void NoteActivity();

    const AdapterFacts facts_;
    int wakeFd_;
    std::atomic<uint32_t> filter_{kPacketFilterNone};
    std::atomic<bool> cancelled_{false};
    std::atomic<int> readers_{0};
    std::atomic<int64_t> lastActivity_;
    std::mutex controlMutex_;  // serialises packet filter changes
    mutable std::mutex errorMutex_;
    std::string errorText_;
    // Added to and carried by the reader; taken also by a lost-count request.
    std::atomic<uint64_t> lostPending_{0};
    // Reader-owned.
    uint32_t recordsSinceActivityNote_ = 0;
};

}  // namespace platform
