#pragma once

#include <cstdint>

// The format word every field printer of the dump writer takes: the field's
// detail level in the low four bits, and how the field is laid out.
enum DumpFormat : uint32_t {
    kDumpLevelMask = 0xF,       // the field is skipped when its level is above the writer's
    kDumpNoLineEnd = 0x10,      // the caller continues the line
    kDumpLabelAfter = 0x20,     // value, separator, label
    kDumpNoValue = 0x40,        // label and hex bytes only
    kDumpLittleEndian = 0x80,   // the default is big-endian
    kDumpNoOffset = 0x100,      // no offset prefix in the hex pane (the offset still advances)
    kDumpHex = 0x200,           // the value as hexadecimal digits in the hex font
    kDumpNoIndent = 0x400,      // the line is not indented
    kDumpIndentBlock = 0x800,   // byte dumps: one more indentation level
    kDumpNoAddrName = 0x1000,   // address printers: no address-database name
    kDumpSigned = 0x2000,       // the value is signed
    kDumpTrueFalse = 0x4000,    // "True" (nonzero) or "False"
    kDumpLabelInline = 0x8000,  // address printers: the label on the value's line
    kDumpTelnet = 0x10000,      // 255 255 in the field's bytes counts as one byte 255
    kDumpLabelTab = 0x20000,    // address printers: a tab stop after the label
};

// Byte dumps: 20 bytes a line in two groups of 10, as the remaining bytes of
// a frame are dumped.
inline constexpr unsigned kDumpBytesPerLine = 20;
inline constexpr unsigned kDumpGroupsPerLine = 2;
// The separators between a label and its value: a tab stop, or two blanks.
inline constexpr const char* kDumpTabSeparator = ":\\tab ";
inline constexpr const char* kDumpNarrowSeparator = ":  ";

// Detail levels named by the packet list's menu.
inline constexpr int kDumpLevelMinimum = 0;
inline constexpr int kDumpLevelCommon = 5;
inline constexpr int kDumpLevelAll = 10;

// The duration word of CDumpWriter::PrintDurationField.
enum DumpDuration : uint32_t {
    kDurationWidthMask = 0x7,  // field width - 1 (1 to 8 bytes)
    kDurationUnitShift = 3,    // unit index into "ns", "µs", "ms", "s", "min", "h", "d", "?"
    kDurationUnitMask = 0x38,
    kDurationFormShift = 6,  // form of the duration text (DurationForm)
    kDurationFormMask = 0x1C0,
    kDurationShowRaw = 0x400,   // the number and its unit, then the duration in parentheses
    kDurationShowZero = 0x800,  // a zero duration is shown as a duration too
};

enum DurationUnit : uint32_t {
    kUnitNanoseconds = 0,
    kUnitMicroseconds = 1,
    kUnitMilliseconds = 2,
    kUnitSeconds = 3,
    kUnitMinutes = 4,
    kUnitHours = 5,
    kUnitDays = 6,
    kUnitUnknown = 7,
};

// Forms of a duration text (bits 6-8 of a duration word).
enum DurationForm : unsigned {
    kDurationWords = 0,    // "1 day, 2 hours, 3 minutes, 4.5 seconds", "250 milliseconds"
    kDurationClock = 1,    // "1 day, 02:03:04.500" (fraction digits follow the field's unit)
    kDurationCompact = 2,  // "1d 2h 3min 4.5s", "250ms"
};

// Builds a duration word.
constexpr uint32_t DurationWord(unsigned width, DurationUnit unit, unsigned form = 0,
                                uint32_t flags = 0) {
    return ((width - 1) & kDurationWidthMask) | (uint32_t{unit} << kDurationUnitShift) |
           ((form << kDurationFormShift) & kDurationFormMask) | flags;
}

// Colour indices of the panes' colour table.
enum DumpColor : int {
    kDumpBlack = 0,
    kDumpRed = 2,  // error lines, "End of string not found"
    kDumpBlue = 4,
    kDumpDarkRed = 5,    // marked fields
    kDumpDestColor = 6,  // dark green
    kDumpSrcColor = 7,   // navy
    kDumpMagenta = 8,    // highlighted bit-group names
    kDumpGapColor = 9,   // purple: the offset prefix after skipped bytes
    kDumpGrey = 11,      // bit groups of a hidden field
};

// Error codes of CDumpWriter::PrintError.
enum DumpError : int {
    kErrUnexpectedEnd = 0,
    kErrUnknownProtocolId = 1,
    kErrUnknownVersion = 2,
    kErrHeaderCorrupted = 3,
    kErrLengthMismatch = 4,
    kErrDecodeError = 5,
    kErrWrongOffset = 6,
    kErrUnknownParameter = 7,
};

// Results of dump functions.
enum DumpResult : int {
    kDumpResultError = 0,
    kDumpResultNoDecoder = 1,
    kDumpResultUserData = 2,
    kDumpResultComplete = 5,
};
