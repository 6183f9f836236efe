#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "capture/device_address_book.h"
#include "capture/device_info.h"
#include "platform/capture/capture_contract.h"
#include "platform/capture/capture_device_handle.h"

// One opened capture adapter: the requests the program sends its driver and
// the adapter's description, filled by QueryAdapter.
//
// Requests come from the UI and hub threads, reads from the adapter's capture
// thread; the device handle accepts both at once.
class CDevice {
  public:
    // How many adapters QueryAdapter has made usable in this process; the
    // default names of their addresses count with it.
    static int LocalAdapterCount();

    explicit CDevice(std::unique_ptr<platform::CaptureDeviceHandle> handle);
    virtual ~CDevice();
    CDevice(const CDevice&) = delete;
    CDevice& operator=(const CDevice&) = delete;

    bool IsOpen() const { return handle_ != nullptr; }

    // Asks the adapter for its description; false means the device is not
    // usable. With a book, the adapter's current address gets its entry and
    // default name.
    bool QueryAdapter(IF_DeviceAddressBook* book);

    // One request, done when it completes with success.
    bool IoctlWait(uint32_t code, std::span<uint8_t> buffer);
    bool SetOid(uint32_t oid, const void* data, uint32_t length);
    bool QueryOid(uint32_t oid, void* data, uint32_t length);
    bool SetPromiscuous();
    bool StopReception();
    bool CancelReads();
    // Milliseconds since the driver last touched the adapter; 0xFFFFFFFF when
    // the request fails.
    uint32_t QueryIdleTime();
    // The frames the driver lost that no record has carried yet (they then
    // count as told); 0 when there are none or the request fails.
    uint32_t TakeLostCount();
    // Asks whether the adapter's link is up (nullopt when the request
    // fails), without the device: the answer may take a while (the capture
    // starter gives it), and the handle stays for the asker even when the
    // device is closed meanwhile. Empty when the device is not open.
    using LinkQuery = std::function<std::optional<bool>()>;
    LinkQuery MakeLinkQuery() const;
    bool Close();
    // A closed device takes a new handle on its adapter (one removed and
    // back under its name); its description stays as it was. False when the
    // device is open or there is no handle.
    bool Reopen(std::unique_ptr<platform::CaptureDeviceHandle> handle);

    // One record (header and frame) into the buffer; see CaptureDeviceHandle.
    platform::CaptureResult Read(std::span<uint8_t> buffer, int timeoutMs);
    // Why the adapter failed, when a read said so.
    std::string ErrorText() const;

    CLanDeviceInfo& Info() { return info_; }
    const CLanDeviceInfo& Info() const { return info_; }

    uint32_t medium = 0;
    int32_t readSize = -1;  // frames per read; -1 until asked

  private:
    bool ObjectRequest(uint32_t code, uint32_t oid, void* data, uint32_t length, bool copyBack);
    bool QueryMac(uint32_t code, platform::MacAddress& mac);

    uint8_t macRequest_[platform::kMacRequestBytes] = {};
    std::shared_ptr<platform::CaptureDeviceHandle> handle_;
    CLanDeviceInfo info_;
};
