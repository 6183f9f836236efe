// Texts of the dump writer: escaping, strings, durations and byte dumps.
#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "decode/dump_writer.h"
#include "decode/duration_text.h"
#include "decode/packet.h"
#include "richtext/rtf_plain_text.h"

namespace {

// What a packet byte shows as on the text pane: itself when it is printable
// ASCII, "." when it is not, and 0 for an RTF special, which gets a
// backslash.
constexpr auto kShownByte = [] {
    std::array<char, 256> shown{};
    for (int b = 0; b < 256; ++b) shown[b] = (b >= 0x20 && b <= 0x7E) ? static_cast<char>(b) : '.';
    shown['\\'] = shown['{'] = shown['}'] = 0;
    return shown;
}();

// Escapes `bytes` byte by byte into `out`; returns the end of what it wrote
// (at most five bytes a byte).
char* EscapeEachByte(char* out, std::span<const uint8_t> bytes, bool keepTabs) {
    for (const uint8_t c : bytes) {
        const char shown = kShownByte[c];
        if (shown == 0) {
            *out++ = '\\';
            *out++ = static_cast<char>(c);
        } else if (keepTabs && c == '\t') {
            std::memcpy(out, "\\tab ", 5);
            out += 5;
        } else {
            *out++ = shown;
        }
    }
    return out;
}

#if defined(__SSE2__)
// The shown form of sixteen bytes in a register, or false when one of them
// is an RTF special (or a tab to keep) and the bytes must go one by one.
bool ShowBlock(__m128i c, bool keepTabs, __m128i& shown) {
    const __m128i special = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8('\\')),
                     _mm_cmpeq_epi8(c, _mm_set1_epi8(keepTabs ? '\t' : '\\'))),
        _mm_or_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8('{')), _mm_cmpeq_epi8(c, _mm_set1_epi8('}'))));
    if (_mm_movemask_epi8(special) != 0) return false;
    // Signed compares: bytes from 0x80 up are negative, so unprintable too.
    const __m128i printable = _mm_and_si128(_mm_cmpgt_epi8(c, _mm_set1_epi8(0x1F)),
                                            _mm_cmplt_epi8(c, _mm_set1_epi8(0x7F)));
    shown =
        _mm_or_si128(_mm_and_si128(printable, c), _mm_andnot_si128(printable, _mm_set1_epi8('.')));
    return true;
}
#endif

// Escapes `bytes` into `out` (room for five bytes a byte); returns the number
// of bytes written.
size_t EscapeInto(char* const out, std::span<const uint8_t> bytes, bool keepTabs) {
    char* end = out;
#if defined(__SSE2__)
    // Sixteen bytes at a time straight from the packet; a rest of eight to
    // fifteen as two overlapping halves of eight. Shorter rests, and blocks
    // holding a byte that needs escaping, go byte by byte.
    __m128i shown;
    while (bytes.size() >= 16) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data()));
        if (ShowBlock(c, keepTabs, shown)) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(end), shown);
            end += 16;
        } else {
            end = EscapeEachByte(end, bytes.first(16), keepTabs);
        }
        bytes = bytes.subspan(16);
    }
    const size_t n = bytes.size();
    if (n >= 8) {
        const __m128i c = _mm_unpacklo_epi64(
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes.data())),
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes.data() + n - 8)));
        if (ShowBlock(c, keepTabs, shown)) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(end), shown);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(end + n - 8), _mm_srli_si128(shown, 8));
            return static_cast<size_t>(end + n - out);
        }
    }
#endif
    end = EscapeEachByte(end, bytes, keepTabs);
    return static_cast<size_t>(end - out);
}

void EscapeBytes(rtfstream& pane, std::span<const uint8_t> bytes, bool keepTabs) {
    pane.WriteInPlace(5 * bytes.size(),
                      [&](char* out) { return EscapeInto(out, bytes, keepTabs); });
}

// A 16-bit unit as shown: control characters become ".".
char16_t ShownUnit(char16_t unit) {
    if (unit < 0x20 || (unit >= 0x7F && unit < 0xA0)) return u'.';
    return unit;
}

}  // namespace

void CDumpWriter::EscapeText(rtfstream& pane, std::span<const uint8_t> bytes) {
    EscapeBytes(pane, bytes, false);
}

