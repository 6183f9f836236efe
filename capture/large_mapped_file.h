#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

struct stat;
namespace platform {
class Descriptor;
}

// A file of any size read through a sliding window: only one view of at most
// the window size is held at a time, aligned to the allocation granularity
// (the page size here), and a new view is taken when a read leaves it. Reads
// never pass the file end; a window that would cross it is cut there. Several
// objects can share one mapping (each keeps a duplicate of the file
// descriptor and its own view and position).
//
// A view is read into memory of the object's own (pread) rather than mapped:
// another program may cut the file short while it is open, and touching a
// mapped page beyond the new end kills the process (SIGBUS), whereas a read
// only comes back short. A view that comes back short tells the object that
// the file shrank: its length becomes what is left, and Shrunk() says so.
// Objects that share a mapping read through one descriptor, so that they
// can be moved together to a copy of the file (ReadOnFromCopy).
//
// Where the framework file would throw (a failed size query, a bad seek, an
// unsupported write), the operations return false or 0 instead.
class CLargeMappedFile {
  public:
    // View access flags.
    static constexpr uint32_t kAccessCopy = 1;
    static constexpr uint32_t kAccessWrite = 2;
    static constexpr uint32_t kAccessRead = 4;
    // Commands of GetBufferPtr.
    static constexpr int kBufferRead = 0;
    static constexpr int kBufferWrite = 1;
    static constexpr int kBufferCheck = 3;
    // The cause a refused seek reports.
    static constexpr int kBadSeekCause = 9;

    enum SeekFrom { kFromBegin = 0, kFromCurrent = 1, kFromEnd = 2 };

    // The window is at least twice the allocation granularity.
    explicit CLargeMappedFile(uint64_t windowSize);
    ~CLargeMappedFile();
    CLargeMappedFile(const CLargeMappedFile&) = delete;
    CLargeMappedFile& operator=(const CLargeMappedFile&) = delete;

    static uint64_t Granularity();

    // Maps the open file `fd` (which the object duplicates; the caller keeps
    // its own). False when fd is invalid, a mapping exists, the access asks
    // for writing or the file's size cannot be read. A file smaller than the
    // window shrinks the window.
    bool OpenMapping(int fd, uint32_t access);
    // Shares the other object's mapping: same file and size. False when this
    // object has a mapping or the other has none.
    bool ShareMapping(const CLargeMappedFile& other);
    bool HasMapping() const { return fd_ >= 0; }
    // When the mapping reads `file`, it reads on (for every object sharing
    // it) from `copy`, an open file that holds the same bytes: `file` may
    // then change or shrink under it without changing what it reads. False
    // when the mapping reads another file or the switch failed.
    bool ReadOnFromCopy(int copy, const struct stat& file);
    // A view came back shorter than the file was: another program cut the
    // file short. The length is then what was found.
    bool Shrunk() const { return shrunk_; }

    uint64_t GetPosition() const { return position_; }
    uint64_t GetLength() const { return fileSize_; }
    // Moves the position; from the end only offsets of 0 or less. False (and
    // *cause = kBadSeekCause) when that is broken or the result is before 0.
    bool Seek(int64_t offset, SeekFrom from, int* cause = nullptr);

    // Reads min(n, bytes left) at the position, mapping views as needed;
    // returns the bytes read (fewer when a view cannot be mapped).
    size_t Read(void* buffer, size_t n);
    // Direct access: kBufferCheck answers 1. Otherwise 0 when n exceeds the
    // largest direct buffer or no view can be mapped; else makes
    // [position, position + n) (n cut at the file end) lie in one view, gives
    // its address range and returns n, advancing the position unless the
    // command is kBufferWrite.
    size_t GetBufferPtr(int command, size_t n, const uint8_t** start, const uint8_t** end);

    // Drops the view and closes the mapping.
    void Close();
    // Drops the current view only (position back to 0) and its memory.
    void UnmapView();

    uint64_t WindowSize() const { return windowSize_; }
    uint64_t LargestDirectBuffer() const { return largestDirect_; }
    uint64_t ViewStart() const { return viewStart_; }
    uint64_t ViewEnd() const { return viewEnd_; }

  private:
    // Takes the view that holds [begin, end): backward from `end` when the
    // reader moves backward within a window, otherwise forward from `begin`.
    bool EnsureView(uint64_t begin, uint64_t end);
    bool MapView(bool forward, uint64_t position);
    // Reads [start, start + length) into the view memory; the bytes read.
    uint64_t FillView(uint64_t start, uint64_t length);
    void Unmap();
    void ShrinkWindowToFile();

    std::shared_ptr<platform::Descriptor> file_;  // shared with the sharers
    int fd_ = -1;                                 // file_'s descriptor
    uint64_t windowSize_;
    uint64_t largestDirect_;
    uint64_t viewLength_ = 0;
    bool opened_ = false;
    uint64_t position_ = 0;
    uint64_t fileSize_ = 0;
    uint8_t* viewBase_ = nullptr;
    uint64_t viewStart_ = 0;
    uint64_t viewEnd_ = 0;
    std::unique_ptr<uint8_t[]> viewMemory_;  // window size, taken with the first view
    bool shrunk_ = false;
};
