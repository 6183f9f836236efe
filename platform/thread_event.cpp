#include "platform/thread_event.h"

namespace platform {

void Event::Set() {
    {
        std::lock_guard guard(mutex_);
        set_ = true;
    }
    if (manualReset_) {
        changed_.notify_all();
    } else {
        changed_.notify_one();
    }
}

void Event::Reset() {
    std::lock_guard guard(mutex_);
    set_ = false;
}

bool Event::IsSet() const {
    std::lock_guard guard(mutex_);
    return set_;
}

void Event::Wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return set_; });
    if (!manualReset_) set_ = false;
}

bool Event::WaitFor(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, timeout, [this] { return set_; })) return false;
    if (!manualReset_) set_ = false;
    return true;
}

}  // namespace platform
