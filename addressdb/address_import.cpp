#include "addressdb/address_import.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>

#include "addressdb/address_filter_parse.h"
#include "foundation/values/text_file_reader.h"
#include "foundation/values/utf8.h"
#include "foundation/values/windows1252.h"

namespace {

constexpr size_t kReaderBufferSize = 4000;
constexpr char kLineEnd = '\n';
constexpr char kQuote = '"';

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsSeparator(char c) { return c == '\t' || c == ','; }
bool EndsLine(char c) { return c == kLineEnd || c == 0; }

// What stopped a field: a separator (consumed), or the line end (consumed
// too) or the end of the file.
enum class FieldEnd { kSeparator, kLineEnd };

// Bytes of a field kept: room for its characters in the longest UTF-8 form.
// The name rules cut the text to kImportFieldMaxLength characters.
constexpr size_t kImportFieldMaxBytes = 4 * kImportFieldMaxLength;
constexpr char32_t kByteOrderMark = 0xFEFF;

void Keep(std::string& field, char c) {
    if (field.size() < kImportFieldMaxBytes) field.push_back(c);
}

FieldEnd ReadField(CTextFileReader& reader, std::string& field) {
    field.clear();
    while (IsBlank(reader.PeekChar()) && !IsSeparator(reader.PeekChar())) reader.NextChar();
    char c = reader.PeekChar();
    if (c == kQuote) {
        reader.NextChar();
        // A quoted field keeps commas; tabs become blanks. A line end closes
        // an unterminated quote.
        for (c = reader.PeekChar(); c != kQuote && !EndsLine(c); c = reader.PeekChar()) {
            Keep(field, c == '\t' ? ' ' : c);
            reader.NextChar();
        }
        if (c == kQuote) reader.NextChar();
        // What follows the closing quote up to the separator is ignored.
        for (c = reader.PeekChar(); !IsSeparator(c) && !EndsLine(c); c = reader.PeekChar()) {
            reader.NextChar();
        }
    } else {
        for (; !IsSeparator(c) && !EndsLine(c); c = reader.PeekChar()) {
            Keep(field, c);
            reader.NextChar();
        }
    }
    if (c != 0) reader.NextChar();  // the separator or the line end
    return IsSeparator(c) ? FieldEnd::kSeparator : FieldEnd::kLineEnd;
}

// A field cut at its length limit may end inside a UTF-8 sequence; that
// sequence is dropped. A text that is not UTF-8 is read as Windows-1252 (whose
// letters above 0xBF look like UTF-8 lead bytes, so a field that was not cut
// is never shortened).
std::string AsUtf8(std::string_view text, bool mayBeCut) {
    if (IsUtf8(text)) return std::string(text);
    size_t cut = text.size();
    for (size_t back = 1; mayBeCut && back <= std::min<size_t>(3, text.size()); ++back) {
        const unsigned char c = static_cast<unsigned char>(text[text.size() - back]);
        if ((c & 0xC0) == 0xC0) {
            cut = text.size() - back;
            break;
        }
        if ((c & 0xC0) != 0x80) break;
    }
    if (cut < text.size() && IsUtf8(text.substr(0, cut))) return std::string(text.substr(0, cut));
    return Windows1252ToUtf8(text);
}

// C0 and C1 controls and DEL: they have no place in a name shown in lists
// and dumps.
bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// ---------------------------------------------------------------------------
// File encodings

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

enum class Encoding { kBytes, kUtf16Le, kUtf16Be };

// The encoding the first bytes show, and the length of its byte-order mark.
// UTF-16 without a mark shows itself by the zero byte of its first
// character (import files start with an address or a quote).
Encoding DetectEncoding(std::span<const uint8_t> first, size_t& markLength) {
    markLength = 0;
    if (first.size() >= 3 && first[0] == 0xEF && first[1] == 0xBB && first[2] == 0xBF) {
        markLength = 3;
        return Encoding::kBytes;
    }
    if (first.size() < 2) return Encoding::kBytes;
    if (first[0] == 0xFF && first[1] == 0xFE) {
        markLength = 2;
        return Encoding::kUtf16Le;
    }
    if (first[0] == 0xFE && first[1] == 0xFF) {
        markLength = 2;
        return Encoding::kUtf16Be;
    }
    if (first[0] != 0 && first[1] == 0) return Encoding::kUtf16Le;
    if (first[0] == 0 && first[1] != 0) return Encoding::kUtf16Be;
    return Encoding::kBytes;
}

// Writes the UTF-16 text that follows in `in` to `out` as UTF-8. False when
// it is not UTF-16 (an unpaired surrogate, an odd byte at the end) or the
// copy failed: such a file is not read at all.
bool TranscodeUtf16(std::FILE* in, std::FILE* out, bool bigEndian) {
    constexpr size_t kBlock = 4096;
    uint8_t block[kBlock];
    std::string utf8;
    char32_t high = 0;  // a high surrogate waiting for its low one
    uint8_t carry = 0;
    bool carrying = false;
    for (;;) {
        const size_t n = std::fread(block, 1, kBlock, in);
        if (n == 0) break;
        utf8.clear();
        for (size_t i = 0; i < n; ++i) {
            if (!carrying) {
                carry = block[i];
                carrying = true;
                continue;
            }
            carrying = false;
            const char32_t unit =
                bigEndian ? (char32_t{carry} << 8) | block[i] : (char32_t{block[i]} << 8) | carry;
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                if (high) return false;
                high = unit;
                continue;
            }
            if (unit >= 0xDC00 && unit <= 0xDFFF) {
                if (!high) return false;
                AppendUtf8(utf8, 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
                high = 0;
                continue;
            }
            if (high) return false;
            AppendUtf8(utf8, unit);
        }
        if (std::fwrite(utf8.data(), 1, utf8.size(), out) != utf8.size()) return false;
    }
    return !carrying && !high && !std::ferror(in) && std::fflush(out) == 0;
}

// A temporary file in the temporary folder that no name reaches and that
// goes with its last descriptor.
FilePtr AnonymousTempFile() {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error) return nullptr;
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        // File systems without O_TMPFILE: a unique name, removed at once.
        std::string name = (folder / "vexa-import-XXXXXX").string();
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) return nullptr;
        ::unlink(name.c_str());
    }
    FilePtr file(::fdopen(fd, "w+b"));
    if (!file) ::close(fd);
    return file;
}

