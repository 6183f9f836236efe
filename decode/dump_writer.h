#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "decode/bit_group.h"
#include "decode/dump_format.h"
#include "decode/value_name_table.h"
#include "richtext/rtf_ctrl_stream.h"

class AddressLookup;
class CPacket;
class IF_AddressInfo;
class omDecodeDataElem;

// A style passed to printers: a function applied to a pane (a colour).
using DumpStyle = rtfstream::Manipulator;

rtfstream& SelectDestColor(rtfstream& pane);  // dark green
rtfstream& SelectSrcColor(rtfstream& pane);   // navy
rtfstream& SelectMarkColor(rtfstream& pane);  // dark red

// The program-wide settings a writer starts from; the owner hands changed
// settings over between decodes (SetSettings) and the next Reset takes them.
struct DumpWriterSettings {
    std::string textFont = "Arial";
    std::string hexFont = "Courier New";
    int fontSize = 10;  // points, both panes
    bool offsetsShown = true;
    int startOffset = 0;
    int detailLevel = kDumpLevelAll;
    bool blackAndWhite = false;
};

// A field shown whole and named by its value ANDed with a mask.
struct MaskedField {
    unsigned width = 1;  // 1 to 4 bytes
    uint32_t format = 0;
    uint32_t mask = 0xFFFFFFFFu;
    const char* label = nullptr;
    std::span<const ValueNameRow> names = {};
};

// The output of a packet's detail decode: two rich-text panes side by side,
// decoded text on one and offset prefixes with hex bytes on the other. Every
// printer that ends a line ends it on both panes, so line n of one pane
// belongs to line n of the other.
//
// Every printer reads packet bytes through the packet's bounded operations:
// a field that does not fit before the frame end prints nothing, returns 0 and
// leaves the cursor where it was. A field above the detail level prints
// nothing either, but its bytes are consumed and counted, so later fields keep
// their true offsets and the next offset prefix shows the gap.
//
// Labels may be null. Program texts (labels, titles, names) are UTF-8 and
// are escaped for the panes; packet bytes shown as characters go through
// EscapeText. The separator is written as it is (it may hold control words).
//
// A writer is used by one thread at a time and reuses its panes' buffers, so
// a dump allocates nothing once the panes have seen their largest packet
// (IPv6 address texts aside, which the address formatter returns as strings).
class CDumpWriter {
  public:
    CDumpWriter(rtfctrlstream& textPane, rtfctrlstream& hexPane,
                const DumpWriterSettings& settings = {}, const AddressLookup* addresses = nullptr);
    CDumpWriter(const CDumpWriter&) = delete;
    CDumpWriter& operator=(const CDumpWriter&) = delete;

    // --- Settings and state ---

    // Fonts, size, offsets shown, start offset and black-and-white output
    // take effect at the next Reset. The detail level is the writer's own
    // after construction (SetDetailLevel).
    void SetSettings(const DumpWriterSettings& settings);
    void SetAddressLookup(const AddressLookup* addresses) { addresses_ = addresses; }
    // Starts a new dump: clears both panes and selects fonts, size and line
    // spacing on them; offset, indentation, error display and separator
    // return to their defaults.
    void Reset();
    // 0 when the level is unchanged or outside 0..10, else 1.
    int SetDetailLevel(int level);
    int GetDetailLevel() const { return level_; }
    // Whether a field of this format word is shown at the current level.
    bool Shows(uint32_t format) const {
        return static_cast<int>(format & kDumpLevelMask) <= level_;
    }
    void SetBlackAndWhite(bool on) { settings_.blackAndWhite = on; }
    // Takes the faces and the size of `fonts` for the next dump.
    void SetFonts(const DumpWriterSettings& fonts);
    bool BlackAndWhite() const { return settings_.blackAndWhite; }
    // Written between a label and its value until the next Reset.
    void SetSeparator(std::string_view separator) { separator_.assign(separator); }
    std::string_view Separator() const { return separator_; }
    void SetErrorsShown(bool on) { errorsShown_ = on; }
    bool ErrorsShown() const { return errorsShown_; }
    void SetIndentOn(bool on) { indentOn_ = on; }
    int Indentation() const { return indent_; }
    void SetIndentation(int tabs) { indent_ = tabs < 0 ? 0 : tabs; }
    void RaiseIndent() { ++indent_; }
    void LowerIndent() { indent_ = indent_ > 0 ? indent_ - 1 : 0; }
    // Packet offset of the next byte to be printed.
    int Offset() const { return offset_; }
    std::string_view GetHexFont() const { return hexFont_; }
    std::string_view GetTextFont() const { return textFont_; }
    rtfctrlstream& TextPane() { return text_; }
    rtfctrlstream& HexPane() { return hex_; }

