#pragma once

#include "capture/ring_buffer.h"

class CPacketSink;

// The ring of a live packet list's sink: every cookie is a decode record
// holding one reference. A dropped record goes to the sink's drop callback,
// then its reference is released.
class CSinkRingBuffer : public CRingBuffer {
  public:
    explicit CSinkRingBuffer(CPacketSink* sink = nullptr) : sink_(sink) {}
    ~CSinkRingBuffer() override { Destroy(); }

    void SetSink(CPacketSink* sink) { sink_ = sink; }
    // The fill percent (0..101) into *percent; true only when it differs from
    // the one reported last. Without an out parameter: true, the ring has a
    // fill level.
    bool GetFillPercent(int* percent);

  protected:
    void OnDrop(uint8_t* data, void* cookie) override;

  private:
    CPacketSink* sink_;
    int lastFillPercent_ = -1;
};