void CDumpWriter::EscapeTextKeepTabs(rtfstream& pane, std::span<const uint8_t> bytes) {
    EscapeBytes(pane, bytes, true);
}

void CDumpWriter::WriteText(rtfstream& pane, std::string_view text) {
    for (;;) {
        const size_t plain = RtfPlainLength(text);
        pane << text.substr(0, plain);
        text.remove_prefix(plain);
        if (text.empty()) return;
        const auto c = static_cast<uint8_t>(text.front());
        size_t taken = 1;
        if (c >= 0x80) {
            // A run of non-ASCII bytes is UTF-8 for the code-page conversion.
            while (taken < text.size() && static_cast<uint8_t>(text[taken]) >= 0x80) ++taken;
            pane.WriteUtf8(text.substr(0, taken));
        } else if (c == '\t') {
            pane.Tab(1);
        } else if (kShownByte[c] == 0) {
            pane << '\\' << static_cast<char>(c);
        } else {
            pane << '.';
        }
        text.remove_prefix(taken);
    }
}

// --- Strings ---

int CDumpWriter::PrintText8(CPacket* packet, size_t textLength, size_t fieldLength, uint32_t format,
                            DumpStyle style) {
    if (!Shows(format)) {
        Consume(packet, fieldLength);
        return 1;
    }
    if (!(format & kDumpNoIndent)) Indent();
    ApplyToPanes(style);
    EscapeText(text_, std::span<const uint8_t>(packet->Cursor(), textLength));
    if (!(format & kDumpNoOffset)) WriteOffsetPrefix();
    offset_ += static_cast<int>(fieldLength);
    WriteFieldBytes(packet, fieldLength);
    if (!(format & kDumpNoLineEnd)) LineEnd();
    return 1;
}

int CDumpWriter::PrintText16(CPacket* packet, size_t textLength, size_t fieldLength,
                             uint32_t format, DumpStyle style) {
    if (!Shows(format)) {
        Consume(packet, fieldLength);
        return 1;
    }
    if (!(format & kDumpNoIndent)) Indent();
    ApplyToPanes(style);
    const bool little = format & kDumpLittleEndian;
    const uint8_t* bytes = packet->Cursor();
    units_.clear();
    for (size_t i = 0; i + 2 <= textLength; i += 2) {
        const auto unit = static_cast<char16_t>(little ? bytes[i] | (bytes[i + 1] << 8)
                                                       : (bytes[i] << 8) | bytes[i + 1]);
        units_.push_back(ShownUnit(unit));
    }
    text_.WriteWide(units_);
    if (!(format & kDumpNoOffset)) WriteOffsetPrefix();
    offset_ += static_cast<int>(fieldLength);
    WriteFieldBytes(packet, fieldLength);
    if (!(format & kDumpNoLineEnd)) LineEnd();
    return 1;
}

int CDumpWriter::PrintString(CPacket* packet, size_t length, uint32_t format, DumpStyle style) {
    if (length > packet->BytesLeft()) return 0;
    return PrintText8(packet, length, length, format, style);
}

int CDumpWriter::PrintUnicodeString(CPacket* packet, size_t length, uint32_t format,
                                    DumpStyle style) {
    if (length > packet->BytesLeft()) return 0;
    // An odd last byte belongs to the field but is no character.
    return PrintText16(packet, length & ~size_t{1}, length, format, style);
}

int CDumpWriter::StringNotTerminated(uint32_t format) {
    if (!Shows(format)) return 0;
    if (!(format & kDumpNoIndent)) Indent();
    text_.PushColor();
    text_.SetColor(kDumpRed);
    text_ << "End of string not found";
    text_.PopColor();
    if (!(format & kDumpNoLineEnd)) LineEnd();
    return 0;
}

int CDumpWriter::PrintZString(CPacket* packet, size_t maxLength, uint32_t format) {
    const size_t searched = std::min(maxLength, packet->BytesLeft());
    const void* zero = searched ? std::memchr(packet->Cursor(), 0, searched) : nullptr;
    if (!zero) return StringNotTerminated(format);
    const auto textLength =
        static_cast<size_t>(static_cast<const uint8_t*>(zero) - packet->Cursor());
    return PrintText8(packet, textLength, textLength + 1, format, nullptr);
}

