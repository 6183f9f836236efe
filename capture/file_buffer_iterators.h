#pragma once

#include "capture/buffer_iterator.h"
#include "capture/file_buffer.h"

// The decode records of a file buffer's blocks, in order.
class CFileBufferCookieIterator final : public CCookieIterator {
  public:
    explicit CFileBufferCookieIterator(const CFileBuffer& buffer) : buffer_(buffer) {}
    void Reset() override { next_ = 0; }
    CPacketDecodeInfo* Next() override {
        return next_ < buffer_.Blocks().size() ? buffer_.Blocks()[next_++].decodeInfo : nullptr;
    }

  private:
    const CFileBuffer& buffer_;
    size_t next_ = 0;
};

// The blocks of a file buffer, in order (kind 1).
class CFileBufferInternalIterator final : public CBufferInternalIterator {
  public:
    explicit CFileBufferInternalIterator(CFileBuffer& buffer) : buffer_(buffer) {}
    void Reset() override { next_ = 0; }
    FBMemBlock* Next() override {
        return next_ < buffer_.Blocks().size() ? &buffer_.Blocks()[next_++] : nullptr;
    }
    uint32_t Count() const override { return static_cast<uint32_t>(buffer_.Blocks().size()); }
    int Kind() const override { return kBlockIterator; }
    uint32_t SizeHint() const override { return buffer_.sizeHint; }
    bool BlocksOwnData() const override { return buffer_.ownsData; }
    // The block Next gave last, null before the first.
    FBMemBlock* Current() const { return next_ ? &buffer_.Blocks()[next_ - 1] : nullptr; }

  private:
    CFileBuffer& buffer_;
    size_t next_ = 0;
};
