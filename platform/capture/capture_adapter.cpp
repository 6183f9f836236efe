/*
 * Implements the request side and the record format that every capture adapter shares. Control
 * decodes a request code and a byte buffer, and answers filter, MAC, adapter-record, idle, cancel
 * and lost-count requests in place. Read admits one reading thread at a time through ReadScope,
 * then hands the subclass's ReadRecord a deadline. ReadRecord sleeps in Wait, counts drops with
 * AddLost and formats frames with WriteRecord. Other threads only change atomics (`filter_`,
 * `cancelled_`, `lostPending_`) and write the eventfd, which makes Wait return so the reader looks
 * at the atomics again.
 */
#include "platform/capture/capture_adapter.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/clock.h"
#include "platform/packet_record_header.h"

namespace platform {

namespace {

constexpr int64_t kNanosPerMilli = 1'000'000;
// Reported once the reads are cancelled and no read is left inside the
// adapter: nothing can touch it any more, so a closing caller need not wait.
constexpr uint32_t kIdleForGood = 0xFFFFFFFE;
// Noting activity once every 1024 records keeps the idle time current for a busy reader without a
// store on each frame.
constexpr uint32_t kRecordsPerActivityNote = 1024;

// memcpy reads a value at any alignment, in host byte order.
uint32_t LoadU32(std::span<const uint8_t> buffer, size_t offset) {
    uint32_t v;
    std::memcpy(&v, buffer.data() + offset, sizeof v);
    return v;
}

void StoreU32(std::span<uint8_t> buffer, size_t offset, uint32_t v) {
    std::memcpy(buffer.data() + offset, &v, sizeof v);
}

// Copies text as a NUL-terminated string into a field of `room` bytes.
size_t StoreText(uint8_t* field, size_t room, const std::string& text) {
    // The text is cut to fit room - 1 bytes plus the NUL. The return value counts the NUL, so
    // "eth0" gives 5.
    const size_t n = std::min(text.size(), room - 1);
    std::memcpy(field, text.data(), n);
    field[n] = 0;
    return n + 1;
}

CaptureResult Done(uint32_t bytes) { return {CaptureStatus::kOk, bytes}; }
CaptureResult Invalid() { return {CaptureStatus::kInvalidRequest, 0}; }
CaptureResult Failed() { return {CaptureStatus::kFailed, 0}; }

}  // namespace

CaptureAdapter::CaptureAdapter(AdapterFacts facts)
    : facts_(std::move(facts)),
      wakeFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      lastActivity_(CounterNow()) {}

CaptureAdapter::~CaptureAdapter() {
    // Readers must be gone before the wake descriptor is closed, because Wait polls it.
    StopReaders();
    if (wakeFd_ >= 0) close(wakeFd_);
}

void CaptureAdapter::StopReaders() {
    CancelReads();
    // The loop sleeps in 1 ms steps until the last ReadScope has ended.
    while (readers_.load(std::memory_order_acquire) != 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

CaptureResult CaptureAdapter::Control(uint32_t code, std::span<uint8_t> buffer) {
    // Every request counts as activity for the idle-time answer.
    NoteActivity();
    switch (code) {
        case kIoctlSetOid:
            return SetOid(buffer);
        case kIoctlQueryOid:
            return QueryOid(buffer);
        case kIoctlCurrentMac:
            return AnswerMac(buffer, CurrentMac());
        case kIoctlPermanentMac:
            return AnswerMac(buffer, PermanentMac());
        case kIoctlAdapterRecord:
            return AnswerAdapterRecord(buffer);
        case kIoctlFramesPerRead:
            return AnswerSmall(buffer, 1);
        case kIoctlCancelReads:
            CancelReads();
            return Done(0);
        case kIoctlIdleTime:
            return AnswerSmall(buffer, IdleMilliseconds());
        case kIoctlTakeLost:
            // The size is checked before TakeLost, so a buffer too small for the answer does not
            // consume the pending count.
            if (buffer.size() < kSmallRequestBytes) return Invalid();
            return AnswerSmall(buffer, TakeLost());
        default:
            return Invalid();
    }
}

std::string CaptureAdapter::ErrorText() const {
    std::lock_guard guard(errorMutex_);
    return errorText_;
}

CaptureResult CaptureAdapter::SetOid(std::span<uint8_t> buffer) {
    if (buffer.size() < kOidRequestHeaderBytes) return Invalid();
    // The OID sits at offset 4 and the data length at offset 8, and the data follows the header.
    const uint32_t oid = LoadU32(buffer, 4);
    const uint32_t length = LoadU32(buffer, 8);
    // Subtracting on the buffer side cannot wrap, because the buffer holds at least the header.
    // Adding to the length could wrap.
    if (length > buffer.size() - kOidRequestHeaderBytes) return Invalid();
    if (oid != kOidGenCurrentPacketFilter || length < 4) return Invalid();
    const uint32_t filter = LoadU32(buffer, kOidRequestHeaderBytes);
    {
        // The new filter holds before the device hears of it: a device that
        // starts delivering at once (the capture starter's) must find its
        // first records wanted, not dropped as records from before the start.
        std::lock_guard guard(controlMutex_);
        // The swap and any rollback happen under controlMutex_, so a failed change cannot
        // overwrite a filter that another call set meanwhile.
        const uint32_t previous = filter_.exchange(filter, std::memory_order_acq_rel);
        if (!ApplyPacketFilter(filter)) {
            filter_.store(previous, std::memory_order_release);
            return Failed();
        }
    }
    // This wakes a reader that is waiting, so it looks at Delivering again under the new filter.
    Wake();
    return Done(kOidRequestHeaderBytes + 4);
}

CaptureResult CaptureAdapter::QueryOid(std::span<uint8_t> buffer) {
    if (buffer.size() < kOidRequestHeaderBytes) return Invalid();
    const uint32_t oid = LoadU32(buffer, 4);
    const uint32_t length = LoadU32(buffer, 8);
    if (length > buffer.size() - kOidRequestHeaderBytes) return Invalid();
    uint8_t* data = buffer.data() + kOidRequestHeaderBytes;
    switch (oid) {
        case kOidGenLinkSpeed: {
            const std::optional<uint32_t> speed = LinkSpeed();
            if (length < 4) return Invalid();
            if (!speed) return Failed();
            StoreU32(buffer, kOidRequestHeaderBytes, *speed);
            return Done(kOidRequestHeaderBytes + 4);
        }
        case kOidGenMediaConnectStatus: {
            const std::optional<bool> connected = MediaConnected();
            if (length < 4) return Invalid();
            if (!connected) return Failed();
            StoreU32(buffer, kOidRequestHeaderBytes,
                     *connected ? kMediaStateConnected : kMediaStateDisconnected);
            return Done(kOidRequestHeaderBytes + 4);
        }
        case kOidGenVendorDescription: {
            if (length == 0) return Invalid();
            if (facts_.description.empty()) return Failed();
            // The description is cut to the caller's length, and the result counts the NUL as well
            // as the header.
            const size_t n = StoreText(data, length, facts_.description);
            return Done(static_cast<uint32_t>(kOidRequestHeaderBytes + n));
        }
        default:
            return Invalid();
    }
}

CaptureResult CaptureAdapter::AnswerMac(std::span<uint8_t> buffer,
                                        const std::optional<MacAddress>& mac) {
    if (buffer.size() < kMacRequestBytes) return Invalid();
    if (!mac) return Failed();
    std::memcpy(buffer.data() + kMacRequestOffset, mac->data(), mac->size());
    return Done(kMacRequestBytes);
}

CaptureResult CaptureAdapter::AnswerAdapterRecord(std::span<uint8_t> buffer) const {
    if (buffer.size() < kAdapterRecordBytes) return Invalid();
    // The record is zeroed first, so fields left unset and the text tails read as zero.
    std::memset(buffer.data(), 0, kAdapterRecordBytes);
    StoreU32(buffer, kAdapterRecordMediumOffset, facts_.medium);
    StoreText(buffer.data() + kAdapterRecordNameOffset, kAdapterRecordNameBytes, facts_.name);
    StoreText(buffer.data() + kAdapterRecordNumberOffset, kAdapterRecordNumberBytes,
              std::to_string(facts_.number));
    StoreU32(buffer, kAdapterRecordLargestFrameOffset, facts_.largestFrame);
    return Done(kAdapterRecordBytes);
}

CaptureResult CaptureAdapter::AnswerSmall(std::span<uint8_t> buffer, uint32_t value) {
    if (buffer.size() < kSmallRequestBytes) return Invalid();
    // The first word is always 0 and the value goes in the second.
    StoreU32(buffer, 0, 0);
    StoreU32(buffer, 4, value);
    return Done(kSmallRequestBytes);
}

uint32_t CaptureAdapter::IdleMilliseconds() const {
    // Once reads are cancelled and no reader is inside, the fixed value tells the caller it need
    // not wait.
    if (Cancelled() && readers_.load(std::memory_order_acquire) == 0) return kIdleForGood;
    const int64_t idle =
        (CounterNow() - lastActivity_.load(std::memory_order_relaxed)) / kNanosPerMilli;
    // A negative difference becomes 0, and a very long idle time is capped to fit 32 bits.
    return static_cast<uint32_t>(std::clamp<int64_t>(idle, 0, kIdleForGood));
}

void CaptureAdapter::CancelReads() {
    // The release store comes before Wake, so a reader that wakes sees the cancel flag.
    cancelled_.store(true, std::memory_order_release);
    Wake();
}

void CaptureAdapter::Wake() {
    if (wakeFd_ < 0) return;
    const uint64_t one = 1;
    // A full counter already wakes the reader; nothing else can fail here.
    [[maybe_unused]] ssize_t n = write(wakeFd_, &one, sizeof one);
}

void CaptureAdapter::NoteActivity() {
    lastActivity_.store(CounterNow(), std::memory_order_relaxed);
}

CaptureResult CaptureAdapter::Read(std::span<uint8_t> buffer, int timeoutMs) {
    if (buffer.size() < kMinReadBytes) return {CaptureStatus::kInvalidRequest, 0};
    ReadScope scope(*this);
    if (!scope) return {CaptureStatus::kBusy, 0};
    // The order is: size check first, then the reader gate, then the deadline. A refused call
    // never changes `readers_`.
    return ReadRecord(buffer, DeadlineAfter(timeoutMs));
}

CaptureAdapter::ReadScope::ReadScope(CaptureAdapter& adapter) : adapter_(adapter) {
    // Only the thread that moves the count from 0 to 1 enters. For example, if A is reading and B
    // adds to make 2, B subtracts back to 1 and Read returns kBusy.
    entered_ = adapter_.readers_.fetch_add(1, std::memory_order_acq_rel) == 0;
    if (!entered_) adapter_.readers_.fetch_sub(1, std::memory_order_acq_rel);
}

CaptureAdapter::ReadScope::~ReadScope() {
    if (entered_) adapter_.readers_.fetch_sub(1, std::memory_order_acq_rel);
}

int64_t CaptureAdapter::DeadlineAfter(int timeoutMs) {
    if (timeoutMs < 0) return -1;
    // A timeout of 0 gives a deadline of now, so Wait returns false at once.
    return CounterNow() + int64_t{timeoutMs} * kNanosPerMilli;
}

bool CaptureAdapter::Wait(int fd, int64_t until) {
    // Waiting counts as activity, so an idle link with a live reader is not reported as idle.
    NoteActivity();
    pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {fd, POLLIN, 0}};
    // With no descriptor, only the wake event is polled.
    const nfds_t count = fd >= 0 ? 2 : 1;
    timespec limit{};
    timespec* timeout = nullptr;
    if (until >= 0) {
        const int64_t left = std::max<int64_t>(until - CounterNow(), 0);
        // A deadline that has already passed ends the read without calling ppoll.
        if (left == 0) return false;
        // The remaining counter time is split into seconds and nanoseconds, using
        // kCounterFrequency as ticks per second.
        limit.tv_sec = left / kCounterFrequency;
        limit.tv_nsec = left % kCounterFrequency;
        timeout = &limit;
    }
    const int ready = ppoll(fds, count, timeout, nullptr);
    // ppoll may return before the deadline the counter sees. In that case the caller is told to
    // look again rather than to time out.
    if (ready == 0) return until < 0 || CounterNow() < until;
    if (ready > 0 && (fds[0].revents & POLLIN)) {
        uint64_t drained;
        // Draining the counter lets the next Wait block until a new wake.
        [[maybe_unused]] ssize_t n = read(wakeFd_, &drained, sizeof drained);
    }
    // Woken, readable, or interrupted by a signal: the caller looks again.
    return true;
}

void CaptureAdapter::AddLost(uint64_t frames) {
    if (frames != 0) lostPending_.fetch_add(frames, std::memory_order_relaxed);
}

uint32_t CaptureAdapter::TakeLost() {
    uint64_t pending = lostPending_.load(std::memory_order_relaxed);
    uint32_t taken = 0;
    do {
        // At most UINT32_MAX is taken at a time, and the rest stays pending. For example,
        // 5,000,000,000 pending gives 4,294,967,295 now and leaves 705,032,705. A failed exchange
        // reloads `pending` and the loop recomputes.
        taken = static_cast<uint32_t>(std::min<uint64_t>(pending, UINT32_MAX));
    } while (taken != 0 && !lostPending_.compare_exchange_weak(pending, pending - taken,
                                                               std::memory_order_relaxed));
    return taken;
}

uint32_t CaptureAdapter::WriteRecord(std::span<uint8_t> buffer, int64_t ticks, const uint8_t* frame,
                                     uint32_t length) {
    // The frame is cut to the room after the header. For example, a 1514-byte frame with 1000
    // bytes free copies 1000.
    const uint32_t copied =
        static_cast<uint32_t>(std::min<size_t>(length, buffer.size() - kPacketRecordHeaderBytes));
    // A count too large for the header goes with the next records.
    const uint32_t lost = lostPending_.load(std::memory_order_relaxed) == 0 ? 0 : TakeLost();
    uint8_t* record = buffer.data();
    WriteRecordHeader(record, {static_cast<uint64_t>(ticks), lost, 0});
    std::memcpy(record + kPacketRecordHeaderBytes, frame, copied);
    if (++recordsSinceActivityNote_ >= kRecordsPerActivityNote) {
        recordsSinceActivityNote_ = 0;
        NoteActivity();
    }
    return kPacketRecordHeaderBytes + copied;
}

void CaptureAdapter::Fail(std::string text) {
    std::lock_guard guard(errorMutex_);
    // Only the first failure's text is kept. Later failures leave it unchanged.
    if (errorText_.empty()) errorText_ = std::move(text);
}

}  // namespace platform
