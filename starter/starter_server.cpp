#include "starter/starter_server.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "platform/capture/capture_backend.h"
#include "platform/capture/capture_contract.h"
#include "platform/capture/starter_channel.h"
#include "platform/capture/starter_ring.h"
#include "platform/packet_record_header.h"
#include "platform/peer_credentials.h"
#include "starter/starter_command.h"
#include "starter/starter_security.h"

using namespace platform;
using starter::MessageType;

namespace {

// How often the starter looks whether its program still runs while it waits
// for the program's connection, and how long it waits at most: the program
// connects as soon as the socket is there.
constexpr int kParentCheckMs = 200;
constexpr int64_t kConnectWaitMs = 30'000;
constexpr int kSpaceWaitMs = 100;
// A pump looks this often whether the program closed its device.
constexpr int kPumpReadMs = 200;

// The requests this starter answers, announced to the program.
constexpr uint32_t kAnsweredRequests =
    starter::RequestBit(MessageType::kOpen) | starter::RequestBit(MessageType::kSetFilter) |
    starter::RequestBit(MessageType::kClose) | starter::RequestBit(MessageType::kQueryMedia) |
    starter::RequestBit(MessageType::kReopen);

uint32_t LoadU32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void StoreU32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, sizeof v); }

void CopyText(char* field, size_t room, const char* text, size_t length) {
    const size_t n = std::min(length, room - 1);
    std::memcpy(field, text, n);
    field[n] = 0;
}

// An object request (set or query) as the program's device layer sends it.
bool ObjectRequest(CaptureDeviceHandle& handle, uint32_t code, uint32_t oid, void* data,
                   uint32_t length) {
    std::vector<uint8_t> buffer(length + kOidRequestHeaderBytes + kOidRequestAllocSlack);
    StoreU32(&buffer[4], oid);
    StoreU32(&buffer[8], length);
    if (code == kIoctlSetOid) std::memcpy(&buffer[kOidRequestHeaderBytes], data, length);
    if (!handle.Control(code, {buffer.data(), length + kOidRequestHeaderBytes + kOidRequestSlack})
             .Ok()) {
        return false;
    }
    if (code == kIoctlQueryOid) std::memcpy(data, &buffer[kOidRequestHeaderBytes], length);
    return true;
}

// The facts of an adapter, asked through the driver requests.
bool DescribeDevice(CaptureDeviceHandle& handle, starter::DeviceFacts* facts) {
    *facts = {};
    uint8_t record[kAdapterRecordBytes] = {};
    if (!handle.Control(kIoctlAdapterRecord, record).Ok()) return false;
    const char* name = reinterpret_cast<const char*>(&record[kAdapterRecordNameOffset]);
    CopyText(facts->name, sizeof facts->name, name, strnlen(name, kAdapterRecordNameBytes));
    char number[kAdapterRecordNumberBytes + 1] = {};
    std::memcpy(number, &record[kAdapterRecordNumberOffset], kAdapterRecordNumberBytes);
    facts->number = static_cast<int32_t>(std::strtol(number, nullptr, 10));
    facts->medium = LoadU32(&record[kAdapterRecordMediumOffset]);
    facts->largestFrame = LoadU32(&record[kAdapterRecordLargestFrameOffset]);
    uint8_t mac[kMacRequestBytes] = {};
    if (handle.Control(kIoctlCurrentMac, mac).Ok()) {
        facts->hasCurrentMac = 1;
        std::memcpy(facts->currentMac, &mac[kMacRequestOffset], kMacBytes);
    }
    std::memset(mac, 0, sizeof mac);
    if (handle.Control(kIoctlPermanentMac, mac).Ok()) {
        facts->hasPermanentMac = 1;
        std::memcpy(facts->permanentMac, &mac[kMacRequestOffset], kMacBytes);
    }
    uint32_t speed = 0;
    if (ObjectRequest(handle, kIoctlQueryOid, kOidGenLinkSpeed, &speed, sizeof speed)) {
        facts->hasLinkSpeed = 1;
        facts->linkSpeed = speed;
    }
    char vendor[kVendorDescriptionBytes] = {};
    if (ObjectRequest(handle, kIoctlQueryOid, kOidGenVendorDescription, vendor, sizeof vendor)) {
        CopyText(facts->description, sizeof facts->description, vendor,
                 strnlen(vendor, sizeof vendor));
    }
    return true;
}

