#pragma once

#include <cstdint>

#include "foundation/values/data_connection.h"
#include "foundation/values/file_byte_stream.h"

// Reads a stored file: the stream's reader pulls the bytes block by block.
// With kModuleDeleteFile the module owns the (heap) file object.
class omFileDataSourceModule final : public omDataSourceModule {
  public:
    // The file counts as ended at once unless it is open, has a size above 0
    // and can be positioned at its start.
    omFileDataSourceModule(FileByteStream* file, int flags);
    ~omFileDataSourceModule() override { Close(); }

    // Pull mode, with this module as the stream's source.
    int Begin(omBlockStream& stream) override;
    // 6 for a file that was empty or unusable from the start, else 1.
    int Produce(omBlockStream& stream) override;
    // Fills the block's data area; a short read ends the file, a read error
    // counts as no bytes. Whether any byte came.
    bool Pull(omBlockStream& stream) override;
    int64_t BytesLeft() const override;
    int Close() override;

  private:
    FileByteStream* file_;
    bool ended_ = true;
    bool emptyAtStart_ = true;
    uint64_t size_ = 0;
    uint64_t pulled_ = 0;
};

// Writes the whole stream into a file and flushes it, so that a write error
// shows here and not only when the file is closed.
class omFileDataSinkModule final : public omDataSinkModule {
  public:
    omFileDataSinkModule(FileByteStream* file, int flags) : omDataSinkModule(flags), file_(file) {}
    ~omFileDataSinkModule() override { Close(); }

    // 0 written; 5 with no open file or after a write error (the connection's
    // error is set to 5 first).
    int Consume(omBlockStream& stream) override;
    // 5 when closing the file reported an error.
    int Close() override;

  private:
    FileByteStream* file_;
};
