#include "foundation/values/text_file_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class TextFileReaderTest : public testing::Test {
  protected:
    void SetUp() override {
        std::string dir = (fs::temp_directory_path() / "vexa-reader-XXXXXX").string();
        ASSERT_NE(mkdtemp(dir.data()), nullptr);
        folder_ = dir;
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path Write(const std::string& content) {
        const fs::path path = folder_ / ("f" + std::to_string(count_++));
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    fs::path folder_;
    int count_ = 0;
};

TEST_F(TextFileReaderTest, EveryLineEndReadsAsOneNewLine) {
    // Buffer sizes that put a CR last in one fill and its LF first in the next.
    for (size_t bufferSize : {1, 2, 3, 4000}) {
        SCOPED_TRACE(bufferSize);
        CTextFileReader reader(bufferSize, 1);
        ASSERT_TRUE(reader.Open(Write("a\r\nb\rc\nd")));
        std::string text;
        for (char c; (c = reader.NextChar()) != 0;) {
            text += c;
            if (c == 'd') {
                EXPECT_EQ(reader.LineStartOffset(), 7);
            }
        }
        EXPECT_EQ(text, "a\nb\nc\nd");
        EXPECT_EQ(reader.LineNumber(), 4u);
        EXPECT_TRUE(reader.AtEnd());
    }
}

TEST_F(TextFileReaderTest, ReadNumber) {
    struct Case {
        const char* text;
        bool ok;
        uint32_t value;
        const char* nextWord;  // what ReadWord finds afterwards
        uint32_t line;         // line number afterwards
    };
    const Case cases[] = {
        {"  0x1F rest", true, 31, "rest", 1},
        {"12345678 next", true, 1234567, "next", 1},  // no digit of the token is left
        {"123456789", true, 1234567, "9", 1},
        {"1234567\nnext", true, 1234567, "next", 2},  // the dropped character was the line end
        {"0X7fg", true, 0x7F, "g", 1},
        {"0 zero", true, 0, "zero", 1},
        {"abc\nnext", false, 0, "next", 2},   // the rest of the line is skipped
        {"   \nnext", false, 0, nullptr, 1},  // the line had ended: nothing skipped
        {"0x\nnext", false, 0, nullptr, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CTextFileReader reader(4000, 0);
        ASSERT_TRUE(reader.Open(Write(c.text)));
        uint32_t value = 0;
        EXPECT_EQ(reader.ReadNumber(value), c.ok);
        if (c.ok) {
            EXPECT_EQ(value, c.value);
        }
        std::string word;
        EXPECT_EQ(reader.ReadWord(word), c.nextWord != nullptr);
        if (c.nextWord) {
            EXPECT_EQ(word, c.nextWord);
        }
        EXPECT_EQ(reader.LineNumber(), c.line);
    }
}

TEST_F(TextFileReaderTest, ReadWordKeepsThirtyNineCharactersAndStopsAtTheLineEnd) {
    const std::string longWord(45, 'w');
    CTextFileReader reader(16, 4);
    ASSERT_TRUE(reader.Open(Write(" " + longWord + "\tnext\n\nlast")));
    std::string word;
    ASSERT_TRUE(reader.ReadWord(word));
    EXPECT_EQ(word, longWord.substr(0, 39));
    ASSERT_TRUE(reader.ReadWord(word));
    EXPECT_EQ(word, "next");
    EXPECT_FALSE(reader.ReadWord(word));  // line end, not consumed
    EXPECT_EQ(reader.LineNumber(), 1u);
    reader.SkipLine();
    EXPECT_FALSE(reader.ReadWord(word));  // empty line
    reader.SkipLine();
    ASSERT_TRUE(reader.ReadWord(word));
    EXPECT_EQ(word, "last");
    EXPECT_FALSE(reader.ReadWord(word));  // end of file
}

TEST_F(TextFileReaderTest, ReadRestOfLine) {
    CTextFileReader reader(4000, 0);
    const std::string longRest(50, 'r');
    ASSERT_TRUE(reader.Open(Write("\tname\twith tab  \nx y\n " + longRest + "\n \t \nz")));
    std::string text;
    ASSERT_TRUE(reader.ReadRestOfLine(text));
    EXPECT_EQ(text, "name with tab");
    reader.SkipLine();
    EXPECT_FALSE(reader.ReadRestOfLine(text));  // not at a blank
    reader.SkipLine();
    ASSERT_TRUE(reader.ReadRestOfLine(text));
    EXPECT_EQ(text, longRest.substr(0, 39));
    EXPECT_EQ(reader.PeekChar(), '\n');  // the rest of the long line was skipped
    reader.SkipLine();
    EXPECT_FALSE(reader.ReadRestOfLine(text));  // only blanks
    EXPECT_EQ(reader.LineNumber(), 4u);
}

TEST_F(TextFileReaderTest, OpeningAndOddBytes) {
    CTextFileReader reader(8, 2);
    EXPECT_FALSE(reader.Open(folder_ / "missing"));
    const fs::path path = Write(std::string("a\0b", 3));
    ASSERT_TRUE(reader.Open(path));
    EXPECT_FALSE(reader.Open(path));  // already has a file
    std::string word;
    ASSERT_TRUE(reader.ReadWord(word));
    EXPECT_EQ(word, "a");  // a zero byte reads as a blank, not as the end
    ASSERT_TRUE(reader.ReadWord(word));
    EXPECT_EQ(word, "b");

    CTextFileReader attached(8, 2);
    const int fd = ::open(Write("12").c_str(), O_RDONLY);
    ASSERT_TRUE(attached.Attach(fd));
    uint32_t value = 0;
    EXPECT_TRUE(attached.ReadNumber(value));
    EXPECT_EQ(value, 12u);
    EXPECT_EQ(::close(fd), 0);  // still the caller's
}

}  // namespace