uint64_t RingCapacityFor(uint32_t largestFrame) {
    // At least a few hundred of the largest records, whatever the frame size.
    const uint64_t wanted =
        uint64_t{512} * starter::RingEntryBytes(largestFrame + kPacketRecordHeaderBytes);
    uint64_t capacity = starter::kDefaultRingCapacity;
    while (capacity < wanted && capacity < (uint64_t{1} << 30)) capacity <<= 1;
    return capacity;
}

// One adapter the starter captures: the capture, its facts, and once the
// program opened it, the ring and the pump that fills it.
class ServedDevice {
  public:
    ServedDevice(std::unique_ptr<CaptureDeviceHandle> handle, const starter::DeviceFacts& facts)
        : handle_(std::move(handle)), facts_(facts) {}
    ~ServedDevice() { Stop(); }

    const starter::DeviceFacts& Facts() const { return facts_; }
    bool Serving() const { return ring_ != nullptr; }
    StarterRing* Ring() { return ring_.get(); }

    bool Start(std::string* error) {
        ring_ = StarterRing::Create(RingCapacityFor(facts_.largestFrame), error);
        if (!ring_) return false;
        facts_.ringBytes = ring_->MappedBytes();
        stop_.store(false, std::memory_order_release);
        pump_ = std::thread([this] { Pump(); });
        return true;
    }

    bool SetFilter(uint32_t filter) {
        return handle_ && ObjectRequest(*handle_, kIoctlSetOid, kOidGenCurrentPacketFilter, &filter,
                                        sizeof filter);
    }

    // The link's media connect status, or kMediaUnknown.
    uint32_t MediaState() {
        uint32_t state = starter::kMediaUnknown;
        if (!handle_ || !ObjectRequest(*handle_, kIoctlQueryOid, kOidGenMediaConnectStatus, &state,
                                       sizeof state)) {
            return starter::kMediaUnknown;
        }
        return state;
    }

    // The program closed the device: the pump ends and the ring goes, but
    // the capture stays open, so that the device can be opened again.
    void Release() {
        EndPump();
        uint32_t none = kPacketFilterNone;
        if (handle_)
            ObjectRequest(*handle_, kIoctlSetOid, kOidGenCurrentPacketFilter, &none, sizeof none);
    }

    // The capture of the adapter opened again, for a device not served.
    void Renew(std::unique_ptr<CaptureDeviceHandle> handle, const starter::DeviceFacts& facts) {
        Stop();
        handle_ = std::move(handle);
        facts_ = facts;
    }

    // Ends the pump and releases the capture for good.
    void Stop() {
        if (handle_) {
            [[maybe_unused]] CaptureResult r = handle_->Control(kIoctlCancelReads, {});
        }
        EndPump();
        handle_.reset();
    }

  private:
    void EndPump() {
        stop_.store(true, std::memory_order_release);
        if (ring_) ring_->WakeWriter();
        if (pump_.joinable()) pump_.join();
        ring_.reset();
        facts_.ringBytes = 0;
    }

    void Pump() {
        const uint32_t recordBytes = facts_.largestFrame + kPacketRecordHeaderBytes;
        while (!stop_.load(std::memory_order_acquire)) {
            // The capture writes straight into the ring. The ring is not
            // dropped into: a full ring holds the capture back, and the frames
            // the kernel then drops come as lost counts.
            std::span<uint8_t> room;
            const StarterRing::Outcome reserved = ring_->Reserve(recordBytes, &room);
            if (reserved == StarterRing::Outcome::kBroken) {
                StarterError(std::string(facts_.name) + ": the program broke the ring");
                ring_->End(static_cast<uint32_t>(CaptureStatus::kFailed));
                return;
            }
            if (reserved == StarterRing::Outcome::kFull) {
                ring_->WaitForSpace(recordBytes, kSpaceWaitMs);
                continue;
            }
            const CaptureResult read = handle_->Read(room, kPumpReadMs);
            if (read.status == CaptureStatus::kTimedOut) {
                // A quiet adapter's losses travel in a record without a frame.
                if (const uint32_t lost = TakeLost(); lost != 0) {
                    WriteRecordHeader(room.data(), {0, lost, 0});
                    ring_->Commit(kPacketRecordHeaderBytes);
                }
                continue;
            }
            if (!read.Ok()) {
                ring_->End(static_cast<uint32_t>(read.status));
                return;
            }
            ring_->Commit(read.bytes);
        }
    }

