#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// One counter word. Counting (capture threads) and closing intervals (tick
// thread) both run under the hub lock, so there is one writer at a time and a
// plain load and store suffice; views read the words at any time without a lock
// and may see a row whose counters belong to neighbouring instants.
class StatCounter {
  public:
    [[gnu::always_inline]] uint64_t Get() const { return value_.load(std::memory_order_relaxed); }
    [[gnu::always_inline]] void Set(uint64_t v) { value_.store(v, std::memory_order_relaxed); }
    [[gnu::always_inline]] void Add(uint64_t v) { Set(Get() + v); }

  private:
    std::atomic<uint64_t> value_{0};
};
