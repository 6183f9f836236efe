#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class CDumpWriter;
class CPacket;

// The single detail-decode request of a data source: a copy of the selected
// packet's bytes, the packet made over them and the row text. Only one
// request per data source is ever in flight: the busy flag is taken with an
// atomic exchange by the data source and cleared by the worker through
// Release once the packet is decoded.
class PacketDecodeRequest {
  public:
    PacketDecodeRequest() = default;
    ~PacketDecodeRequest();
    PacketDecodeRequest(const PacketDecodeRequest&) = delete;
    PacketDecodeRequest& operator=(const PacketDecodeRequest&) = delete;

    // Allocates the buffer unless it has one; false when memory is short.
    bool EnsureBuffer(uint32_t capacity);
    uint8_t* Buffer() const { return buffer_.get(); }
    uint32_t Capacity() const { return capacity_; }

    // True when the caller took the request (it was not busy).
    bool TryTake() { return !busy_.exchange(true, std::memory_order_acq_rel); }
    bool IsBusy() const { return busy_.load(std::memory_order_acquire); }
    // Gives the request back without a packet (the data source failed).
    void Abandon() { busy_.store(false, std::memory_order_release); }

    // Filled by the data source before handing the request out.
    void Set(CPacket* packet, std::string rowText);
    CPacket* Packet() const { return packet_; }
    const std::string& RowText() const { return rowText_; }

    // The worker is done: deletes the packet and clears busy.
    void Release();

  private:
    std::string rowText_;
    CPacket* packet_ = nullptr;
    std::atomic<bool> busy_{false};
    uint32_t capacity_ = 0;
    std::unique_ptr<uint8_t[]> buffer_;
};

// The detail decode of a request into the writer, the worker thread's job
// for a selected row: when the request's packet has a packet source and the
// writer is set, the source's link-layer dump fills the writer's panes
// (undecoded bytes shown below it, both panes ended, aligned and streamed
// into their controls). Releases the request afterwards. Returns the dump's
// result, -1 when nothing was decoded.
int DecodeRequestDetail(PacketDecodeRequest* request, CDumpWriter* writer);
