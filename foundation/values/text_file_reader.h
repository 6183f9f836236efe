#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

// A buffered reader of 8-bit text files with line counting and three token
// readers. CR, LF and CR LF each read as one line end "\n"; 0 means the end of
// the file (a zero byte inside the file reads as a blank). Blanks are spaces
// and tabs. No reader consumes the line end that stops it, except ReadNumber
// after a seven-digit number.
class CTextFileReader {
  public:
    // Longest word and rest-of-line text, in bytes.
    static constexpr size_t kMaxTokenLength = 39;
    // Most digits a number may have.
    static constexpr int kMaxNumberDigits = 7;

    CTextFileReader(size_t bufferSize, size_t lookBackSize);
    ~CTextFileReader();
    CTextFileReader(const CTextFileReader&) = delete;
    CTextFileReader& operator=(const CTextFileReader&) = delete;

    // Opens the file for reading and fills the buffer; false when the reader
    // already has a file or the file cannot be opened.
    bool Open(const std::filesystem::path& path);
    // Reads from an open file descriptor, which stays the caller's.
    bool Attach(int fd);

    // The next character, consumed.
    char NextChar();
    // The next character, not consumed.
    char PeekChar();
    bool AtEnd() { return PeekChar() == 0; }
    // Skips the blanks of the current line; returns the first other character
    // (not consumed), "\n" at the line end.
    char SkipBlanks();
    // Consumes the rest of the current line, its line end included.
    void SkipLine();

    // After the blanks, a decimal number or a hexadecimal one behind "0x"/"0X"
    // of at most seven digits (the character after a seventh digit is consumed
    // and dropped). When no number starts here the rest of the line is skipped
    // (unless the line already ended) and false is returned.
    bool ReadNumber(uint32_t& out);
    // After the blanks, the characters up to the next blank, the first
    // kMaxTokenLength of them kept; false at the end of the line or file.
    bool ReadWord(std::string& out);
    // Only when the next character is a blank: the rest of the line after the
    // blanks, tabs turned into blanks, at most kMaxTokenLength kept, trailing
    // blanks removed; true when something remains.
    bool ReadRestOfLine(std::string& out);

    // Starts at 1 and counts line ends.
    uint32_t LineNumber() const { return lineNumber_; }
    // File offset of the first character of the current line.
    int64_t LineStartOffset() const { return lineStart_; }
    // File offset of the next character.
    int64_t Offset() const { return bufferOffset_ + (cursor_ - BufferStart()); }

  private:
    bool Fill();
    char* BufferStart() const { return memory_.get() + lookBackSize_; }
    void Consume() { ++cursor_; }

    const size_t bufferSize_;
    const size_t lookBackSize_;
    std::unique_ptr<char[]> memory_;  // look-back + buffer + 1
    char* cursor_;
    char* end_;
    int fd_ = -1;
    bool ownsFile_ = false;
    bool lastFillShort_ = false;
    uint32_t lineNumber_ = 1;
    int64_t lineStart_ = 0;
    int64_t bufferOffset_;
};
