#pragma once

#include <string>

#include "capture/file_buffer.h"
#include "capture/packet_sink.h"

// The sink of a packet list opened from a file ("Memory Buffer"): it keeps
// every packet of the file as a block list that a loader fills through the
// sink's allocator. It receives no captured packets.
class CFileBufferedSink : public CBufferedSinkBase {
  public:
    CFileBufferedSink() : buffer_(this) {}
    ~CFileBufferedSink() override { buffer_.Clear(); }

    void OnPacket(CPacket*) override {}
    SinkDocumentKind GetDocumentKind() const override { return SinkDocumentKind::kFilePacketList; }
    // Fixes the copies' alignment at 8 (the size is not used); false when
    // blocks exist already.
    bool CreateBuffer(uint32_t bytes) override;
    CCookieIterator* CreateCookieIterator() override;
    CBufferInternalIterator* CreateInternalIterator() override;
    // flags bit 0: blocks refer to file offsets; clear: blocks own copies.
    CBufferAllocator* CreateAllocator(uint32_t flags) override;
    void ClearBuffer() override { buffer_.Clear(); }
    const uint64_t* GetFirstTimestamp() override { return buffer_.FirstTimestamp(); }

    void SetPath(const std::string& path) { path_ = path; }
    const std::string& Path() const { return path_; }
    CFileBuffer& Buffer() { return buffer_; }

  private:
    CFileBuffer buffer_;
    std::string path_;
};
