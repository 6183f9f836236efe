#pragma once

#include <cstdio>
#include <filesystem>

#include "foundation/values/byte_stream.h"

// A byte stream over a file (buffered stdio). Closing reports whether the
// buffered bytes reached the file; the destructor closes without telling.
class FileByteStream : public ByteStream {
  public:
    enum class Mode {
        Read,       // an existing file, read only
        Create,     // a new or emptied file, read and write
        Update,     // an existing file, read and write
        CreateNew,  // a file that must not exist yet, read and write
    };

    FileByteStream() = default;
    FileByteStream(const FileByteStream&) = delete;
    FileByteStream& operator=(const FileByteStream&) = delete;
    ~FileByteStream() override;

    // False when the file cannot be opened; LastErrno() tells why.
    bool Open(const std::filesystem::path& path, Mode mode);
    // Reads and writes the open file `fd` (through a duplicate of it, from
    // its position), which the caller keeps.
    bool OpenDuplicate(int fd);
    bool Close();
    bool Flush();
    // Flushes the buffered bytes and asks the system to put them on disk.
    bool Sync();
    bool IsOpen() const { return file_ != nullptr; }
    // The open file's descriptor (the stream's own); -1 when none is open.
    int Fd() const { return file_ ? ::fileno(file_) : -1; }
    int LastErrno() const { return lastErrno_; }

    bool Read(std::span<uint8_t> out, size_t& count) override;
    bool Write(std::span<const uint8_t> bytes) override;
    bool Seek(uint64_t position) override;
    uint64_t Position() const override;
    uint64_t Size() const override;

  private:
    enum class LastOp { None, Read, Write };

    bool Fail();
    // stdio needs a flush or a seek between writing and reading.
    bool SwitchTo(LastOp op);

    FILE* file_ = nullptr;
    LastOp lastOp_ = LastOp::None;
    int lastErrno_ = 0;
};