// The file as 8-bit text for the reader: UTF-16 is turned into UTF-8 in a
// temporary file first; a UTF-8 byte-order mark is passed over. Null when the
// file cannot be read or is not the UTF-16 it claims to be.
FilePtr OpenAsEightBit(const std::filesystem::path& path) {
    FilePtr file(std::fopen(path.c_str(), "rbe"));
    if (!file) return nullptr;
    uint8_t first[3] = {};
    const size_t got = std::fread(first, 1, sizeof first, file.get());
    size_t markLength = 0;
    const Encoding encoding = DetectEncoding({first, got}, markLength);
    if (std::fseek(file.get(), static_cast<long>(markLength), SEEK_SET) != 0) return nullptr;
    if (encoding == Encoding::kBytes) return file;
    FilePtr utf8 = AnonymousTempFile();
    if (!utf8 || !TranscodeUtf16(file.get(), utf8.get(), encoding == Encoding::kUtf16Be) ||
        std::fseek(utf8.get(), 0, SEEK_SET) != 0) {
        return nullptr;
    }
    return utf8;
}

}  // namespace

bool IsAddressImportFile(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".txt" || extension == ".csv";
}

std::string ImportedAddressName(std::string_view bytes, bool cutAtLimit) {
    const std::string utf8 = AsUtf8(bytes, cutAtLimit);
    std::string name;
    size_t characters = 0;
    for (size_t at = 0; at < utf8.size() && characters < kImportFieldMaxLength;) {
        size_t length = 1;
        const std::optional<char32_t> c = DecodeUtf8(std::string_view(utf8).substr(at), length);
        const bool leadingMark = c && *c == kByteOrderMark && characters == 0;
        if (c && !IsControl(*c) && !leadingMark) {
            name.append(utf8, at, length);
            ++characters;
        }
        at += length;
    }
    return std::string(TrimWhiteSpace(name));
}

bool ReadAddressImportFile(const std::filesystem::path& path,
                           const std::function<void(const AddressImportLine&)>& line) {
    // Only a regular file: a directory reads as empty and a device or pipe
    // may never end.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return false;
    const FilePtr file = OpenAsEightBit(path);
    if (!file) return false;
    // The reader takes the text from the file's position on.
    if (::lseek(::fileno(file.get()), std::ftell(file.get()), SEEK_SET) < 0) return false;
    CTextFileReader reader(kReaderBufferSize, 0);
    if (!reader.Attach(::fileno(file.get()))) return false;
    std::string first;
    std::string second;
    while (!reader.AtEnd()) {
        const uint32_t lineNumber = reader.LineNumber();
        if (ReadField(reader, first) != FieldEnd::kSeparator) continue;  // one field only
        const FieldEnd end = ReadField(reader, second);
        if (end == FieldEnd::kSeparator) reader.SkipLine();  // further fields
        // An address is plain text: its first kImportFieldMaxLength bytes count.
        const std::string_view address =
            TrimWhiteSpace(std::string_view(first).substr(0, kImportFieldMaxLength));
        if (address.empty()) continue;
        std::string name = ImportedAddressName(second, second.size() >= kImportFieldMaxBytes);
        if (name.empty()) continue;
        line(AddressImportLine{lineNumber, std::string(address), std::move(name)});
    }
    return true;
}
