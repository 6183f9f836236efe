#pragma once

#include <cstdint>
#include <memory>

#include "foundation/values/byte_stream.h"
#include "foundation/values/data_connection.h"

// Reads a stored stream from a seekable byte stream (the clipboard's memory
// stream, say) from its start. With kModuleCloseFile the module owns the
// (heap) stream and deletes it when it closes.
class omIStreamDataSourceModule final : public omDataSourceModule {
  public:
    omIStreamDataSourceModule(ByteStream* stream, int flags);

    // Pull mode, with this module as the stream's source.
    int Begin(omBlockStream& stream) override;
    // 6 when the stream could not be positioned at its start, else 1.
    int Produce(omBlockStream& stream) override;
    bool Pull(omBlockStream& stream) override;
    int64_t BytesLeft() const override;
    int Close() override;

  private:
    ByteStream* stream_;
    std::unique_ptr<ByteStream> owned_;
    bool ended_ = true;
    bool unusable_ = true;
    uint64_t left_ = 0;
};

// Writes the whole stream into a byte stream at its current position.
class omIStreamDataSinkModule final : public omDataSinkModule {
  public:
    // With kModuleCloseFile the module owns the (heap) stream.
    omIStreamDataSinkModule(ByteStream* stream, int flags);

    // Gives the module a new memory stream of its own (the one it held before
    // is let go); it lives until the module closes with kModuleCloseFile, or
    // until the module is destroyed.
    void CreateHGlobalStream();
    ByteStream* Stream() const { return stream_; }

    // 0 written; 5 without a stream or after a failed write (the
    // connection's error is set to 5 first).
    int Consume(omBlockStream& stream) override;
    int Close() override;

  private:
    ByteStream* stream_;
    std::unique_ptr<ByteStream> owned_;
};