    // Writes the indentation as tab stops on the text pane.
    void Indent();
    // Consumes n bytes without printing them; false (nothing moves) when
    // fewer are captured.
    [[nodiscard]] bool Skip(CPacket* packet, size_t n);
    void ApplyToPanes(DumpStyle style);

    // --- Lines and blocks ---

    // Shown at every level.
    int PrintTitle(std::string_view text, DumpStyle style = nullptr);
    int PrintText(uint32_t format, std::string_view text, DumpStyle style = nullptr);
    // Appends prefix and "(" text ")" to the current text-pane line.
    int AppendNote(std::string_view text, const char* prefix = "  ", DumpStyle style = nullptr);
    int AppendNoteAt(uint32_t format, std::string_view text, const char* prefix = "  ",
                     DumpStyle style = nullptr);
    // Ends the line on both panes, then applies the style to both.
    int EndLine(DumpStyle style = nullptr);
    int EndLineAt(uint32_t format, DumpStyle style = nullptr);
    // The offset prefix "0014: " (purple after skipped bytes) and the offset
    // moved on by length; with indent, the indentation on the text pane.
    void PrintOffset(size_t length, bool indent);
    // The bytes at the cursor as upper-case hex pairs on the hex pane.
    void PrintHexBytes(CPacket* packet, size_t length, bool advance);

    // --- Fields ---
    // Each returns 0 when the field does not fit (nothing printed, nothing
    // consumed), otherwise 1. An out pointer receives the value whenever the
    // field fits, also when it is hidden.

    // Integers of 1 to 4 bytes: decimal, signed, "True"/"False" or hex digits.
    [[nodiscard]] int PrintField(CPacket* packet, unsigned width, const char* label,
                                 uint32_t format, uint32_t* out = nullptr,
                                 DumpStyle style = nullptr);
    [[nodiscard]] int PrintField8(CPacket* packet, const char* label, uint32_t format,
                                  uint32_t* out = nullptr, DumpStyle style = nullptr) {
        return PrintField(packet, 1, label, format, out, style);
    }
    [[nodiscard]] int PrintField16(CPacket* packet, const char* label, uint32_t format,
                                   uint32_t* out = nullptr, DumpStyle style = nullptr) {
        return PrintField(packet, 2, label, format, out, style);
    }
    [[nodiscard]] int PrintField24(CPacket* packet, const char* label, uint32_t format,
                                   uint32_t* out = nullptr, DumpStyle style = nullptr) {
        return PrintField(packet, 3, label, format, out, style);
    }
    [[nodiscard]] int PrintField32(CPacket* packet, const char* label, uint32_t format,
                                   uint32_t* out = nullptr, DumpStyle style = nullptr) {
        return PrintField(packet, 4, label, format, out, style);
    }
    // Integers of 1 to 8 bytes.
    [[nodiscard]] int PrintNumber64(CPacket* packet, unsigned width, const char* label,
                                    uint32_t format, uint64_t* out = nullptr,
                                    DumpStyle style = nullptr);
    [[nodiscard]] int PrintField64(CPacket* packet, const char* label, uint32_t format,
                                   uint64_t* out = nullptr, DumpStyle style = nullptr) {
        return PrintNumber64(packet, 8, label, format, out, style);
    }
    // The field, then "  (" name ")" of its masked value; out receives the
    // masked value.
    [[nodiscard]] int PrintMaskedField(CPacket* packet, const MaskedField& field,
                                       uint32_t* out = nullptr, DumpStyle style = nullptr);
    // A time span of `duration` (a duration word: width, unit, form, flags).
    [[nodiscard]] int PrintDurationField(CPacket* packet, const char* label, uint32_t format,
                                         uint32_t duration, uint64_t* out = nullptr);
    // A field of 1 to 4 bytes and its bit groups, most significant first;
    // each out pointer in turn receives the value of the next group.
    [[nodiscard]] int PrintBitFields(CPacket* packet, unsigned width, const char* label,
                                     uint32_t format, std::span<const BitGroup> groups,
                                     std::initializer_list<uint32_t*> outs = {});

