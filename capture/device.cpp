/*
 * Wraps an opened capture-device handle and turns each driver request into a fixed-layout byte
 * buffer: small requests carry their value at byte 4, object requests go through ObjectRequestOn,
 * which frames the payload behind a header. QueryAdapter fills the adapter description once, from
 * the frames-per-read query, the adapter record, the two MAC queries, link speed and vendor text,
 * and numbers the adapter with a process-wide counter. Close first clears the packet filter and
 * then drops the handle. Reopen can later give the device a new handle while keeping its
 * description.
 */
#include "capture/device.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <new>
#include <string>

#include "capture/link_speed.h"

using namespace platform;

namespace {

// Raised once by each QueryAdapter that gets past the adapter record and frame-size check; relaxed
// ordering is enough because only the count matters.
std::atomic<int> g_localAdapters{0};

// No object this program asks for is larger; the limit keeps the buffer
// arithmetic far from overflow.
constexpr uint32_t kMaxObjectLength = 0x10000;
constexpr const char* kLocalAdapterName = "Local #%d";

// memcpy reads and writes values at any byte offset without alignment or aliasing concerns.
uint32_t LoadU32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void StoreU32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, sizeof v); }

std::string Trimmed(std::string_view text) {
    // The cast to unsigned char keeps isspace defined for bytes above 127.
    const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return std::string(text);
}

// A NUL-terminated text inside a fixed field, never past the field.
std::string_view FieldText(const uint8_t* field, size_t room) {
    const char* text = reinterpret_cast<const char*>(field);
    // strnlen stops at room, so a field the driver filled without a NUL still ends at the field's
    // edge.
    return {text, strnlen(text, room)};
}

// An object request (set or query) on a handle.
bool ObjectRequestOn(CaptureDeviceHandle& handle, uint32_t code, uint32_t oid, void* data,
                     uint32_t length, bool copyBack) {
    if (length > kMaxObjectLength) return false;
    const uint32_t allocated = length + kOidRequestHeaderBytes + kOidRequestAllocSlack;
    // The buffer is zero-filled, and a failed allocation returns false instead of throwing.
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[allocated]());
    if (!buffer) return false;
    // The object id goes at byte 4, the payload length at byte 8, and the payload starts at
    // kOidRequestHeaderBytes.
    StoreU32(&buffer[4], oid);
    StoreU32(&buffer[8], length);
    // For a set the caller's data is copied in; for a query the payload stays zero and is copied
    // back only after the control succeeds, so a failed query leaves data untouched.
    if (!copyBack) std::memcpy(&buffer[kOidRequestHeaderBytes], data, length);
    const uint32_t sent = length + kOidRequestHeaderBytes + kOidRequestSlack;
    if (!handle.Control(code, {buffer.get(), sent}).Ok()) return false;
    if (copyBack) std::memcpy(data, &buffer[kOidRequestHeaderBytes], length);
    return true;
}

}  // namespace

int CDevice::LocalAdapterCount() { return g_localAdapters.load(std::memory_order_relaxed); }

CDevice::CDevice(std::unique_ptr<CaptureDeviceHandle> handle) : handle_(std::move(handle)) {}

// Close clears the packet filter before the handle goes.
CDevice::~CDevice() { Close(); }

bool CDevice::IoctlWait(uint32_t code, std::span<uint8_t> buffer) {
    // A closed device answers every request with false.
    return handle_ && handle_->Control(code, buffer).Ok();
}

bool CDevice::ObjectRequest(uint32_t code, uint32_t oid, void* data, uint32_t length,
                            bool copyBack) {
    return handle_ && ObjectRequestOn(*handle_, code, oid, data, length, copyBack);
}

bool CDevice::SetOid(uint32_t oid, const void* data, uint32_t length) {
    // The const_cast is harmless here: with copyBack false, ObjectRequestOn only reads from data.
    return ObjectRequest(kIoctlSetOid, oid, const_cast<void*>(data), length, false);
}

bool CDevice::QueryOid(uint32_t oid, void* data, uint32_t length) {
    return ObjectRequest(kIoctlQueryOid, oid, data, length, true);
}

bool CDevice::SetPromiscuous() {
    const uint32_t filter = kPacketFilterPromiscuous;
    return SetOid(kOidGenCurrentPacketFilter, &filter, sizeof filter);
}

bool CDevice::StopReception() {
    // A closed device counts as already stopped.
    if (!handle_) return true;
    const uint32_t filter = kPacketFilterNone;
    return SetOid(kOidGenCurrentPacketFilter, &filter, sizeof filter);
}

bool CDevice::CancelReads() {
    // The cancel is sent even when clearing the filter fails.
    StopReception();
    return IoctlWait(kIoctlCancelReads, {});
}

uint32_t CDevice::QueryIdleTime() {
    uint8_t request[kSmallRequestBytes] = {};
    // The preset goes in at byte 4 and the driver's answer is read back from the same place.
    StoreU32(&request[4], kIdleTimePreset);
    if (!IoctlWait(kIoctlIdleTime, request)) return 0xFFFFFFFF;
    return LoadU32(&request[4]);
}

