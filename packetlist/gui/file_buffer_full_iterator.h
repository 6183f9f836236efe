#pragma once

#include <memory>
#include <vector>

#include "capture/buffer_iterator.h"
#include "capture/large_mapped_file.h"
#include "packetlist/packet_list_mapping_window.h"

// Every record of a file buffer, in order, as whole bytes: a block's own copy,
// or the record read at the block's file offset through a mapping of its own
// that shares the document's. A record that cannot be read ends the walk and
// marks the iterator failed, so a writer never takes a short walk for all.
class CFileBufferFullIterator final : public CBufferIterator {
  public:
    explicit CFileBufferFullIterator(std::unique_ptr<CBufferInternalIterator> blocks)
        : blocks_(std::move(blocks)) {}

    // Shares the document's mapping (needed when blocks hold file offsets).
    bool ShareMapping(const CLargeMappedFile& file) { return file_.ShareMapping(file); }
    bool NeedsMapping() const { return !blocks_->BlocksOwnData(); }

    void Reset() override {
        blocks_->Reset();
        failed_ = false;
    }
    uint8_t* Next(void** cookie) override;
    bool Failed() const { return failed_; }
    // The file was cut short or rewritten while it was open (the cause of a
    // failure).
    bool RecordBytesLost() const { return file_.Shrunk() || changed_; }

  private:
    std::unique_ptr<CBufferInternalIterator> blocks_;
    CLargeMappedFile file_{kPacketListMappingWindow};
    std::vector<uint8_t> record_;
    bool failed_ = false;
    bool changed_ = false;
};
