#include "richtext/rtf_stream.h"

#include <charconv>
#include <cstring>
#include <optional>

#include "foundation/values/utf8.h"
#include "foundation/values/windows1252.h"

namespace {

struct Rgb {
    uint8_t red, green, blue;
};

// An entry's position is the number that a \cf word selects: 0 is black and 2 is red, as
// RtfColorBlack and RtfColorRed use.
constexpr std::array<Rgb, rtfstream::kColorCount> kColorTable = {{
    {0, 0, 0},
    {255, 255, 255},
    {255, 0, 0},
    {0, 255, 0},
    {0, 0, 255},
    {128, 0, 0},
    {0, 128, 0},
    {0, 0, 128},
    {255, 0, 255},
    {128, 0, 128},
    {192, 192, 192},
    {128, 128, 128},
}};

// Everything but white prints black when colours are off.
constexpr std::array<Rgb, rtfstream::kColorCount> kBlackAndWhiteTable = {{
    {0, 0, 0},
    {255, 255, 255},
}};

// The base letters of Latin Extended-A (U+0100 to U+017F), the closest
// character Windows-1252 offers; '?' where it offers none. Letters the
// code page holds itself (U+0152, U+0153, U+0160, U+0161, U+0178, U+017D,
// U+017E) are found before this table is asked.
constexpr std::string_view kLatinExtendedA =
    "AaAaAaCcCcCcCcDd"   // 0100
    "DdEeEeEeEeEeGgGg"   // 0110
    "GgGgHhHhIiIiIiIi"   // 0120
    "Ii??JjKk?LlLlLlL"   // 0130
    "lLlNnNnNnn??OoOo"   // 0140
    "Oo??RrRrRrSsSsSs"   // 0150
    "??TtTtTtUuUuUuUu"   // 0160
    "UuUuWwYy?ZzZz???";  // 0170
// ToAnsi indexes the table by the unit minus 0x0100, so it must cover all 0x80 units up to U+017F.
static_assert(kLatinExtendedA.size() == 0x80);

// The Windows-1252 byte of one UTF-16 unit: the code page's own character,
// else the closest one ("best fit"), else '?'.
uint8_t ToAnsi(char16_t unit) {
    // The code page is asked first, so letters it holds inside U+0100 to U+017F never reach the
    // table.
    if (const std::optional<uint8_t> exact = CodePointToWindows1252(unit)) return *exact;
    if (unit >= 0x0100 && unit <= 0x017F) {
        return static_cast<uint8_t>(kLatinExtendedA[unit - 0x0100]);
    }
    // Full-width ASCII forms map by a fixed offset: U+FF21 minus 0xFEE0 gives 0x41, 'A'.
    if (unit >= 0xFF01 && unit <= 0xFF5E) return static_cast<uint8_t>(unit - 0xFEE0);  // full width
    if (unit == 0x3000) return ' ';  // ideographic space
    return '?';
}

bool IsRtfSpecial(uint8_t byte) { return byte == '\\' || byte == '{' || byte == '}'; }

// To the body or to a header string.
template <class Out>
void AppendDecimal(Out& out, long long value) {
    // Twenty-four bytes hold any long long in decimal, which takes at most 20 characters with its
    // sign.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, static_cast<size_t>(result.ptr - digits));
}

}  // namespace

rtfstream::rtfstream() { Reset(); }

void rtfstream::SetFontName(std::string_view name) {
    // fontNamed_ guards this shortcut: after a Reset, fontIndex_ is 0 while the table may be
    // empty, so fonts_[0] must not be read.
    if (fontNamed_ && fonts_[fontIndex_] == name) return;
    size_t index = 0;
    while (index < fonts_.size() && fonts_[index] != name) ++index;
    if (index == fonts_.size()) fonts_.emplace_back(name);
    fontNamed_ = true;
    fontIndex_ = static_cast<int>(index);
    ControlWord("\\f", fontIndex_);
}

