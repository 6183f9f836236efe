#include "foundation/values/text_file_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

int DigitValue(char c, uint32_t base) {
    int value = -1;
    if (c >= '0' && c <= '9') value = c - '0';
    if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
    return value >= 0 && static_cast<uint32_t>(value) < base ? value : -1;
}

}  // namespace

CTextFileReader::CTextFileReader(size_t bufferSize, size_t lookBackSize)
    : bufferSize_(std::max<size_t>(bufferSize, 1)),
      lookBackSize_(lookBackSize),
      memory_(new char[lookBackSize_ + bufferSize_ + 1]()),
      cursor_(BufferStart()),
      end_(BufferStart()),
      bufferOffset_(-static_cast<int64_t>(bufferSize_)) {}

CTextFileReader::~CTextFileReader() {
    if (ownsFile_) ::close(fd_);
}

bool CTextFileReader::Open(const std::filesystem::path& path) {
    if (fd_ >= 0) return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    fd_ = fd;
    ownsFile_ = true;
    Fill();
    return true;
}

bool CTextFileReader::Attach(int fd) {
    if (fd_ >= 0 || fd < 0) return false;
    fd_ = fd;
    ownsFile_ = false;
    Fill();
    return true;
}

bool CTextFileReader::Fill() {
    if (fd_ < 0 || lastFillShort_) return false;
    // Keep the tail of the previous fill in front of the buffer.
    const size_t keep = std::min(lookBackSize_, static_cast<size_t>(end_ - memory_.get()));
    std::memmove(BufferStart() - keep, end_ - keep, keep);
    bufferOffset_ += static_cast<int64_t>(bufferSize_);

    size_t total = 0;
    while (total < bufferSize_) {
        const ssize_t n = ::read(fd_, BufferStart() + total, bufferSize_ - total);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // end of file; a read error ends the text as well
        total += static_cast<size_t>(n);
    }
    // A zero byte would read as the end of the file.
    std::replace(BufferStart(), BufferStart() + total, '\0', ' ');
    cursor_ = BufferStart();
    end_ = cursor_ + total;
    *end_ = '\0';
    lastFillShort_ = total < bufferSize_;
    return total > 0;
}

char CTextFileReader::PeekChar() {
    if (cursor_ == end_ && !Fill()) return 0;
    return *cursor_ == '\r' ? '\n' : *cursor_;
}

char CTextFileReader::NextChar() {
    if (cursor_ == end_ && !Fill()) return 0;
    char c = *cursor_++;
    if (c == '\r') {
        // The LF of a CR LF pair may be the first byte of the next fill.
        if (cursor_ == end_) Fill();
        if (cursor_ != end_ && *cursor_ == '\n') ++cursor_;
        c = '\n';
    }
    if (c == '\n') {
        ++lineNumber_;
        lineStart_ = Offset();
    }
    return c;
}

char CTextFileReader::SkipBlanks() {
    char c;
    while (IsBlank(c = PeekChar())) Consume();
    return c;
}

void CTextFileReader::SkipLine() {
    char c;
    do {
        c = NextChar();
    } while (c != '\n' && c != 0);
}

bool CTextFileReader::ReadNumber(uint32_t& out) {
    char c = SkipBlanks();
    uint32_t base = 10;
    uint32_t value = 0;
    int digits = 0;
    if (c == '0') {
        Consume();
        c = PeekChar();
        if (c == 'x' || c == 'X') {
            Consume();
            base = 16;
        } else {
            digits = 1;
        }
    }
    while (true) {
        if (digits == kMaxNumberDigits) {
            NextChar();
            break;
        }
        c = PeekChar();
        const int digit = DigitValue(c, base);
        if (digit < 0) break;
        Consume();
        value = value * base + static_cast<uint32_t>(digit);
        ++digits;
    }
    if (digits == 0) {
        if (c != '\n' && c != 0) SkipLine();
        return false;
    }
    out = value;
    return true;
}

bool CTextFileReader::ReadWord(std::string& out) {
    char c = SkipBlanks();
    if (c == '\n' || c == 0) return false;
    out.clear();
    while (!IsBlank(c = PeekChar()) && c != '\n' && c != 0) {
        if (out.size() < kMaxTokenLength) out += c;  // the rest of a longer word is dropped
        Consume();
    }
    return true;
}

bool CTextFileReader::ReadRestOfLine(std::string& out) {
    if (!IsBlank(PeekChar())) return false;
    char c = SkipBlanks();
    out.clear();
    while ((c = PeekChar()) != '\n' && c != 0) {
        if (out.size() < kMaxTokenLength) out += c == '\t' ? ' ' : c;
        Consume();
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return !out.empty();
}
