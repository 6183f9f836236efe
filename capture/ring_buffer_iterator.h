#pragma once

#include "capture/buffer_iterator.h"
#include "capture/ring_buffer.h"

// The records of a ring, oldest first; Next gives each record's cookie.
class CRingBufferIterator final : public CBufferIterator {
  public:
    explicit CRingBufferIterator(const CRingBuffer& ring) : walk_(&ring) {}
    void Reset() override { walk_.Reset(); }
    uint8_t* Next(void** cookie) override { return walk_.Next(cookie); }

  private:
    CRingBufferWalk walk_;
};

// The cookies (decode records) of a ring's records, oldest first.
class CRingBufferCookieIterator final : public CCookieIterator {
  public:
    explicit CRingBufferCookieIterator(const CRingBuffer& ring) : walk_(&ring) {}
    void Reset() override { walk_.Reset(); }
    CPacketDecodeInfo* Next() override {
        void* cookie = nullptr;
        return walk_.Next(&cookie) ? static_cast<CPacketDecodeInfo*>(cookie) : nullptr;
    }

  private:
    CRingBufferWalk walk_;
};
