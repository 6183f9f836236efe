#include "decode/dump_writer.h"

#include <array>
#include <cassert>
#include <cstring>

#include "decode/decode_data_elem.h"
#include "decode/field_readers.h"
#include "decode/fixed_text.h"
#include "decode/packet.h"
#include "decode/rtf_line_ends.h"
#include "decode/telnet_unescape.h"
#include "resources/string_table.h"

namespace {

constexpr std::string_view kLineEnd = "\\par ";
constexpr int kMaxLevel = 10;
// Twips of line height per point of font size, the same on both panes.
constexpr int kLineSpacingPerPoint = 24;
// A chain of dumps deeper than this is a loop of protocols that consume
// nothing (or a hostile nesting); it ends with an error.
constexpr int kMaxHandOverDepth = 64;

constexpr uint32_t kStringDest = 137;
constexpr uint32_t kStringSrc = 139;
constexpr uint32_t kStringNoDecoder = 142;

std::string_view ErrorText(int code) {
    switch (code) {
        case kErrUnexpectedEnd:
            return "Unexpected end of packet";
        case kErrUnknownProtocolId:
            return "Unknown protocol id";
        case kErrUnknownVersion:
            return "Unknown version";
        case kErrHeaderCorrupted:
            return "Header corrupted";
        case kErrLengthMismatch:
            return "Length mismatch";
        case kErrDecodeError:
            return "Decode error";
        case kErrWrongOffset:
            return "Wrong offset";
        case kErrUnknownParameter:
            return "Unknown parameter";
        default:
            return "Unknown error";
    }
}

// A byte's hex pair and the blank after it, with a fourth byte so that a
// pair is stored in one move (the next pair overwrites the fourth).
constexpr auto kHexPairs = [] {
    constexpr char kHex[] = "0123456789ABCDEF";
    std::array<std::array<char, 4>, 256> pairs{};
    for (int b = 0; b < 256; ++b) pairs[b] = {kHex[b >> 4], kHex[b & 0xF], ' ', ' '};
    return pairs;
}();

}  // namespace

rtfstream& SelectDestColor(rtfstream& pane) {
    pane.SetColor(kDumpDestColor);
    return pane;
}

rtfstream& SelectSrcColor(rtfstream& pane) {
    pane.SetColor(kDumpSrcColor);
    return pane;
}

rtfstream& SelectMarkColor(rtfstream& pane) {
    pane.SetColor(kDumpDarkRed);
    return pane;
}

CDumpWriter::CDumpWriter(rtfctrlstream& textPane, rtfctrlstream& hexPane,
                         const DumpWriterSettings& settings, const AddressLookup* addresses)
    : text_(textPane),
      hex_(hexPane),
      settings_(settings),
      addresses_(addresses),
      level_(settings.detailLevel),
      destLabel_(LoadResString(kStringDest)),
      srcLabel_(LoadResString(kStringSrc)) {
    if (level_ < 0 || level_ > kMaxLevel) level_ = kMaxLevel;
    Reset();
}

void CDumpWriter::SetSettings(const DumpWriterSettings& settings) { settings_ = settings; }

void CDumpWriter::SetFonts(const DumpWriterSettings& fonts) {
    settings_.textFont = fonts.textFont;
    settings_.hexFont = fonts.hexFont;
    settings_.fontSize = fonts.fontSize;
}

void CDumpWriter::Reset() {
    textFont_ = settings_.textFont;
    hexFont_ = settings_.hexFont;
    text_.Clear();
    hex_.Clear();
    text_.SetColorOutput(!settings_.blackAndWhite);
    hex_.SetColorOutput(!settings_.blackAndWhite);
    offset_ = settings_.startOffset;
    skipped_ = 0;
    indent_ = 0;
    indentOn_ = true;
    errorsShown_ = true;
    hexLineHasBytes_ = false;
    handOverDepth_ = 0;
    countedSize_ = 0;
    countedLines_ = 0;
    separator_.assign(1, ' ');
    const int size = settings_.fontSize;
    text_.SetFontName(textFont_);
    text_.SetFontSize(size);
    text_.SetLineSpacing(kLineSpacingPerPoint * size);
    hex_.SetFontName(hexFont_);
    hex_.SetFontSize(size);
    hex_.SetLineSpacing(kLineSpacingPerPoint * size);
}