    // The capture's losses that no record has carried yet.
    uint32_t TakeLost() {
        uint8_t request[kSmallRequestBytes] = {};
        if (!handle_->Control(kIoctlTakeLost, request).Ok()) return 0;
        uint32_t lost;
        std::memcpy(&lost, request + 4, sizeof lost);
        return lost;
    }

    std::unique_ptr<CaptureDeviceHandle> handle_;
    starter::DeviceFacts facts_;
    std::unique_ptr<StarterRing> ring_;
    std::thread pump_;
    std::atomic<bool> stop_{false};
};

// The socket in the caller's folder, unlinked as soon as it is not needed.
class ListeningSocket {
  public:
    ~ListeningSocket() { Remove(); }

    bool Make(int folderFd, const std::string& name, std::string* error) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = PathInFolder(folderFd, name);
        if (path.size() >= sizeof address.sun_path) {
            *error = "the socket path is too long";
            return false;
        }
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        fd_ = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            *error = "cannot make the socket " + name + ": " + std::strerror(errno);
            return false;
        }
        folderFd_ = folderFd;
        name_ = name;
        if (listen(fd_, 4) != 0) {
            *error = "cannot listen on the socket " + name + ": " + std::strerror(errno);
            return false;
        }
        return true;
    }

    // Waits for the connection of process `pid` run by `uid`; any other
    // connection is refused (closed at once). -1 when the process ended or
    // did not connect in time.
    int AcceptFrom(pid_t pid, uid_t uid) {
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kConnectWaitMs);
        for (;;) {
            if (getppid() != pid || std::chrono::steady_clock::now() > until) return -1;
            pollfd ready{fd_, POLLIN, 0};
            if (poll(&ready, 1, kParentCheckMs) <= 0) continue;
            const int connection = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) continue;
            ucred peer{};
            if (PeerCredentials(connection, &peer) && peer.pid == pid && peer.uid == uid) {
                return connection;
            }
            StarterError("refused a connection from process " + std::to_string(peer.pid) +
                         " (user " + std::to_string(peer.uid) + ")");
            close(connection);
        }
    }

    void Remove() {
        if (!name_.empty()) unlinkat(folderFd_, name_.c_str(), 0);
        name_.clear();
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

  private:
    int fd_ = -1;
    int folderFd_ = -1;
    std::string name_;
};

class CaptureServer {
  public:
    explicit CaptureServer(int connection) : connection_(connection) {}
    ~CaptureServer() {
        devices_.clear();
        close(connection_);
    }

    // Opens every adapter the back end finds; the reason when none opens.
    bool OpenCaptures(bool mayReplay, std::string* why) {
        const CaptureOptions options =
            mayReplay ? CaptureOptions::FromEnvironment() : CaptureOptions();
        backend_ = CaptureBackend::Create(options);
        adapterCount_ = backend_->AdapterCount();
        std::string problems = backend_->StatusText();
        for (int n = 0; n < adapterCount_; ++n) {
            std::string error;
            starter::DeviceFacts facts{};
            std::unique_ptr<CaptureDeviceHandle> handle = OpenDescribed(n, &facts, &error);
            if (!handle) {
                problems += (problems.empty() ? "" : "\n") + error;
                devices_.push_back(nullptr);
                unopened_.push_back(error);
                continue;
            }
            unopened_.emplace_back();
            devices_.push_back(std::make_unique<ServedDevice>(std::move(handle), facts));
        }
        for (const auto& device : devices_) {
            if (device) return true;
        }
        *why = problems.empty() ? "No adapter could be captured." : problems;
        return false;
    }

