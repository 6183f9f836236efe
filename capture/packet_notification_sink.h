#pragma once

#include <atomic>
#include <cstdint>

#include "capture/notification_sink_base.h"
#include "capture/source_mask.h"

class CPacket;

// A sink of captured packets: what a packet source's dispatch needs of it. The
// sink's filter bit decides which packets it receives; the loss counters
// gather, per source, the frames lost since the sink last kept a packet of
// that source.
//
// Threads: OnPacket and the loss accounting run on the capture threads with
// the hub lock held. The filter bit is given back on the UI thread and the
// counters are reset there after the sink has left every source, so these
// words are atomic.
class CPacketNotificationSink : public CNotificationSinkBase {
  public:
    // Called with every packet whose filter mask still holds the sink's bit
    // (hub lock held). The packet belongs to the caller; a sink copies what it
    // keeps.
    virtual void OnPacket(CPacket* packet) = 0;

    uint32_t FilterBit() const { return filterBit_.load(std::memory_order_relaxed); }
    void SetFilterBit(uint32_t bit) { filterBit_.store(bit, std::memory_order_relaxed); }

    // `count` frames of source `index` were lost (hub lock held). An index
    // outside the sources has no counter and is ignored.
    void AddLost(uint32_t index, uint32_t count) {
        if (index >= kMaxPacketSources) return;
        lostCounters_[index].fetch_add(count, std::memory_order_relaxed);
        changedSources_.fetch_or(uint32_t{1} << index, std::memory_order_relaxed);
    }
    uint32_t LostCount(uint32_t index) const {
        return index < kMaxPacketSources ? lostCounters_[index].load(std::memory_order_relaxed) : 0;
    }
    // Bit n: counter n holds losses not yet written into a kept packet.
    uint32_t ChangedSources() const { return changedSources_.load(std::memory_order_relaxed); }
    // The losses of one source were written into a kept packet.
    void ClearLost(uint32_t index) {
        if (index >= kMaxPacketSources) return;
        lostCounters_[index].store(0, std::memory_order_relaxed);
        changedSources_.fetch_and(~(uint32_t{1} << index), std::memory_order_relaxed);
    }
    void ClearAllLost() {
        for (std::atomic<uint32_t>& counter : lostCounters_) {
            counter.store(0, std::memory_order_relaxed);
        }
        changedSources_.store(0, std::memory_order_relaxed);
    }

  private:
    std::atomic<uint32_t> filterBit_{0};
    std::atomic<uint32_t> lostCounters_[kMaxPacketSources] = {};
    std::atomic<uint32_t> changedSources_{0};
};