int CDumpWriter::SetDetailLevel(int level) {
    if (level == level_ || level < 0 || level > kMaxLevel) return 0;
    level_ = level;
    return 1;
}

void CDumpWriter::Indent() {
    if (indentOn_ && indent_ > 0) text_.Tab(indent_);
}

bool CDumpWriter::Skip(CPacket* packet, size_t n) {
    if (!packet->Advance(n)) return false;
    offset_ += static_cast<int>(n);
    skipped_ += static_cast<int>(n);
    return true;
}

void CDumpWriter::Consume(CPacket* packet, size_t n) {
    [[maybe_unused]] const bool captured = Skip(packet, n);
    assert(captured);
}

void CDumpWriter::ApplyToPanes(DumpStyle style) {
    if (!style) return;
    style(text_);
    style(hex_);
}

// --- Lines and blocks ---

void CDumpWriter::LineEnd() {
    text_ << kLineEnd;
    hex_ << kLineEnd;
    hexLineHasBytes_ = false;
}

int CDumpWriter::PrintTitle(std::string_view text, DumpStyle style) {
    Indent();
    if (style) style(text_);
    WriteText(text_, text);
    LineEnd();
    return 1;
}

int CDumpWriter::PrintText(uint32_t format, std::string_view text, DumpStyle style) {
    if (!Shows(format)) return 1;
    if (!(format & kDumpNoIndent)) Indent();
    if (style) style(text_);
    WriteText(text_, text);
    if (!(format & kDumpNoLineEnd)) LineEnd();
    return 1;
}

void CDumpWriter::WriteNote(std::string_view text, const char* prefix) {
    if (prefix) WriteText(text_, prefix);
    text_ << '(';
    WriteText(text_, text);
    text_ << ')';
}

int CDumpWriter::AppendNote(std::string_view text, const char* prefix, DumpStyle style) {
    if (style) style(text_);
    WriteNote(text, prefix);
    return 1;
}

int CDumpWriter::AppendNoteAt(uint32_t format, std::string_view text, const char* prefix,
                              DumpStyle style) {
    if (!Shows(format)) return 1;
    return AppendNote(text, prefix, style);
}

int CDumpWriter::EndLine(DumpStyle style) {
    LineEnd();
    ApplyToPanes(style);
    return 1;
}

int CDumpWriter::EndLineAt(uint32_t format, DumpStyle style) {
    if (!Shows(format)) return 1;
    return EndLine(style);
}

void CDumpWriter::WriteOffsetPrefix() {
    if (!settings_.offsetsShown) return;
    // The prefix is black, or purple when bytes were skipped since the last
    // one; the pane keeps the colour it had.
    const int color = skipped_ > 0 ? kDumpGapColor : kDumpBlack;
    skipped_ = 0;
    const int previous = hex_.Color();
    if (previous != color) hex_.SetColor(color);
    if (offset_ >= 0 && offset_ <= 9999) {
        const char prefix[] = {static_cast<char>('0' + offset_ / 1000),
                               static_cast<char>('0' + offset_ / 100 % 10),
                               static_cast<char>('0' + offset_ / 10 % 10),
                               static_cast<char>('0' + offset_ % 10),
                               ':',
                               ' '};
        hex_ << std::string_view(prefix, sizeof prefix);
    } else {
        FixedText<24> prefix;
        if (offset_ < 0) prefix.Append('-');
        prefix.AppendDecimal(offset_ < 0 ? 0 - static_cast<uint64_t>(offset_) : offset_, 4);
        prefix.Append(": ");
        hex_ << prefix.View();
    }
    if (previous != color) hex_.SetColor(previous);
    hexLineHasBytes_ = false;
}

void CDumpWriter::PrintOffset(size_t length, bool indent) {
    WriteOffsetPrefix();
    offset_ += static_cast<int>(length);
    if (indent) Indent();
}

