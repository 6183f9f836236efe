#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace platform {

// A signalled/unsignalled flag threads can wait for. A manual-reset event stays
// set until Reset; an auto-reset event releases one waiter and clears itself.
class Event {
  public:
    explicit Event(bool manualReset, bool initiallySet = false)
        : manualReset_(manualReset), set_(initiallySet) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    bool IsSet() const;

    void Wait();
    // True when the event was set within the timeout.
    bool WaitFor(std::chrono::milliseconds timeout);

  private:
    const bool manualReset_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool set_;
};

}  // namespace platform
