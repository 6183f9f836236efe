#pragma once

#include <atomic>
#include <thread>

// A one-byte lock for the names of one address info. It guards only pointer
// swaps and reference-count increments, so it is held for a few instructions;
// a waiter yields instead of sleeping.
class NameLock {
  public:
    void lock() {
        while (busy_.test_and_set(std::memory_order_acquire)) {
            while (busy_.test(std::memory_order_relaxed)) std::this_thread::yield();
        }
    }
    void unlock() { busy_.clear(std::memory_order_release); }

  private:
    std::atomic_flag busy_ = ATOMIC_FLAG_INIT;
};
