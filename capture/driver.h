#pragma once

#include <memory>
#include <string>

#include "platform/capture/capture_backend.h"

// A loaded capture driver. The base answers as a driver that has nothing to
// open; the NT-family driver is the one this program loads.
class CDriver {
public:
    virtual ~CDriver() = default;

    virtual bool Open() { return true; }
    virtual bool Close() { return true; }
    virtual bool Enable() = 0;
    virtual bool Disable() = 0;
    virtual std::string GetFileName() const { return {}; }
    // The base name of the adapter devices, numbered 0..9.
    virtual std::string GetDeviceName() const { return {}; }
    virtual int GetAdapterCount() const { return 0; }
    virtual void DeleteWrittenFile() {}

    bool IsOpen() const { return open_; }

protected:
    bool open_ = false;
};

// The NT-family driver over the capture back end: Open brings up the back end
// (live adapters, or the replayed files the options name) and devices open by
// number as the driver's "omcap0".."omcap9" would.
class CDriverNT final : public CDriver {
public:
    explicit CDriverNT(platform::CaptureOptions options);

    bool Open() override;
    bool Close() override;
    bool Enable() override { return open_; }
    bool Disable() override { return true; }
    std::string GetFileName() const override { return "omcap.sys"; }
    std::string GetDeviceName() const override { return "omcap"; }

    // Device `number` (0..9), or null with *error set: no such adapter, or
    // it cannot be captured.
    std::unique_ptr<platform::CaptureDeviceHandle> OpenDevice(int number,
                                                              std::string* error) const;

    // How many devices the back end numbered (0 when not open).
    int AdapterCount() const { return backend_ ? backend_->AdapterCount() : 0; }

    // Why there is no capture, or notes on replayed files; for the user.
    const std::string& StatusText() const { return statusText_; }

private:
    const platform::CaptureOptions options_;
    std::unique_ptr<platform::CaptureBackend> backend_;
    std::string statusText_;
};
