/*
 * Reads temporary files through CLargeMappedFile, which shows a file through a mapped view that
 * moves over it and is never larger than its window. Seek sets a 64-bit position. Read copies
 * through as many views as a request needs. GetBufferPtr instead returns a pointer range inside a
 * single view, limited by the window and the file end. ShareMapping lets a second object read
 * through the first one's mapping, even after the first closes. A file cut short while open reads
 * only up to its new length.
 */
#include "capture/large_mapped_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// This is 5 MiB: larger than the 3 MiB file, so the window shrinks to the file size, but smaller
// than the 6 and 12 MiB files, so reads of those must cross from one view to the next.
constexpr uint64_t kWindow = 0x500000;

// A temporary file, removed with the object.
class TempFile {
  public:
    TempFile() {
        // mkstemp replaces the XXXXXX in place, so name then holds the real path that the
        // destructor unlinks.
        char name[] = "/tmp/vexa_mapped_XXXXXX";
        fd_ = mkstemp(name);
        path_ = name;
    }
    ~TempFile() {
        if (fd_ >= 0) close(fd_);
        unlink(path_.c_str());
    }
    int fd() const { return fd_; }
    // ftruncate both extends a file (the new part reads as zeros) and cuts it short; the tests use
    // it for empty files and to shrink a file while it is mapped.
    bool Resize(uint64_t size) { return ftruncate(fd_, static_cast<off_t>(size)) == 0; }
    bool WriteAt(uint64_t offset, const std::vector<uint8_t>& bytes) {
        // pwrite writes at the given offset without moving the descriptor's own offset, and counts
        // only a complete write as success.
        return pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset)) ==
               static_cast<ssize_t>(bytes.size());
    }

  private:
    int fd_ = -1;
    std::string path_;
};

std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
    std::vector<uint8_t> bytes(n);
    // The bytes step by 7 and wrap at 256, so a slice read from the wrong offset fails the
    // comparison.
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7);
    return bytes;
}

TEST(LargeMappedFile, AWindowLargerThanTheFileShrinksToIt) {
    TempFile file;
    ASSERT_TRUE(file.Resize(3 << 20));
    CLargeMappedFile mapped(kWindow);
    EXPECT_EQ(mapped.WindowSize(), kWindow);
    ASSERT_TRUE(mapped.OpenMapping(file.fd(), CLargeMappedFile::kAccessRead));
    // The 5 MiB window shrinks to the 3 MiB file length once the mapping is open.
    EXPECT_EQ(mapped.WindowSize(), uint64_t{3} << 20);
    EXPECT_EQ(mapped.GetLength(), uint64_t{3} << 20);
    EXPECT_FALSE(mapped.OpenMapping(file.fd(), CLargeMappedFile::kAccessRead)) << "mapped already";

    CLargeMappedFile tiny(1);
    // A window of one byte is raised to two allocation granularity units.
    EXPECT_EQ(tiny.WindowSize(), 2 * CLargeMappedFile::Granularity());
    EXPECT_FALSE(tiny.OpenMapping(-1, CLargeMappedFile::kAccessRead));
}

