#pragma once

#include "capture/packet_sink.h"
#include "capture/sink_ring_buffer.h"

template <typename TBuffer>
class CBufferedSink;

// The sink of live packet lists: every packet it receives is copied into its
// ring together with one reference to its decode record; the ring drops the
// oldest records, each through the drop callback, when a new one needs room.
//
// The hot path takes no lock but the hub lock its caller holds and allocates
// nothing but the pooled packet over the copy.
template <>
class CBufferedSink<CSinkRingBuffer> : public CBufferedSinkBase {
  public:
    CBufferedSink() : ring_(this) {}
    ~CBufferedSink() override;

    void OnPacket(CPacket* packet) override;
    // A ring of `bytes` (block 64, alignment 8).
    bool CreateBuffer(uint32_t bytes) override;
    CBufferIterator* CreateIterator() override;
    CCookieIterator* CreateCookieIterator() override;
    void ClearBuffer() override { ring_.Clear(); }
    bool GetFillPercent(int* percent) override { return ring_.GetFillPercent(percent); }
    // The data of the oldest stored record, null when empty.
    uint8_t* GetFirstRecord() const { return ring_.OldestRecord(nullptr); }

    const CSinkRingBuffer& Ring() const { return ring_; }
    // Records refused because their slot is larger than the whole ring; each
    // is also counted as lost for its source.
    uint64_t RefusedRecords() const { return refused_; }

  private:
    CSinkRingBuffer ring_;
    uint64_t refused_ = 0;
};

using CRingBufferedSink = CBufferedSink<CSinkRingBuffer>;