void rtfstream::SelectFont(int index) {
    // The current index writes nothing, and an index outside the table leaves both the state and
    // the body unchanged.
    if (index == fontIndex_) return;
    if (index < 0 || static_cast<size_t>(index) >= fonts_.size()) return;
    fontNamed_ = true;
    fontIndex_ = index;
    ControlWord("\\f", index);
}

void rtfstream::SetFontSize(int points) {
    if (points == fontSize_ || points <= 0) return;
    fontSize_ = points;
    // \fs counts half points, so 10 points is written as \fs20.
    ControlWord("\\fs", 2LL * points);
}

void rtfstream::SetLineSpacing(int twips) { ControlWord("\\sl", twips); }

void rtfstream::SetColor(int index) {
    // Unlike the font setters, the colour is written every time, even when it has not changed.
    color_ = index;
    ControlWord("\\cf", index);
}

void rtfstream::PushColor() {
    // Once kStackSize entries are saved, a further push saves nothing, and a pop from an empty
    // stack does nothing.
    if (colorDepth_ < kStackSize) colorStack_[colorDepth_++] = color_;
}

void rtfstream::PopColor() {
    if (colorDepth_ > 0) SetColor(colorStack_[--colorDepth_]);
}

void rtfstream::PushFont() {
    if (fontDepth_ < kStackSize) fontStack_[fontDepth_++] = {fontIndex_, fontSize_};
}

void rtfstream::PopFont() {
    if (fontDepth_ == 0) return;
    const SavedFont saved = fontStack_[--fontDepth_];
    // Restoring goes through the setters, so an unchanged index or size writes no control word,
    // and a saved index the table no longer holds is skipped.
    SelectFont(saved.index);
    SetFontSize(saved.size);
}

void rtfstream::Tab(int count) {
    if (count <= 0) return;
    // Each \tab is ended by the backslash of the next one; the single blank ends the last, so
    // three tabs give "\tab\tab\tab ".
    for (int i = 0; i < count; ++i) text_.append("\\tab");
    text_.push_back(' ');
}

void rtfstream::WriteUnit(char16_t unit) {
    const uint8_t byte = ToAnsi(unit);
    // A unit gets an escape when the code page cannot hold it: any unit from 0x100 up, or a
    // smaller one that came back as '?' without being '?' itself.
    if (unit >= 0x100 || (byte == '?' && unit != u'?')) {
        // The number is a signed 16-bit value. A fallback byte that would read
        // as part of the number (a digit) or as its delimiter (a blank) gets a
        // delimiter blank of its own first.
        text_.append("\\u");
        AppendDecimal(text_, unit > 0x7FFF ? unit - 0x10000 : unit);
        if ((byte >= '0' && byte <= '9') || byte == ' ') text_.push_back(' ');
    }
    // The byte written after the escape, or alone, is itself escaped when it is a backslash or a
    // brace.
    if (IsRtfSpecial(byte)) text_.push_back('\\');
    text_.push_back(static_cast<char>(byte));
}

void rtfstream::WriteWide(std::u16string_view text) {
    for (const char16_t unit : text) WriteUnit(unit);
}

