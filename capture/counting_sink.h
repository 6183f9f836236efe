#pragma once

#include <atomic>
#include <cstdint>

#include "capture/packet_notification_sink.h"

// A sink that only counts the packets delivered to it: the timed runs of the
// capture road measure the road, not a consumer.
class CountingSink : public CPacketNotificationSink {
  public:
    void OnPacket(CPacket*) override { count_.fetch_add(1, std::memory_order_relaxed); }
    uint64_t Count() const { return count_.load(std::memory_order_relaxed); }

  private:
    std::atomic<uint64_t> count_{0};
};