TEST(LargeMappedFile, ReadsAcrossViewBoundariesInBothDirections) {
    TempFile file;
    const std::vector<uint8_t> bytes = Pattern(12 << 20, 3);
    ASSERT_TRUE(file.WriteAt(0, bytes));
    CLargeMappedFile mapped(kWindow);
    ASSERT_TRUE(mapped.OpenMapping(file.fd(), CLargeMappedFile::kAccessRead));

    // 100 bytes straddling the end of the first view.
    std::vector<uint8_t> out(100);
    // Starting 40 bytes before the end of the first view, the read takes 40 bytes from it and 60
    // from the next one, leaving the position at kWindow + 60.
    ASSERT_TRUE(mapped.Seek(kWindow - 40, CLargeMappedFile::kFromBegin));
    EXPECT_EQ(mapped.Read(out.data(), 100), 100u);
    EXPECT_EQ(out,
              std::vector<uint8_t>(bytes.begin() + kWindow - 40, bytes.begin() + kWindow + 60));
    EXPECT_EQ(mapped.GetPosition(), kWindow + 60);

    // Walking backward record by record stays inside few views.
    for (uint64_t at : {uint64_t{9 << 20}, uint64_t{8 << 20}, uint64_t{7 << 20}, uint64_t{100}}) {
        ASSERT_TRUE(mapped.Seek(static_cast<int64_t>(at), CLargeMappedFile::kFromBegin));
        const uint8_t* start = nullptr;
        const uint8_t* end = nullptr;
        // The direct buffer also moves the position past the bytes it hands out, 4000 here.
        ASSERT_EQ(mapped.GetBufferPtr(CLargeMappedFile::kBufferRead, 4000, &start, &end), 4000u);
        EXPECT_EQ(end - start, 4000);
        EXPECT_EQ(std::vector<uint8_t>(start, end),
                  std::vector<uint8_t>(bytes.begin() + at, bytes.begin() + at + 4000));
        EXPECT_EQ(mapped.GetPosition(), at + 4000);
        // Even when seeking backward, the view is never placed so that it spans more than the
        // window.
        EXPECT_LE(mapped.ViewEnd() - mapped.ViewStart(), kWindow);
    }

    // A read longer than the window goes through several views.
    std::vector<uint8_t> all(bytes.size() + 10);
    ASSERT_TRUE(mapped.Seek(0, CLargeMappedFile::kFromBegin));
    // The request is 10 bytes longer than the file, so Read returns only the file size; a further
    // read at the end returns 0.
    EXPECT_EQ(mapped.Read(all.data(), all.size()), bytes.size()) << "cut at the file end";
    all.resize(bytes.size());
    EXPECT_EQ(all, bytes);
    EXPECT_EQ(mapped.Read(all.data(), 1), 0u);
}

TEST(LargeMappedFile, DirectBuffersAreBoundedByTheWindowAndTheFileEnd) {
    TempFile file;
    const std::vector<uint8_t> bytes = Pattern(6 << 20, 9);
    ASSERT_TRUE(file.WriteAt(0, bytes));
    CLargeMappedFile mapped(kWindow);
    ASSERT_TRUE(mapped.OpenMapping(file.fd(), CLargeMappedFile::kAccessRead));
    const uint8_t* start = nullptr;
    const uint8_t* end = nullptr;
    EXPECT_EQ(mapped.GetBufferPtr(CLargeMappedFile::kBufferCheck, 0, nullptr, nullptr), 1u);
    // A direct buffer larger than LargestDirectBuffer is refused with a count of 0, since no
    // single view could hold it.
    EXPECT_EQ(mapped.GetBufferPtr(CLargeMappedFile::kBufferRead, mapped.LargestDirectBuffer() + 1,
                                  &start, &end),
              0u);
    // Near the end the view is placed so that it ends at the file end.
    ASSERT_TRUE(mapped.Seek(-50, CLargeMappedFile::kFromEnd));
    // Asking for 4096 bytes at 50 before the end yields only the 50 that exist.
    ASSERT_EQ(mapped.GetBufferPtr(CLargeMappedFile::kBufferWrite, 4096, &start, &end), 50u);
    EXPECT_EQ(std::vector<uint8_t>(start, end),
              std::vector<uint8_t>(bytes.end() - 50, bytes.end()));
    EXPECT_EQ(mapped.GetPosition(), bytes.size() - 50) << "the write command does not advance";
    EXPECT_EQ(mapped.ViewEnd(), bytes.size());
    // The view start stays aligned to Granularity even though the view is placed so that it ends
    // at the file end.
    EXPECT_EQ(mapped.ViewStart() % CLargeMappedFile::Granularity(), 0u);
}

