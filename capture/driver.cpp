#include "capture/driver.h"

CDriverNT::CDriverNT(platform::CaptureOptions options) : options_(std::move(options)) {}

bool CDriverNT::Open() {
    if (open_) return true;
    backend_ = platform::CaptureBackend::Create(options_);
    statusText_ = backend_->StatusText();
    open_ = backend_->Status() == platform::CaptureBackendStatus::kReady;
    if (!open_) backend_.reset();
    return open_;
}

bool CDriverNT::Close() {
    if (!open_) return false;
    backend_.reset();
    open_ = false;
    return true;
}

std::unique_ptr<platform::CaptureDeviceHandle> CDriverNT::OpenDevice(int number,
                                                                     std::string* error) const {
    if (!backend_) {
        *error = statusText_.empty() ? "The capture driver is not open." : statusText_;
        return nullptr;
    }
    return backend_->OpenDevice(number, error);
}