    // Fixed-length 8-bit and 16-bit texts (0x80: little-endian units).
    [[nodiscard]] int PrintString(CPacket* packet, size_t length, uint32_t format,
                                  DumpStyle style = nullptr);
    [[nodiscard]] int PrintUnicodeString(CPacket* packet, size_t length, uint32_t format,
                                         DumpStyle style = nullptr);
    // Texts ended by a zero within maxLength bytes and the frame, terminator
    // included; without one, "End of string not found" in red and 0.
    [[nodiscard]] int PrintZString(CPacket* packet, size_t maxLength, uint32_t format);
    [[nodiscard]] int PrintUnicodeZString(CPacket* packet, size_t maxLength, uint32_t format);

    // --- Addresses ---

    // Bytes as hex text; a 6-byte field also gets its MAC name.
    [[nodiscard]] int PrintBytes(CPacket* packet, const char* label, size_t width, uint32_t format);
    [[nodiscard]] int PrintIp4Address(CPacket* packet, const char* label, uint32_t format,
                                      DumpStyle style = nullptr);
    [[nodiscard]] int PrintIp6Address(CPacket* packet, const char* label, uint32_t format,
                                      DumpStyle style = nullptr);
    // An address line: label, tab stop, the address as its info shows it (the
    // bytes as hex when there is no info) and the info's added name.
    [[nodiscard]] int PrintAddress(CPacket* packet, std::string_view label,
                                   const IF_AddressInfo* info, size_t length,
                                   DumpStyle style = nullptr);
    // "Dest" and "Src" lines of the link layer, with the infos of the
    // packet's decode record.
    [[nodiscard]] int PrintL2DestAddress(CPacket* packet, size_t length, DumpStyle style = nullptr);
    [[nodiscard]] int PrintL2SrcAddress(CPacket* packet, size_t length, DumpStyle style = nullptr);
    // "Dest" and "Src" lines of the network layer. The decode record holds the
    // outermost network header's infos: a line shows the record's info only
    // when it is the info of the address at the cursor, else the database
    // entry of that address, else the address in its family's text.
    enum class NetworkAddress { Novell, NetBIOS };
    [[nodiscard]] int PrintL3DestAddress(CPacket* packet, NetworkAddress kind,
                                         DumpStyle style = nullptr);
    [[nodiscard]] int PrintL3SrcAddress(CPacket* packet, NetworkAddress kind,
                                        DumpStyle style = nullptr);
    // The database entry of the VLAN tag at the cursor, or null.
    IF_AddressInfo* FindVLanInfoAt(const CPacket* packet) const;
    // The database entries of an OSI system id and of a MAC address, or
    // null: the names the OSI address printers add.
    IF_AddressInfo* FindOsiSysIdInfo(std::span<const uint8_t> id) const;
    IF_AddressInfo* FindMacAddrInfo(std::span<const uint8_t, 6> address) const;

    // --- Byte dumps ---

    // Hex on the hex pane, characters (hex font) on the text pane, groups
    // apart. Length 0: up to the logical end.
    int DumpBytes(uint32_t format, CPacket* packet, size_t length, unsigned bytesPerLine,
                  unsigned groupsPerLine);
    int DumpRemainingBytes(CPacket* packet, size_t length,
                           unsigned bytesPerLine = kDumpBytesPerLine,
                           unsigned groupsPerLine = kDumpGroupsPerLine) {
        return DumpBytes(0, packet, length, bytesPerLine, groupsPerLine);
    }
    // 16 bytes a line in two groups.
    int DumpBytesAtLevel(uint32_t format, CPacket* packet, size_t length) {
        return DumpBytes(format, packet, length, 16, 2);
    }
    // All bytes on one line.
    int DumpBytesLine(uint32_t format, CPacket* packet, size_t length);

    // --- Errors, hand-over, the end of a dump ---

    // "ERROR - " and the code's text (and " - " detail) in red on a line of
    // its own. Always 0.
    int PrintError(int code, std::string_view detail = {}, bool resetIndent = false);
    // The same on a line of its own at no indentation, ending the block of the
    // header being printed (its number form back to decimal). Always 0.
    int PrintBlockError(int code, std::string_view detail = {});
    // The next protocol's dump result, or "No decoder available" and 1.
    int HandOver(CPacket* packet, const omDecodeDataElem* next);
    // Pads the pane with fewer lines with line ends and streams both panes
    // into their controls.
    void AlignPanes();