TEST(LargeMappedFile, SeeksBeforeTheStartOrPastTheEndFromTheEndAreRefused) {
    TempFile file;
    ASSERT_TRUE(file.Resize(1000));
    CLargeMappedFile mapped(kWindow);
    ASSERT_TRUE(mapped.OpenMapping(file.fd(), CLargeMappedFile::kAccessRead));
    int cause = 0;
    // For this 1000-byte file, +1 from the end is past the end, and -1001 from the end is before
    // the start; both are refused with kBadSeekCause.
    EXPECT_FALSE(mapped.Seek(1, CLargeMappedFile::kFromEnd, &cause));
    EXPECT_EQ(cause, CLargeMappedFile::kBadSeekCause);
    cause = 0;
    EXPECT_FALSE(mapped.Seek(-1001, CLargeMappedFile::kFromEnd, &cause));
    EXPECT_EQ(cause, CLargeMappedFile::kBadSeekCause);
    ASSERT_TRUE(mapped.Seek(10, CLargeMappedFile::kFromBegin));
    // 10 - 11 = -1, before the start, so the seek fails and the position stays at 10.
    EXPECT_FALSE(mapped.Seek(-11, CLargeMappedFile::kFromCurrent));
    EXPECT_EQ(mapped.GetPosition(), 10u);
    // A seek past the end from the beginning is accepted; only the following read finds nothing.
    EXPECT_TRUE(mapped.Seek(5000, CLargeMappedFile::kFromBegin));
    uint8_t byte;
    EXPECT_EQ(mapped.Read(&byte, 1), 0u) << "past the end nothing is read";
}

// A sparse file above 4 GB with records around the 4 GB boundary: offsets are
// 64-bit all the way to the view.
TEST(LargeMappedFile, FilesAboveFourGigabytesReadNearTheBoundary) {
    TempFile file;
    constexpr uint64_t k4G = uint64_t{1} << 32;
    // The 4 GB + 64 MiB file is made sparse by ftruncate; the test skips on file systems that
    // refuse this size.
    if (!file.Resize(k4G + (64 << 20))) GTEST_SKIP() << "no sparse file of 4 GB here";
    const std::vector<uint8_t> across = Pattern(300, 1);
    const std::vector<uint8_t> above = Pattern(1500, 2);
    const std::vector<uint8_t> last = Pattern(64, 5);
    // These 300 bytes start 100 below the 4 GB mark, so 200 of them lie above it.
    ASSERT_TRUE(file.WriteAt(k4G - 100, across));
    ASSERT_TRUE(file.WriteAt(k4G + 12345, above));
    ASSERT_TRUE(file.WriteAt(k4G + (64 << 20) - 64, last));

    CLargeMappedFile mapped(kWindow);
    ASSERT_TRUE(mapped.OpenMapping(file.fd(), CLargeMappedFile::kAccessRead));
    EXPECT_EQ(mapped.GetLength(), k4G + (64 << 20));
    std::vector<uint8_t> out(300);
    ASSERT_TRUE(mapped.Seek(static_cast<int64_t>(k4G - 100), CLargeMappedFile::kFromBegin));
    ASSERT_EQ(mapped.Read(out.data(), out.size()), out.size());
    EXPECT_EQ(out, across);

    CLargeMappedFile shared(kWindow);
    ASSERT_TRUE(shared.ShareMapping(mapped));
    EXPECT_FALSE(shared.ShareMapping(mapped)) << "has a mapping already";
    ASSERT_TRUE(shared.Seek(static_cast<int64_t>(k4G + 12345), CLargeMappedFile::kFromBegin));
    const uint8_t* start = nullptr;
    const uint8_t* end = nullptr;
    ASSERT_EQ(shared.GetBufferPtr(CLargeMappedFile::kBufferRead, above.size(), &start, &end),
              above.size());
    EXPECT_EQ(std::vector<uint8_t>(start, end), above);
    // A view start near 4 GB shows that the offset k4G + 12345 reached the view in full. Cut to 32
    // bits, that offset would have placed the view near 12345.
    EXPECT_GT(shared.ViewStart(), k4G - kWindow);

    ASSERT_TRUE(shared.Seek(-64, CLargeMappedFile::kFromEnd));
    out.assign(100, 0);
    // Only 64 bytes remain after seeking 64 back from the end, so the 100-byte read returns 64.
    ASSERT_EQ(shared.Read(out.data(), out.size()), 64u);
    out.resize(64);
    EXPECT_EQ(out, last);

    mapped.Close();
    EXPECT_FALSE(mapped.HasMapping());
    // Close drops both the mapping and the length of this object only; shared keeps reading.
    EXPECT_EQ(mapped.GetLength(), 0u);
    ASSERT_TRUE(shared.Seek(static_cast<int64_t>(k4G - 100), CLargeMappedFile::kFromBegin));
    out.assign(300, 0);
    EXPECT_EQ(shared.Read(out.data(), out.size()), 300u) << "the shared mapping outlives the other";
    EXPECT_EQ(out, across);
}

