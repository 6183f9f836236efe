#include "addressdb/address_import.h"

#include <algorithm>
#include <cctype>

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

void Keep(std::string& field, char c) {
    if (field.size() < kImportFieldMaxLength) field.push_back(c);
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

}  // namespace

bool IsAddressImportFile(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".txt" || extension == ".csv";
}

bool ReadAddressImportFile(const std::filesystem::path& path,
                           const std::function<void(const AddressImportLine&)>& line) {
    // Only a regular file: a directory reads as empty and a device or pipe
    // may never end.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return false;
    CTextFileReader reader(kReaderBufferSize, 0);
    if (!reader.Open(path)) return false;
    std::string first;
    std::string second;
    while (!reader.AtEnd()) {
        const uint32_t lineNumber = reader.LineNumber();
        if (ReadField(reader, first) != FieldEnd::kSeparator) continue;  // one field only
        const FieldEnd end = ReadField(reader, second);
        if (end == FieldEnd::kSeparator) reader.SkipLine();  // further fields
        const std::string_view address = TrimWhiteSpace(first);
        const std::string_view name = TrimWhiteSpace(second);
        if (address.empty() || name.empty()) continue;
        std::string utf8 = AsUtf8(name, second.size() >= kImportFieldMaxLength);
        if (utf8.empty()) continue;
        line(AddressImportLine{lineNumber, std::string(address), std::move(utf8)});
    }
    return true;
}