    bool SendStatus(bool succeeded, const std::string& why) {
        if (succeeded) {
            // The program sends only what is announced here.
            const starter::Announcement announced{starter::kProtocolVersion, kAnsweredRequests};
            return SendStarterMessage(
                connection_, MessageType::kSucceeded, 0, static_cast<uint32_t>(adapterCount_),
                {reinterpret_cast<const uint8_t*>(&announced), sizeof announced});
        }
        const std::string text = why.substr(0, starter::kMaxPayloadBytes - 1);
        return SendStarterMessage(connection_, MessageType::kFailed, 0, 0,
                                  {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    }

    // Answers requests until the program hangs up: true. False when it sent
    // something that is not a request (the conversation ends there).
    bool Serve() {
        for (;;) {
            StarterMessage request;
            const ChannelResult got = ReceiveStarterMessage(connection_, &request);
            if (got == ChannelResult::kClosed) return true;
            if (got != ChannelResult::kDone || !request.fds.empty() || !request.payload.empty() ||
                !IsRequest(request.header.type)) {
                StarterError(
                    "the program sent a message that is not a request; the captures are "
                    "released");
                return false;
            }
            // An answer that cannot be sent: the program has gone.
            if (!Answer(request.header)) return true;
        }
    }

    // Waits until the program hangs up; nothing it sends is answered.
    void WaitForHangUp() {
        for (;;) {
            StarterMessage ignored;
            if (ReceiveStarterMessage(connection_, &ignored) != ChannelResult::kDone) return;
        }
    }

  private:
    // Adapter `number` of the back end's list, opened under the name the
    // back end recorded for it, and its facts.
    std::unique_ptr<CaptureDeviceHandle> OpenDescribed(int number, starter::DeviceFacts* facts,
                                                       std::string* error) {
        std::unique_ptr<CaptureDeviceHandle> handle = backend_->OpenDevice(number, error);
        if (handle && !DescribeDevice(*handle, facts)) {
            *error = "adapter " + std::to_string(number) + " does not describe itself";
            handle.reset();
        }
        return handle;
    }

    // Opens adapter `number` of the start's list again (one removed and made
    // again under its name, or one that could not be opened at the start),
    // with the capture capability raised for just that; the reason when it
    // cannot. A device the program has open is left alone.
    std::string Reopen(uint32_t number) {
        if (number >= static_cast<uint32_t>(adapterCount_)) return Unopened(number);
        ServedDevice* device = Device(number);
        if (device && device->Serving()) {
            return "The adapter is open; it is opened again only once it was closed.";
        }
        std::string error;
        starter::DeviceFacts facts{};
        std::unique_ptr<CaptureDeviceHandle> handle;
        {
            const RaisedCaptureCapability raised;
            if (!raised.Error().empty()) return raised.Error();
            handle = OpenDescribed(static_cast<int>(number), &facts, &error);
        }
        if (!handle) return error;
        if (device) {
            device->Renew(std::move(handle), facts);
        } else {
            devices_[number] = std::make_unique<ServedDevice>(std::move(handle), facts);
            unopened_[number].clear();
        }
        return {};
    }

    ServedDevice* Device(uint32_t number) {
        return number < devices_.size() ? devices_[number].get() : nullptr;
    }

    // Why a device cannot be opened: its own reason when its capture could
    // not be opened (an interface that is down, say), else that there is no
    // such device.
    std::string Unopened(uint32_t number) const {
        if (number < unopened_.size() && !unopened_[number].empty()) return unopened_[number];
        return "There is no capture adapter number " + std::to_string(number) + ".";
    }

    // A reason longer than a message can carry is cut to fit.
    bool Reply(MessageType type, uint32_t device, uint32_t value, const std::string& text = {}) {
        return SendStarterMessage(connection_, type, device, value,
                                  {reinterpret_cast<const uint8_t*>(text.data()),
                                   std::min(text.size(), starter::kMaxPayloadBytes)});
    }

    static bool IsRequest(uint32_t type) {
        // A type beyond the announcement's bits is no request either.
        return type < 32 && (kAnsweredRequests & (uint32_t{1} << type)) != 0;
    }

    bool Answer(const starter::MessageHeader& header) {
        ServedDevice* device = Device(header.device);
        switch (static_cast<MessageType>(header.type)) {
            case MessageType::kOpen: {
                if (!device || device->Serving()) {
                    return Reply(MessageType::kOpened, header.device, 1,
                                 device ? "The adapter is open already." : Unopened(header.device));
                }
                std::string error;
                if (!device->Start(&error))
                    return Reply(MessageType::kOpened, header.device, 1, error);
                StarterRing* ring = device->Ring();
                const int fds[starter::kOpenedDescriptors] = {ring->MemoryFd(), ring->DataFd(),
                                                              ring->SpaceFd()};
                const starter::DeviceFacts& facts = device->Facts();
                return SendStarterMessage(connection_, MessageType::kOpened, header.device, 0,
                                          {reinterpret_cast<const uint8_t*>(&facts), sizeof facts},
                                          fds);
            }
            case MessageType::kSetFilter:
                return Reply(
                    MessageType::kFilterSet, header.device,
                    device && device->Serving() && device->SetFilter(header.value) ? 0 : 1);
            case MessageType::kClose:
                if (device && device->Serving()) {
                    device->Release();
                    return Reply(MessageType::kClosed, header.device, 0);
                }
                return Reply(MessageType::kClosed, header.device, 1);
            case MessageType::kQueryMedia:
                return Reply(MessageType::kMedia, header.device,
                             device ? device->MediaState() : starter::kMediaUnknown);
            case MessageType::kReopen: {
                // An adapter that is not back yet is asked for again and
                // again: its answer is the reason, and nothing is logged.
                const std::string why = Reopen(header.device);
                return Reply(MessageType::kReopened, header.device, why.empty() ? 0 : 1, why);
            }
            default:
                return false;
        }
    }

    int connection_;
    std::unique_ptr<CaptureBackend> backend_;
    int adapterCount_ = 0;
    std::vector<std::unique_ptr<ServedDevice>> devices_;
    std::vector<std::string> unopened_;  // per device: why its capture did not open
};

// Opens the captures, gives up every privilege but the capture capability and
// serves the program on `connection` until it lets go; the exit code.
int ServeOn(int connection, const StarterCaller& caller) {
    CaptureServer server(connection);
    std::string why;
    std::string error;
    bool opened = server.OpenCaptures(!caller.elevated, &why);
    if (!DropPrivileges(caller, &error)) {
        // Nothing is served by a process that could not lock itself down.
        StarterError(error);
        why = "The capture starter could not give up its privileges: " + error;
        opened = false;
    }
    if (!server.SendStatus(opened, why)) {
        StarterError("cannot tell the program how the captures went");
        return kStarterNoSignal;
    }
    if (!opened) {
        server.WaitForHangUp();
        return kStarterFailed;
    }
    return server.Serve() ? kStarterDone : kStarterFailed;
}

}  // namespace

int ServeCaptures(const std::string& folder, const std::string& prefix) {
    const StarterCaller caller = IdentifyCaller();
    const std::optional<pid_t> pid = PrefixProcess(prefix);
    if (!pid || getppid() != *pid) {
        StarterError("the name prefix \"" + prefix +
                     "\" does not name the program that started "
                     "the starter");
        return kStarterNoObjects;
    }
    std::string error;
    if (!CallerInStarterGroup(&error) || !LeaveRootGroups(caller, &error)) {
        StarterError(error);
        return kStarterFailed;
    }
    // The folder is the caller's and the socket is made as the caller makes
    // files: owned by the caller, private, before anybody can connect.
    ListeningSocket listener;
    int folderFd = -1;
    {
        CallerFileScope asCaller(caller);
        if (!asCaller.Ok()) {
            error = std::string("cannot take the caller's identity: ") + std::strerror(errno);
        } else if ((folderFd = OpenCallerFolder(folder, caller.uid, &error)) >= 0 &&
                   !listener.Make(folderFd, prefix, &error)) {
            close(folderFd);
            folderFd = -1;
        }
    }
    if (folderFd < 0) {
        StarterError(error);
        return kStarterNoObjects;
    }
    const int connection = listener.AcceptFrom(*pid, caller.uid);
    listener.Remove();
    close(folderFd);
    if (connection < 0) {
        StarterError("the program ended or did not connect in time");
        return kStarterNoObjects;
    }

    return ServeOn(connection, caller);
}