// Another program cuts the file short while it is open: what is left reads as
// before, what is gone reads as nothing, and no read faults. A shared mapping
// finds the same; the object says the file shrank and how long it now is.
TEST(LargeMappedFile, AFileCutShortWhileOpenReadsWhatIsLeft) {
    TempFile file;
    const std::vector<uint8_t> bytes = Pattern(12 << 20, 4);
    ASSERT_TRUE(file.WriteAt(0, bytes));
    CLargeMappedFile mapped(kWindow);
    ASSERT_TRUE(mapped.OpenMapping(file.fd(), CLargeMappedFile::kAccessRead));
    CLargeMappedFile shared(kWindow);
    ASSERT_TRUE(shared.ShareMapping(mapped));
    std::vector<uint8_t> out(100);
    ASSERT_EQ(mapped.Read(out.data(), out.size()), 100u);

    // 6 MiB + 50 bytes remain, half of the 12 MiB written.
    const uint64_t left = (6 << 20) + 50;
    ASSERT_TRUE(file.Resize(left));
    // Shrunk is still false right after the cut; the loop below expects it true only after reads
    // and seeks have met the new length.
    EXPECT_FALSE(mapped.Shrunk());
    for (CLargeMappedFile* reader : {&mapped, &shared}) {
        // 9 MiB is now past the end: the seek succeeds, but the read returns 0 instead of
        // faulting.
        ASSERT_TRUE(reader->Seek(9 << 20, CLargeMappedFile::kFromBegin));
        EXPECT_EQ(reader->Read(out.data(), out.size()), 0u);
        const uint8_t* start = nullptr;
        const uint8_t* end = nullptr;
        ASSERT_TRUE(reader->Seek(static_cast<int64_t>(left - 50), CLargeMappedFile::kFromBegin));
        // Of the 100 bytes asked for, only the 50 before the new end are handed out.
        EXPECT_EQ(reader->GetBufferPtr(CLargeMappedFile::kBufferRead, 100, &start, &end), 50u);
        ASSERT_TRUE(reader->Seek(static_cast<int64_t>(left - 70), CLargeMappedFile::kFromBegin));
        EXPECT_EQ(reader->Read(out.data(), out.size()), 70u) << "up to the new end";
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 70),
                  std::vector<uint8_t>(bytes.begin() + left - 70, bytes.begin() + left));
        EXPECT_TRUE(reader->Shrunk());
        EXPECT_EQ(reader->GetLength(), left);
    }
    // Views are copies, so writing is refused.
    CLargeMappedFile writable(kWindow);
    // mkstemp opened the descriptor read-write, so the refusal comes from CLargeMappedFile.
    EXPECT_FALSE(writable.OpenMapping(file.fd(), CLargeMappedFile::kAccessWrite));
}

}  // namespace