void CDumpWriter::WriteHexPairs(const uint8_t* bytes, size_t n) {
    if (n == 0) return;
    const bool blankFirst = hexLineHasBytes_;
    // Pairs with a blank between them and none after the last.
    hex_.WriteInPlace(3 * n + 2, [&](char* out) {
        char* at = out;
        if (blankFirst) *at++ = ' ';
        for (size_t i = 0; i < n; ++i, at += 3) std::memcpy(at, kHexPairs[bytes[i]].data(), 4);
        return static_cast<size_t>(at - out) - 1;
    });
    hexLineHasBytes_ = true;
}

void CDumpWriter::PrintHexBytes(CPacket* packet, size_t length, bool advance) {
    const size_t n = length < packet->BytesLeft() ? length : packet->BytesLeft();
    WriteHexPairs(packet->Cursor(), n);
    if (advance) packet->Advance(n);
}

// --- Field building blocks ---

void CDumpWriter::StartFieldLine(size_t length, uint32_t format) {
    if (!(format & kDumpNoOffset)) WriteOffsetPrefix();
    offset_ += static_cast<int>(length);
    if (!(format & kDumpNoIndent)) Indent();
}

void CDumpWriter::WriteLabelBefore(const char* label, uint32_t format) {
    if (!label || (format & kDumpLabelAfter)) return;
    WriteText(text_, label);
    text_ << separator_;
}

void CDumpWriter::WriteLabelAfter(const char* label, uint32_t format) {
    if (!label || !(format & kDumpLabelAfter)) return;
    text_ << separator_;
    WriteText(text_, label);
}

void CDumpWriter::WriteFieldBytes(CPacket* packet, size_t length) {
    WriteHexPairs(packet->Cursor(), length);
    packet->Advance(length);
}

void CDumpWriter::WriteHexDigits(uint64_t value, int digits, bool hexFont) {
    FixedText<16> text;
    text.AppendHex(value, digits);
    if (hexFont) text_.SetFontName(hexFont_);
    text_ << text.View();
    if (hexFont) text_.SetFontName(textFont_);
}

// Hexadecimal values are written in upper case with two digits per byte of
// the field, so that a field always shows its full width.
void CDumpWriter::WriteNumber(uint64_t value, unsigned width, uint32_t format) {
    if (format & kDumpTrueFalse) {
        text_ << (value ? "True" : "False");
    } else if (format & kDumpHex) {
        WriteHexDigits(value, static_cast<int>(2 * width), true);
    } else if (text_.HexNumbers()) {
        WriteHexDigits(value, static_cast<int>(2 * width), false);
    } else if (format & kDumpSigned) {
        text_ << static_cast<long long>(value);
    } else {
        text_ << static_cast<unsigned long long>(value);
    }
}

CDumpWriter::OpenField CDumpWriter::OpenNumberField(CPacket* packet, unsigned width,
                                                    unsigned maxWidth, const char* label,
                                                    uint32_t format, DumpStyle style) {
    OpenField field;
    if (width < 1 || width > maxWidth) return field;
    BoundedReader at = packet->Reader();
    uint8_t unescaped[8];
    if (format & kDumpTelnet) {
        field.consumed = TelnetUnescape(at, std::span<uint8_t>(unescaped, width), width);
        if (field.consumed == 0) return field;
        at = BoundedReader(unescaped, unescaped + width);
    } else {
        if (!at.Has(width)) return field;
        field.consumed = width;
    }
    const bool little = format & kDumpLittleEndian;
    if (format & kDumpSigned) {
        field.value =
            static_cast<uint64_t>(little ? ReadSigned64LE(at, width) : ReadSigned64BE(at, width));
    } else {
        field.value = little ? ReadUnsigned64LE(at, width) : ReadUnsigned64BE(at, width);
    }
    if (!Shows(format)) {
        Consume(packet, field.consumed);
        field.state = FieldState::Hidden;
        return field;
    }
    field.state = FieldState::Shown;
    StartFieldLine(field.consumed, format);
    WriteLabelBefore(label, format);
    ApplyToPanes(style);
    return field;
}

void CDumpWriter::CloseNumberField(CPacket* packet, const OpenField& field, const char* label,
                                   uint32_t format) {
    WriteLabelAfter(label, format);
    WriteFieldBytes(packet, field.consumed);
}

