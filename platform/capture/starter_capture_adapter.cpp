#include "platform/capture/starter_capture_adapter.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/clock.h"
#include "platform/packet_record_header.h"

namespace platform {

namespace {

using starter::MessageType;

// How often a reader waiting for frames looks whether the starter still runs.
constexpr int64_t kAliveCheckNanos = 250'000'000;
// Looks at an empty ring this often (some microseconds) before sleeping.
constexpr int kSpinRounds = 2000;
// A link answer later than this is of no use: the link is asked again soon.
constexpr auto kLinkAnswerWait = std::chrono::milliseconds(1000);

std::string FixedText(const char* field, size_t room) {
    return std::string(field, strnlen(field, room));
}

// Asks the starter `request` for device `number` and takes its `answer`;
// false with *error set when it did not answer or refused (with its reason).
bool AskForDevice(StarterConnection* connection, MessageType request, MessageType answer,
                  int number, StarterMessage* reply, std::string* error) {
    if (!connection || number < 0 ||
        !connection->Transact(request, static_cast<uint32_t>(number), 0, answer, reply)) {
        *error = "The capture starter did not answer.";
        return false;
    }
    if (reply->header.value == 0) return true;
    const std::string why = PayloadText(reply->payload);
    *error =
        why.empty() ? "There is no capture adapter number " + std::to_string(number) + "." : why;
    return false;
}

}  // namespace

std::unique_ptr<StarterCaptureAdapter> StarterCaptureAdapter::Open(
    std::shared_ptr<StarterConnection> connection, int number, std::string* error) {
    StarterMessage reply;
    if (!AskForDevice(connection.get(), MessageType::kOpen, MessageType::kOpened, number, &reply,
                      error)) {
        return nullptr;
    }
    starter::DeviceFacts wire{};
    if (reply.payload.size() != sizeof wire || reply.fds.size() != starter::kOpenedDescriptors) {
        *error = "The capture starter's answer does not describe an adapter.";
        return nullptr;
    }
    std::memcpy(&wire, reply.payload.data(), sizeof wire);
    std::unique_ptr<StarterRing> ring =
        StarterRing::Map(reply.TakeFd(0), reply.TakeFd(1), reply.TakeFd(2), wire.ringBytes, error);
    if (!ring) return nullptr;
    AdapterFacts facts;
    facts.name = FixedText(wire.name, sizeof wire.name);
    facts.number = wire.number;
    facts.medium = wire.medium;
    facts.largestFrame = wire.largestFrame;
    facts.description = FixedText(wire.description, sizeof wire.description);
    std::unique_ptr<StarterCaptureAdapter> adapter(
        new StarterCaptureAdapter(std::move(facts), static_cast<uint32_t>(number), wire,
                                  std::move(connection), std::move(ring)));
    if (!adapter->Usable()) {
        *error = "Cannot create the wake-up event of a served adapter.";
        return nullptr;
    }
    return adapter;
}

std::unique_ptr<StarterCaptureAdapter> StarterCaptureAdapter::Reopen(
    std::shared_ptr<StarterConnection> connection, int number, std::string* error) {
    StarterMessage reply;
    if (!AskForDevice(connection.get(), MessageType::kReopen, MessageType::kReopened, number,
                      &reply, error)) {
        return nullptr;
    }
    return Open(std::move(connection), number, error);
}

StarterCaptureAdapter::StarterCaptureAdapter(AdapterFacts facts, uint32_t device,
                                             const starter::DeviceFacts& wire,
                                             std::shared_ptr<StarterConnection> connection,
                                             std::unique_ptr<StarterRing> ring)
    : CaptureAdapter(std::move(facts)),
      connection_(std::move(connection)),
      ring_(std::move(ring)),
      device_(device) {
    if (wire.hasCurrentMac) {
        currentMac_.emplace();
        std::memcpy(currentMac_->data(), wire.currentMac, currentMac_->size());
    }
    if (wire.hasPermanentMac) {
        permanentMac_.emplace();
        std::memcpy(permanentMac_->data(), wire.permanentMac, permanentMac_->size());
    }
    if (wire.hasLinkSpeed) linkSpeed_ = wire.linkSpeed;
}

StarterCaptureAdapter::~StarterCaptureAdapter() {
    StopReaders();
    StarterMessage reply;
    // The starter stops the device's pump and forgets its ring; a starter
    // that is gone has nothing left to stop.
    [[maybe_unused]] bool closed =
        connection_->Transact(MessageType::kClose, device_, 0, MessageType::kClosed, &reply);
}

bool StarterCaptureAdapter::ApplyPacketFilter(uint32_t filter) {
    if (filter == kPacketFilterNone) {
        // A stop holds here at once: records that still come are dropped
        // (Delivering), so its answer is not waited for. A starter that does
        // not answer holds up nobody closing a list; the next request that
        // needs an answer lets it go. A stop that could not be sent leaves
        // the starter on the old filter, and is a failure.
        return connection_->Tell(MessageType::kSetFilter, device_, filter);
    }
    StarterMessage reply;
    return connection_->Transact(MessageType::kSetFilter, device_, filter, MessageType::kFilterSet,
                                 &reply) &&
           reply.header.value == 0;
}

std::optional<bool> StarterCaptureAdapter::MediaConnected() const {
    StarterMessage reply;
    // A starter that does not answer the question is not asked it.
    if (!connection_->Ask(MessageType::kQueryMedia, device_, 0, MessageType::kMedia, &reply,
                          kLinkAnswerWait)) {
        return std::nullopt;
    }
    switch (reply.header.value) {
        case kMediaStateConnected:
            return true;
        case kMediaStateDisconnected:
            return false;
        default:
            return std::nullopt;
    }
}

bool StarterCaptureAdapter::SpinForRecords() {
    StarterRing::Entry entry;
    for (int i = 0; i < kSpinRounds; ++i) {
        if (ring_->Peek(&entry) != StarterRing::Outcome::kEmpty) return true;
        __builtin_ia32_pause();
    }
    return false;
}

CaptureResult StarterCaptureAdapter::Ended(uint32_t status) {
    switch (static_cast<CaptureStatus>(status)) {
        case CaptureStatus::kEndOfData:
            return {CaptureStatus::kEndOfData, 0};
        case CaptureStatus::kRemoved:
            Fail("The network interface " + Facts().name + " was removed.");
            return {CaptureStatus::kRemoved, 0};
        case CaptureStatus::kCancelled:
            Fail(Facts().name + ": the capture starter stopped the adapter.");
            break;
        default:
            Fail(Facts().name + ": the adapter stopped working in the capture starter.");
            break;
    }
    return {CaptureStatus::kFailed, 0};
}

CaptureResult StarterCaptureAdapter::ReadRecord(std::span<uint8_t> buffer, int64_t deadline) {
    for (;;) {
        if (Cancelled()) return {CaptureStatus::kCancelled, 0};
        StarterRing::Entry entry;
        const StarterRing::Outcome got = ring_->Peek(&entry);
        if (got == StarterRing::Outcome::kBroken) {
            Fail(Facts().name + ": the capture starter's ring is damaged.");
            return {CaptureStatus::kFailed, 0};
        }
        if (got == StarterRing::Outcome::kDone) {
            if (entry.length == kPacketRecordHeaderBytes) {
                // No frame: the losses of a quiet adapter.
                AddLost(ReadRecordHeader(entry.record).lostCount);
                ring_->Release(entry);
                continue;
            }
            if (entry.length < kMinReadBytes) {
                AddLost(1);
                ring_->Release(entry);
                continue;
            }
            const PacketRecordHeader header = ReadRecordHeader(entry.record);
            AddLost(header.lostCount);
            // Records still in the ring when reception stopped are not delivered.
            if (!Delivering()) {
                ring_->Release(entry);
                continue;
            }
            const uint32_t bytes = WriteRecord(buffer, static_cast<int64_t>(header.timestamp),
                                               entry.record + kPacketRecordHeaderBytes,
                                               entry.length - kPacketRecordHeaderBytes);
            ring_->Release(entry);
            return {CaptureStatus::kOk, bytes};
        }
        uint32_t status;
        if (ring_->Ended(&status)) {
            // Records written before the end are taken first.
            if (ring_->Peek(&entry) == StarterRing::Outcome::kEmpty) return Ended(status);
            continue;
        }
        if (!connection_->Alive()) {
            Fail(Facts().name + ": " + connection_->EndText());
            return {CaptureStatus::kFailed, 0};
        }
        // Records usually follow within microseconds while traffic flows:
        // looking a little longer spares both sides a wake-up per record.
        if (SpinForRecords()) continue;
        if (!ring_->PrepareToSleep()) continue;
        const int64_t check = CounterNow() + kAliveCheckNanos;
        const bool timeLeft =
            Wait(ring_->DataFd(), deadline < 0 ? check : std::min(deadline, check));
        ring_->WokeUp();
        if (!timeLeft && deadline >= 0 && CounterNow() >= deadline) {
            return {CaptureStatus::kTimedOut, 0};
        }
    }
}

}  // namespace platform