void rtfstream::WriteUtf8(std::string_view text) {
    while (!text.empty()) {
        // Plain ASCII goes through in one piece.
        size_t plain = 0;
        // Scans the longest leading run of ASCII bytes that need no escape, so it can be appended
        // in one piece.
        while (plain < text.size()) {
            const auto b = static_cast<uint8_t>(text[plain]);
            if (b >= 0x80 || IsRtfSpecial(b)) break;
            ++plain;
        }
        text_.append(text.substr(0, plain));
        text.remove_prefix(plain);
        if (text.empty()) break;
        size_t length;
        // A malformed sequence is written as U+FFFD.
        const char32_t cp = DecodeUtf8(text, length).value_or(0xFFFD);
        text.remove_prefix(length);
        // Code points above U+FFFF become a surrogate pair: for U+1F600, 0xF600 remains after the
        // subtraction, giving 0xD83D and 0xDE00, and each unit is written with its own escape.
        if (cp >= 0x10000) {
            WriteUnit(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            WriteUnit(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            WriteUnit(static_cast<char16_t>(cp));
        }
    }
}

void rtfstream::Reset() {
    // The font table is kept, so font indices written before the Reset still name the same faces.
    text_.clear();
    lineTags_.clear();
    fontNamed_ = false;
    fontIndex_ = 0;
    color_ = 0;
    fontDepth_ = 0;
    colorDepth_ = 0;
    defaultTab_ = kDefaultTab;
    colorOutput_ = true;
    hexNumbers_ = false;
    fontSize_ = kDefaultFontSize;
    // Every reset body opens with the default size, "\fs20 ", which matches fontSize_.
    ControlWord("\\fs", 2 * kDefaultFontSize);
}

void rtfstream::Clear() {
    fonts_.clear();
    Reset();
}

void rtfstream::AppendHeader(std::string& out) const {
    // \deff0 makes font 0 the default.
    out.append("{\\rtf1\\ansi\\deff0\\deftab");
    AppendDecimal(out, defaultTab_);
    out.append("{\\fonttbl");
    // With no face named, an Arial entry 0 is still written so that \f0 resolves.
    if (fonts_.empty()) out.append("{\\f0\\fnil Arial;}");
    for (size_t i = 0; i < fonts_.size(); ++i) {
        out.append("{\\f");
        AppendDecimal(out, static_cast<long long>(i));
        out.append("\\fnil ");
        out.append(fonts_[i]);
        out.append(";}");
    }
    out.append("}\n{\\colortbl");
    // Only the first two black-and-white entries are given; the other ten are value-initialised to
    // 0,0,0, so every colour index past 1 exists and prints black.
    for (const Rgb& c : colorOutput_ ? kColorTable : kBlackAndWhiteTable) {
        out.append("\\red");
        AppendDecimal(out, c.red);
        out.append("\\green");
        AppendDecimal(out, c.green);
        out.append("\\blue");
        AppendDecimal(out, c.blue);
        out.push_back(';');
    }
    out.append("}\n");
}

std::string rtfstream::Header() const {
    std::string header;
    AppendHeader(header);
    return header;
}

std::string rtfstream::Document() const {
    std::string document;
    AppendHeader(document);
    document.append(text_.View());
    // Closes the group that "{\rtf1" opens in the header.
    document.push_back('}');
    return document;
}

rtfstream& rtfstream::WriteSigned(long long v, size_t width) {
    if (!hexNumbers_) {
        AppendDecimal(text_, v);
        return *this;
    }
    auto bits = static_cast<unsigned long long>(v);
    // Masking to the caller's width shows -1 from an int as FFFFFFFF rather than sixteen Fs;
    // 8-byte types skip the mask, because a 64-bit shift would be undefined.
    if (width < sizeof bits) bits &= (1ULL << (8 * width)) - 1;
    return WriteUnsigned(bits);
}

rtfstream& rtfstream::WriteUnsigned(unsigned long long v) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, v, hexNumbers_ ? 16 : 10);
    for (char* p = digits; p != result.ptr; ++p) {
        // to_chars writes hexadecimal letters in lower case; they are raised to upper case here.
        if (*p >= 'a' && *p <= 'f') *p = static_cast<char>(*p - 'a' + 'A');
    }
    text_.append(digits, static_cast<size_t>(result.ptr - digits));
    return *this;
}

void rtfstream::ControlWord(std::string_view word, long long value) {
    // Word, number and blank in one piece.
    char* const out = text_.Room(word.size() + 24);
    std::memcpy(out, word.data(), word.size());
    char* const end = std::to_chars(out + word.size(), out + word.size() + 23, value).ptr;
    *end = ' ';
    text_.Commit(static_cast<size_t>(end + 1 - out));
}

// These manipulators are used through operator<<(Manipulator).
rtfstream& RtfColorBlack(rtfstream& stream) {
    stream.SetColor(0);
    return stream;
}

rtfstream& RtfColorRed(rtfstream& stream) {
    stream.SetColor(2);
    return stream;
}
