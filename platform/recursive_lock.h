#pragma once

#include <atomic>
#include <mutex>
#include <thread>

namespace platform {

// A re-entrant lock that knows its owner.
// Code that hands a lock across components (a pool's lock used as a directory
// insertion lock) can ask whether the calling thread already holds it.
class RecursiveLock {
  public:
    RecursiveLock() = default;
    RecursiveLock(const RecursiveLock&) = delete;
    RecursiveLock& operator=(const RecursiveLock&) = delete;

    void lock() {
        mutex_.lock();
        if (depth_++ == 0) owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    }
    bool try_lock() {
        if (!mutex_.try_lock()) return false;
        if (depth_++ == 0) owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
        return true;
    }
    void unlock() {
        if (--depth_ == 0) owner_.store(std::thread::id(), std::memory_order_relaxed);
        mutex_.unlock();
    }
    bool HeldByCurrentThread() const {
        return owner_.load(std::memory_order_relaxed) == std::this_thread::get_id();
    }
    // The thread holding the lock (a default id when free). Exact only when read
    // by a thread that is ordered after the owner's lock (or unlock).
    std::thread::id Owner() const { return owner_.load(std::memory_order_relaxed); }

  private:
    std::recursive_mutex mutex_;
    std::atomic<std::thread::id> owner_{};
    unsigned depth_ = 0;  // only touched by the owner
};

}  // namespace platform