    // The character form of packet bytes: RTF specials escaped, everything
    // but printable ASCII shown as ".". The second form writes tabs as tab
    // stops.
    static void EscapeText(rtfstream& pane, std::span<const uint8_t> bytes);
    static void EscapeTextKeepTabs(rtfstream& pane, std::span<const uint8_t> bytes);
    // Program text (UTF-8): RTF specials escaped, tabs as tab stops, control
    // characters as ".".
    static void WriteText(rtfstream& pane, std::string_view text);

  private:
    // Moves past n bytes that the caller has already found captured (a
    // hidden field's bytes).
    void Consume(CPacket* packet, size_t n);
    enum class FieldState { DoesNotFit, Hidden, Shown };
    struct OpenField {
        FieldState state = FieldState::DoesNotFit;
        uint64_t value = 0;
        size_t consumed = 0;  // the field's bytes in the packet
    };
    enum class AddressKind { None, Mac, Ip4, Ip6 };
    class BitGroupPrinter;

    void LineEnd();
    void WriteOffsetPrefix();
    void WriteHexPairs(const uint8_t* bytes, size_t n);
    // Offset prefix (unless 0x100) with the offset moved on, then indentation
    // (unless 0x400).
    void StartFieldLine(size_t length, uint32_t format);
    void WriteLabelBefore(const char* label, uint32_t format);
    void WriteLabelAfter(const char* label, uint32_t format);
    // The field's bytes on the hex pane; the cursor moves past them.
    void WriteFieldBytes(CPacket* packet, size_t length);
    void WriteHexDigits(uint64_t value, int digits, bool hexFont);
    void WriteNumber(uint64_t value, unsigned width, uint32_t format);
    void WriteNote(std::string_view text, const char* prefix);

    // Reads an integer field and, when it is shown, writes everything up to
    // its value; CloseNumberField writes what follows the value.
    OpenField OpenNumberField(CPacket* packet, unsigned width, unsigned maxWidth, const char* label,
                              uint32_t format, DumpStyle style);
    void CloseNumberField(CPacket* packet, const OpenField& field, const char* label,
                          uint32_t format);
    int PrintAddressValue(CPacket* packet, const char* label, uint32_t format, DumpStyle style,
                          size_t width, AddressKind kind);
    void WriteDatabaseName(AddressKind kind, std::span<const uint8_t> bytes,
                           std::string_view shownText);
    // Tags the text pane's current line with the address at the cursor, so
    // that the pane can offer that address's menu.
    void TagAddressLine(const CPacket* packet, AddressKind kind, size_t width);
    // The line the text pane is writing: its line ends so far.
    int TextLine();
    // An address line; without an info the address shows as `noInfoText`,
    // or as hex when that is empty.
    int PrintAddressLine(CPacket* packet, std::string_view label, const IF_AddressInfo* info,
                         size_t length, DumpStyle style, std::string_view noInfoText);
    int PrintNetworkAddress(CPacket* packet, std::string_view label, const IF_AddressInfo* recorded,
                            NetworkAddress kind, DumpStyle style);
    int PrintText8(CPacket* packet, size_t textLength, size_t fieldLength, uint32_t format,
                   DumpStyle style);
    int PrintText16(CPacket* packet, size_t textLength, size_t fieldLength, uint32_t format,
                    DumpStyle style);
    int StringNotTerminated(uint32_t format);

    rtfctrlstream& text_;
    rtfctrlstream& hex_;
    DumpWriterSettings settings_;
    const AddressLookup* addresses_;
    int level_;
    int offset_ = 0;
    int skipped_ = 0;
    int indent_ = 0;
    bool indentOn_ = true;
    bool errorsShown_ = true;
    bool hexLineHasBytes_ = false;  // a field's bytes stand on the hex pane's current line
    int handOverDepth_ = 0;
    std::string separator_ = " ";
    // The fonts in use since the last Reset.
    std::string textFont_;
    std::string hexFont_;
    std::u16string units_;  // 16-bit text being shown, kept for its capacity
    std::string_view destLabel_;
    std::string_view srcLabel_;
    // The text pane's line ends counted up to this size of its body.
    size_t countedSize_ = 0;
    int countedLines_ = 0;
};