uint32_t CDevice::TakeLostCount() {
    uint8_t request[kSmallRequestBytes] = {};
    if (!IoctlWait(kIoctlTakeLost, request)) return 0;
    return LoadU32(&request[4]);
}

CDevice::LinkQuery CDevice::MakeLinkQuery() const {
    if (!handle_) return {};
    // The lambda holds its own shared_ptr to the handle, so the handle stays alive while a query
    // is pending even after Close resets handle_.
    return [handle = handle_]() -> std::optional<bool> {
        uint32_t state = 0;
        if (!ObjectRequestOn(*handle, kIoctlQueryOid, kOidGenMediaConnectStatus, &state,
                             sizeof state, true)) {
            return std::nullopt;
        }
        if (state == kMediaStateConnected) return true;
        if (state == kMediaStateDisconnected) return false;
        // Any media state other than connected or disconnected counts as unknown.
        return std::nullopt;
    };
}

bool CDevice::Close() {
    if (!handle_) return true;
    StopReception();
    handle_.reset();
    return true;
}

bool CDevice::Reopen(std::unique_ptr<CaptureDeviceHandle> handle) {
    // An open device keeps its handle, and the description is not queried again.
    if (handle_ || !handle) return false;
    handle_ = std::move(handle);
    return true;
}

CaptureResult CDevice::Read(std::span<uint8_t> buffer, int timeoutMs) {
    if (!handle_) return {CaptureStatus::kFailed, 0};
    return handle_->Read(buffer, timeoutMs);
}

std::string CDevice::ErrorText() const { return handle_ ? handle_->ErrorText() : std::string(); }

bool CDevice::QueryMac(uint32_t code, MacAddress& mac) {
    // The member buffer is cleared before each MAC query, so no bytes from the previous answer
    // remain; the address is read from kMacRequestOffset.
    std::memset(macRequest_, 0, sizeof macRequest_);
    if (!IoctlWait(code, macRequest_)) return false;
    std::memcpy(mac.data(), &macRequest_[kMacRequestOffset], mac.size());
    return true;
}

bool CDevice::QueryAdapter(IF_DeviceAddressBook* book) {
    // Asked only once per device: a failed query stores 0, not -1, so later calls and reopened
    // devices do not ask again.
    if (readSize == -1) {
        uint8_t request[kSmallRequestBytes] = {};
        readSize = IoctlWait(kIoctlFramesPerRead, request)
                       ? static_cast<int32_t>(LoadU32(&request[4]))
                       : 0;
        info_.readSize = static_cast<uint32_t>(readSize);
    }

    uint8_t record[kAdapterRecordBytes] = {};
    if (!IoctlWait(kIoctlAdapterRecord, record)) return false;
    info_.adapterName =
        Trimmed(FieldText(&record[kAdapterRecordNameOffset], kAdapterRecordNameBytes));
    const std::string number(
        FieldText(&record[kAdapterRecordNumberOffset], kAdapterRecordNumberBytes));
    // A field that is not a number yields 0.
    info_.adapterNumber = static_cast<int32_t>(std::strtol(number.c_str(), nullptr, 10));
    info_.largestFrame = LoadU32(&record[kAdapterRecordLargestFrameOffset]);
    // The frame-size limit bounds bufferSize below; for example, a largest frame of 1514 gives a
    // buffer size of 1530.
    if (info_.largestFrame > platform::kMaxLargestFrame) return false;
    medium = LoadU32(&record[kAdapterRecordMediumOffset]);
    info_.medium = medium;
    info_.mediumName = MediumName(medium);
    info_.bufferSize = info_.largestFrame + kPacketRecordHeaderBytes;

    // Numbering starts at 1, so the first usable adapter is named "Local #1".
    const int local = g_localAdapters.fetch_add(1, std::memory_order_relaxed) + 1;

    MacAddress mac;
    if (QueryMac(kIoctlPermanentMac, mac)) info_.permanentMacText = MacText(mac);
    if (QueryMac(kIoctlCurrentMac, mac)) {
        info_.currentMacText = MacText(mac);
        if (book) {
            char name[32];
            std::snprintf(name, sizeof name, kLocalAdapterName, local);
            info_.macAddressInfo = book->SetDefaultMacName(mac, name);
        }
    }

    uint32_t speed = 0;
    // A speed of 0 leaves the description's defaults: a speed of 0 and the text "unknown".
    if (QueryOid(kOidGenLinkSpeed, &speed, sizeof speed) && speed != 0) {
        info_.linkSpeed = speed;
        info_.linkSpeedText = LinkSpeedText(speed);
    }

    char vendor[kVendorDescriptionBytes] = {};
    if (QueryOid(kOidGenVendorDescription, vendor, sizeof vendor)) {
        info_.description = Trimmed({vendor, strnlen(vendor, sizeof vendor)});
    }
    return true;
}