// --- Integer fields ---

int CDumpWriter::PrintField(CPacket* packet, unsigned width, const char* label, uint32_t format,
                            uint32_t* out, DumpStyle style) {
    const OpenField field = OpenNumberField(packet, width, 4, label, format, style);
    if (field.state == FieldState::DoesNotFit) return 0;
    if (out) *out = static_cast<uint32_t>(field.value);
    if (field.state == FieldState::Shown) {
        if (!(format & kDumpNoValue)) WriteNumber(field.value, width, format);
        CloseNumberField(packet, field, label, format);
        if (!(format & kDumpNoLineEnd)) LineEnd();
    }
    return 1;
}

int CDumpWriter::PrintNumber64(CPacket* packet, unsigned width, const char* label, uint32_t format,
                               uint64_t* out, DumpStyle style) {
    const OpenField field = OpenNumberField(packet, width, 8, label, format, style);
    if (field.state == FieldState::DoesNotFit) return 0;
    if (out) *out = field.value;
    if (field.state == FieldState::Shown) {
        if (!(format & kDumpNoValue)) WriteNumber(field.value, width, format);
        CloseNumberField(packet, field, label, format);
        if (!(format & kDumpNoLineEnd)) LineEnd();
    }
    return 1;
}

int CDumpWriter::PrintMaskedField(CPacket* packet, const MaskedField& masked, uint32_t* out,
                                  DumpStyle style) {
    const OpenField field =
        OpenNumberField(packet, masked.width, 4, masked.label, masked.format, style);
    if (field.state == FieldState::DoesNotFit) return 0;
    const auto value = static_cast<uint32_t>(field.value) & masked.mask;
    if (out) *out = value;
    if (field.state == FieldState::Shown) {
        if (!(masked.format & kDumpNoValue)) WriteNumber(field.value, masked.width, masked.format);
        CloseNumberField(packet, field, masked.label, masked.format);
        if (const auto name = LookupValueName(masked.names, value)) WriteNote(*name, "  ");
        if (!(masked.format & kDumpNoLineEnd)) LineEnd();
    }
    return 1;
}

// --- Errors, hand-over, alignment ---

int CDumpWriter::PrintError(int code, std::string_view detail, bool resetIndent) {
    LineEnd();
    if (resetIndent) indent_ = 0;
    if (!errorsShown_) return 0;
    Indent();
    text_.PushColor();
    text_.SetColor(kDumpRed);
    text_ << "ERROR - " << ErrorText(code);
    if (!detail.empty()) {
        text_ << " - ";
        WriteText(text_, detail);
    }
    text_.PopColor();
    LineEnd();
    return 0;
}

int CDumpWriter::PrintBlockError(int code, std::string_view detail) {
    text_.SetHexNumbers(false);
    return PrintError(code, detail, true);
}

int CDumpWriter::HandOver(CPacket* packet, const omDecodeDataElem* next) {
    if (next && next->dump) {
        if (handOverDepth_ >= kMaxHandOverDepth) {
            return PrintError(kErrDecodeError, "Too many nested protocols", true);
        }
        ++handOverDepth_;
        const int result = next->dump(packet, this);
        --handOverDepth_;
        return result;
    }
    Indent();
    text_.SetColor(kDumpBlack);
    WriteText(text_, LoadResString(kStringNoDecoder));
    if (next && next->name) WriteNote(next->name, "  ");
    LineEnd();
    return 1;
}

void CDumpWriter::AlignPanes() {
    // Neither pane wraps its lines, so the streams' own line ends decide.
    const int textLines = CountRtfLineEnds(text_.Text());
    const int hexLines = CountRtfLineEnds(hex_.Text());
    rtfstream& shorter = textLines < hexLines ? static_cast<rtfstream&>(text_) : hex_;
    for (int i = textLines < hexLines ? hexLines - textLines : textLines - hexLines; i > 0; --i) {
        shorter << kLineEnd;
    }
    text_.Replace(false);
    hex_.Replace(false);
    hexLineHasBytes_ = false;
}
