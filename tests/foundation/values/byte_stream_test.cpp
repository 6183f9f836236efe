#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "foundation/values/file_byte_stream.h"
#include "foundation/values/memory_byte_stream.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The same sequence of calls on both kinds of stream gives the same results.
void ExerciseStream(ByteStream& s) {
    EXPECT_TRUE(s.Write(Bytes{1, 2, 3, 4}));
    EXPECT_EQ(s.Position(), 4u);
    ASSERT_TRUE(s.Seek(1));
    Bytes two(2);
    size_t count = 0;
    EXPECT_TRUE(s.Read(two, count));
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(two, (Bytes{2, 3}));
    EXPECT_TRUE(s.Write(Bytes{9}));  // right after a read
    ASSERT_TRUE(s.Seek(6));          // past the end: the gap fills with zeros
    EXPECT_TRUE(s.Write(Bytes{7}));
    EXPECT_EQ(s.Size(), 7u);
    ASSERT_TRUE(s.Seek(0));
    Bytes all(10);
    EXPECT_TRUE(s.Read(all, count));
    EXPECT_EQ(count, 7u);
    all.resize(count);
    EXPECT_EQ(all, (Bytes{1, 2, 3, 9, 0, 0, 7}));
    EXPECT_TRUE(s.Read(all, count));  // at the end
    EXPECT_EQ(count, 0u);
    ASSERT_TRUE(s.Seek(100));
    EXPECT_TRUE(s.Read(all, count));
    EXPECT_EQ(count, 0u);
}

TEST(ByteStream, Memory) {
    MemoryByteStream s;
    ExerciseStream(s);
    EXPECT_EQ(s.Data(), (Bytes{1, 2, 3, 9, 0, 0, 7}));
}

TEST(ByteStream, File) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("vexa_bytes_" + std::to_string(::getpid()));
    FileByteStream s;
    ASSERT_TRUE(s.Open(path, FileByteStream::Mode::Create));
    ExerciseStream(s);
    EXPECT_TRUE(s.Close());
    EXPECT_EQ(std::filesystem::file_size(path), 7u);

    ASSERT_TRUE(s.Open(path, FileByteStream::Mode::Read));
    EXPECT_FALSE(s.Write(Bytes{1}) && s.Flush());  // read only
    EXPECT_TRUE(s.Close());
    std::filesystem::remove(path);

    EXPECT_FALSE(s.Open(path, FileByteStream::Mode::Read));
    EXPECT_EQ(s.LastErrno(), ENOENT);
    size_t count = 1;
    Bytes out(1);
    EXPECT_FALSE(s.Read(out, count));
    EXPECT_EQ(count, 0u);
}

}  // namespace
