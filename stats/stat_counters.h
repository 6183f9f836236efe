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
    uint64_t Get() const { return value_.load(std::memory_order_relaxed); }
    void Set(uint64_t v) { value_.store(v, std::memory_order_relaxed); }
    void Add(uint64_t v) { Set(Get() + v); }

  private:
    std::atomic<uint64_t> value_{0};
};

// The counters of one entry: per counter the count of the interval in progress,
// the total of all closed intervals, a ring of the last four closed intervals,
// their sum (the window: two seconds at the 500 ms tick) and the highest window
// seen (the peak). All are 64-bit: a 32-bit window wraps within two seconds on
// a busy 10 Gbit/s link.
template <size_t N>
struct StatCounterBlock {
    static constexpr size_t kCounters = N;
    static constexpr int kRingSlots = 4;

    StatCounter current[N];
    StatCounter total[N];
    StatCounter window[N];
    StatCounter peak[N];
    StatCounter ring[N][kRingSlots];

    // Closes the interval in progress into ring slot `slot` (0 to 3).
    void CloseInterval(int slot) {
        for (size_t i = 0; i < N; ++i) {
            const uint64_t count = current[i].Get();
            const uint64_t w = window[i].Get() + count - ring[i][slot].Get();
            window[i].Set(w);
            ring[i][slot].Set(count);
            if (w > peak[i].Get()) peak[i].Set(w);
            total[i].Add(count);
            current[i].Set(0);
        }
    }

    // Adds the totals and windows into a sum record.
    void AddInto(StatCounterBlock& sum) const {
        for (size_t i = 0; i < N; ++i) {
            sum.total[i].Add(total[i].Get());
            sum.window[i].Add(window[i].Get());
        }
    }

    void ClearTotalsAndWindows() {
        for (size_t i = 0; i < N; ++i) {
            total[i].Set(0);
            window[i].Set(0);
        }
    }
};