int CDumpWriter::PrintUnicodeZString(CPacket* packet, size_t maxLength, uint32_t format) {
    const size_t searched = std::min(maxLength, packet->BytesLeft()) & ~size_t{1};
    const uint8_t* bytes = packet->Cursor();
    for (size_t i = 0; i < searched; i += 2) {
        if (bytes[i] == 0 && bytes[i + 1] == 0) {
            return PrintText16(packet, i, i + 2, format, nullptr);
        }
    }
    return StringNotTerminated(format);
}

// --- Durations ---

int CDumpWriter::PrintDurationField(CPacket* packet, const char* label, uint32_t format,
                                    uint32_t duration, uint64_t* out) {
    const unsigned width = (duration & kDurationWidthMask) + 1;
    const auto unit =
        static_cast<DurationUnit>((duration & kDurationUnitMask) >> kDurationUnitShift);
    const unsigned form = (duration & kDurationFormMask) >> kDurationFormShift;
    const OpenField field = OpenNumberField(packet, width, 8, label, format, nullptr);
    if (field.state == FieldState::DoesNotFit) return 0;
    if (out) *out = field.value;
    if (field.state == FieldState::Hidden) return 1;
    if (!(format & kDumpNoValue)) {
        const bool showDuration =
            unit != kUnitUnknown && (field.value != 0 || (duration & kDurationShowZero));
        const uint32_t flags = (format & kDumpSigned) ? kDurationSigned : 0;
        if (showDuration && !(duration & kDurationShowRaw)) {
            text_.WriteUtf8(FormatDuration(field.value, unit, form, flags).View());
        } else {
            // The number and its unit: asked for, or a zero duration (which
            // would otherwise print as the unit alone).
            WriteNumber(field.value, width, format & ~(kDumpHex | kDumpTrueFalse));
            text_ << ' ';
            text_.WriteUtf8(DurationUnitSymbol(unit));
            if (showDuration) {
                text_ << "  (";
                text_.WriteUtf8(FormatDuration(field.value, unit, form, flags).View());
                text_ << ')';
            }
        }
    }
    CloseNumberField(packet, field, label, format);
    if (!(format & kDumpNoLineEnd)) LineEnd();
    return 1;
}

// --- Byte dumps ---

int CDumpWriter::DumpBytes(uint32_t format, CPacket* packet, size_t length, unsigned bytesPerLine,
                           unsigned groupsPerLine) {
    if (length == 0) {
        length = packet->LogicalBytesLeft();
    } else if (length > packet->BytesLeft()) {
        return 0;
    }
    if (length == 0) return 1;
    if (!Shows(format)) {
        Consume(packet, length);
        return 1;
    }
    if (bytesPerLine == 0) bytesPerLine = 16;
    if (groupsPerLine == 0 || groupsPerLine > bytesPerLine) groupsPerLine = 1;
    const unsigned perGroup = (bytesPerLine + groupsPerLine - 1) / groupsPerLine;
    const bool deeper = format & kDumpIndentBlock;
    if (deeper) ++indent_;
    text_.SetFontName(hexFont_);
    while (length > 0) {
        const size_t lineBytes = std::min<size_t>(length, bytesPerLine);
        StartFieldLine(lineBytes, format);
        const uint8_t* bytes = packet->Cursor();
        for (size_t done = 0; done < lineBytes; done += perGroup) {
            const size_t n = std::min<size_t>(perGroup, lineBytes - done);
            if (done != 0) {
                hex_ << "  ";  // with the blank before the next pair: three blanks
                text_ << "  ";
            }
            WriteHexPairs(bytes + done, n);
            EscapeText(text_, std::span<const uint8_t>(bytes + done, n));
        }
        packet->Advance(lineBytes);
        LineEnd();
        length -= lineBytes;
    }
    text_.SetFontName(textFont_);
    if (deeper) --indent_;
    return 1;
}

int CDumpWriter::DumpBytesLine(uint32_t format, CPacket* packet, size_t length) {
    if (length == 0) length = packet->LogicalBytesLeft();
    if (length == 0 || length > packet->BytesLeft()) return length == 0 ? 1 : 0;
    const auto perLine = static_cast<unsigned>(std::min<size_t>(length, 0xFFFFFFFFu));
    return DumpBytes(format, packet, length, perLine, 1);
}
