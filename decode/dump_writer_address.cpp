// Address lines of the dump writer.
#include "addressdb/address_info.h"
#include "addressdb/address_text.h"
#include "decode/address_line_tag.h"
#include "decode/address_lookup.h"
#include "decode/dump_writer.h"
#include "decode/fixed_text.h"
#include "decode/packet.h"
#include "decode/rtf_line_ends.h"
#include "platform/mac_address.h"

namespace {

// Hex pairs without separator, the text form of bytes without a family.
void WriteHexText(rtfstream& pane, std::span<const uint8_t> bytes) {
    // Writes at most 32 bytes per chunk because each byte becomes two hex characters and the chunk
    // holds 64. For example, 40 bytes go out as 64 characters, then 16. An empty span writes
    // nothing.
    while (!bytes.empty()) {
        FixedText<64> chunk;
        const size_t n = bytes.size() < 32 ? bytes.size() : 32;
        for (size_t i = 0; i < n; ++i) chunk.AppendHex(bytes[i], 2);
        pane << chunk.View();
        bytes = bytes.subspan(n);
    }
}

// The name an entry adds after an address: its user name, else its system
// name.
AddrName DisplayName(const IF_AddressInfo& info) {
    AddrName name = info.GetUserName();
    return name.empty() ? info.GetSystemName() : name;
}

}  // namespace

// Looks up the entry for the address in its family, using the family's fixed-size prefix of
// `bytes`. It adds the entry's user name, or else its system name, as a "  (name)" note. Nothing
// is written without a lookup, for AddressKind::None, or when there is no entry or only a
// placeholder entry.
void CDumpWriter::WriteDatabaseName(AddressKind kind, std::span<const uint8_t> bytes,
                                    std::string_view shownText) {
    if (!addresses_) return;
    IF_AddressInfo* info = nullptr;
    switch (kind) {
        case AddressKind::Mac:
            info = addresses_->LookupMacAddr(bytes.first<kMacBytes>());
            break;
        case AddressKind::Ip4:
            info = addresses_->LookupIp4Addr(bytes.first<4>());
            break;
        case AddressKind::Ip6:
            info = addresses_->LookupIp6Addr(bytes.first<16>());
            break;
        case AddressKind::None:
            return;
    }
    if (!info || info->IsPlaceholder()) return;
    const AddrName name = DisplayName(*info);
    // The name is skipped when it is empty or equals the text already shown, so an address shown
    // by its name is not repeated.
    if (!name.empty() && name.view() != shownText) WriteNote(name.view(), "  ");
}

// Counts line ends incrementally: only the part of the body written since the last call is
// scanned. For example, a 100-byte body with 3 line ends gives 3; after growing to 150 bytes with
// one more line end in the new 50, it gives 4.
int CDumpWriter::TextLine() {
    const std::string_view body = text_.Text();
    // A body shorter than the counted size means the pane was cleared (a Reset), so the count
    // starts over from zero.
    if (countedSize_ > body.size()) {
        countedSize_ = 0;
        countedLines_ = 0;
    }
    // Only what was written since the last count is read.
    countedLines_ += CountRtfLineEnds(body.substr(countedSize_));
    countedSize_ = body.size();
    return countedLines_;
}

// Marks the text pane's current line with the address bytes at the cursor. Nothing is tagged for
// AddressKind::None, for fewer than `width` captured bytes, or when MakeAddressTag yields no tag.
void CDumpWriter::TagAddressLine(const CPacket* packet, AddressKind kind, size_t width) {
    TaggedAddress family = TaggedAddress::Mac;
    switch (kind) {
        case AddressKind::Mac:
            family = TaggedAddress::Mac;
            break;
        case AddressKind::Ip4:
            family = TaggedAddress::Ip4;
            break;
        case AddressKind::Ip6:
            family = TaggedAddress::Ip6;
            break;
        case AddressKind::None:
            return;
    }
    // The bytes are read through the packet's bounded reader, so a short frame simply leaves the
    // line untagged.
    BoundedReader reader = packet->Reader();
    std::span<const uint8_t> bytes;
    if (!reader.ReadBytes(width, bytes)) return;
    if (const auto tag = MakeAddressTag(TextLine(), family, bytes)) text_.AddLineTag(*tag);
}

// Prints one address field at the current offset. A hidden field only consumes its bytes and still
// returns 1. When a label is given without kDumpLabelInline, the label gets its own line and the
// address line below it is indented one more step.
int CDumpWriter::PrintAddressValue(CPacket* packet, const char* label, uint32_t format,
                                   DumpStyle style, size_t width, AddressKind kind) {
    // A zero width is treated as not fitting, so nothing is printed or consumed.
    if (width == 0 || width > packet->BytesLeft()) return 0;
    if (!Shows(format)) {
        Consume(packet, width);
        return 1;
    }
    // Saved here because the own-line label raises indent_ for the address line; it is restored
    // before returning.
    const int indent = indent_;
    const bool labelOnLine = !label || (format & kDumpLabelInline);
    if (!labelOnLine) {
        if (!(format & kDumpNoIndent)) Indent();
        WriteText(text_, label);
        LineEnd();
        ++indent_;
    }
    // The offset prefix and indentation go first. The tag is then taken while the address line is
    // still the current one, that is, before LineEnd.
    StartFieldLine(width, format);
    TagAddressLine(packet, kind, width);
    if (labelOnLine && label) {
        WriteText(text_, label);
        if (format & kDumpLabelTab) {
            text_.Tab(1);
        } else {
            text_ << separator_;
        }
    }
    ApplyToPanes(style);

    // Safe to read directly from the cursor: the width was checked against BytesLeft above.
    const std::span<const uint8_t> bytes(packet->Cursor(), width);
    std::string formatted;  // the text forms of the IP families
    FixedText<16> macText;
    std::string_view shown;
    // The address itself is written in the hex font. The text font returns before the database
    // name note.
    text_.SetFontName(hexFont_);
    switch (kind) {
        case AddressKind::Ip4:
            formatted = FormatIp4Address(bytes.first<4>());
            shown = formatted;
            text_ << shown;
            break;
        case AddressKind::Ip6:
            formatted = FormatIp6Address(bytes.first<16>());
            shown = formatted;
            text_ << shown;
            break;
        case AddressKind::Mac:
            // Hex pairs without separators; `shown` keeps this text so that an entry name equal to
            // it is not added.
            for (const uint8_t b : bytes) macText.AppendHex(b, 2);
            shown = macText.View();
            text_ << shown;
            break;
        // Leaves `shown` empty; WriteDatabaseName returns early for this kind in any case.
        case AddressKind::None:
            WriteHexText(text_, bytes);
            break;
    }
    text_.SetFontName(textFont_);
    if (!(format & kDumpNoAddrName)) WriteDatabaseName(kind, bytes, shown);
    WriteFieldBytes(packet, width);
    // kDumpNoLineEnd leaves the line open so the caller can append to it.
    if (!(format & kDumpNoLineEnd)) LineEnd();
    indent_ = indent;
    return 1;
}

int CDumpWriter::PrintBytes(CPacket* packet, const char* label, size_t width, uint32_t format) {
    // Only a field of exactly kMacBytes is treated as a MAC address and gets a database name and a
    // MAC tag; other widths print plain hex.
    return PrintAddressValue(packet, label, format, nullptr, width,
                             width == kMacBytes ? AddressKind::Mac : AddressKind::None);
}

int CDumpWriter::PrintIp4Address(CPacket* packet, const char* label, uint32_t format,
                                 DumpStyle style) {
    return PrintAddressValue(packet, label, format, style, 4, AddressKind::Ip4);
}

int CDumpWriter::PrintIp6Address(CPacket* packet, const char* label, uint32_t format,
                                 DumpStyle style) {
    return PrintAddressValue(packet, label, format, style, 16, AddressKind::Ip6);
}

int CDumpWriter::PrintAddress(CPacket* packet, std::string_view label, const IF_AddressInfo* info,
                              size_t length, DumpStyle style) {
    return PrintAddressLine(packet, label, info, length, style, {});
}

int CDumpWriter::PrintAddressLine(CPacket* packet, std::string_view label,
                                  const IF_AddressInfo* info, size_t length, DumpStyle style,
                                  std::string_view noInfoText) {
    if (length == 0 || length > packet->BytesLeft()) return 0;
    // Unlike PrintAddressValue, the style is applied before the offset prefix and the label.
    ApplyToPanes(style);
    StartFieldLine(length, 0);
    WriteText(text_, label);
    text_.Tab(1);

    const std::span<const uint8_t> bytes(packet->Cursor(), length);
    text_.SetFontName(hexFont_);
    AddrName added;
    if (!info) {
        if (noInfoText.empty()) {
            WriteHexText(text_, bytes);
        } else {
            WriteText(text_, noInfoText);
        }
    } else if (info->IsPlaceholder()) {
        WriteText(text_, info->FormatRaw(bytes));
    } else if (info->IsShownByName()) {
        const AddrName system = info->GetSystemName();
        const AddrName user = info->GetUserName();
        WriteText(text_, system.view());
        if (user != system) added = user;
    } else {
        const AddrName raw = info->GetRawText();
        const AddrName system = info->GetSystemName();
        const AddrName user = info->GetUserName();
        WriteText(text_, raw.view());
        if (user != system) {
            added = user;
        } else if (system != raw) {
            added = system;
        }
    }
    text_.SetFontName(textFont_);
    if (!added.empty()) WriteNote(added.view(), "  ");
    WriteFieldBytes(packet, length);
    LineEnd();
    return 1;
}

int CDumpWriter::PrintL2DestAddress(CPacket* packet, size_t length, DumpStyle style) {
    const CPacketDecodeInfo* d = packet->decodeInfo;
    // The tag is added before the line's text; TagAddressLine does its own bounds check, so a
    // short frame adds no tag. A packet without a decode record falls back to plain hex.
    TagAddressLine(packet, length == kMacBytes ? AddressKind::Mac : AddressKind::None, length);
    return PrintAddress(packet, destLabel_, d ? d->l2Destination : nullptr, length, style);
}

int CDumpWriter::PrintL2SrcAddress(CPacket* packet, size_t length, DumpStyle style) {
    const CPacketDecodeInfo* d = packet->decodeInfo;
    TagAddressLine(packet, length == kMacBytes ? AddressKind::Mac : AddressKind::None, length);
    return PrintAddress(packet, srcLabel_, d ? d->l2Source : nullptr, length, style);
}

// The recorded info is trusted only when its raw text matches the text of the bytes at the cursor,
// so an inner header does not borrow the outer header's names. Otherwise the database is asked.
// Without an entry, Novell shows its formatted text and NetBIOS shows its name form.
int CDumpWriter::PrintNetworkAddress(CPacket* packet, std::string_view label,
                                     const IF_AddressInfo* recorded, NetworkAddress kind,
                                     DumpStyle style) {
    constexpr size_t kNovellLength = 10;
    constexpr size_t kNetBIOSLength = 16;
    // A Novell address takes 10 bytes: the first 4 and the last 6 are formatted separately.
    // NetBIOS takes 16.
    const size_t length = kind == NetworkAddress::Novell ? kNovellLength : kNetBIOSLength;
    if (length > packet->BytesLeft()) return 0;
    const std::span<const uint8_t> bytes(packet->Cursor(), length);
    // Valid for both kinds, since the 16 NetBIOS bytes also cover the first 10.
    const auto novell = bytes.first<kNovellLength>();
    // The raw text the family's info of these bytes has, and how the address
    // shows without an info (NetBIOS infos show their name).
    const std::string rawText = kind == NetworkAddress::Novell
                                    ? FormatNovellAddress(novell.first<4>(), novell.last<6>())
                                    : FormatHexBytes(bytes);
    const IF_AddressInfo* info = recorded;
    // Placeholder entries have no raw text of their own, so theirs is produced from these bytes
    // for the comparison.
    const bool own = info && (info->IsPlaceholder() ? info->FormatRaw(bytes) == rawText
                                                    : info->GetRawText().view() == rawText);
    if (!own) {
        info = !addresses_ ? nullptr
               : kind == NetworkAddress::Novell
                   ? addresses_->LookupNovellAddr(novell)
                   : addresses_->LookupNetBIOSName(bytes.first<kNetBIOSLength>());
    }
    if (info) return PrintAddressLine(packet, label, info, length, style, {});
    const std::string shown =
        kind == NetworkAddress::Novell ? rawText : FormatNetBIOSName(bytes.first<kNetBIOSLength>());
    return PrintAddressLine(packet, label, nullptr, length, style, shown);
}

int CDumpWriter::PrintL3DestAddress(CPacket* packet, NetworkAddress kind, DumpStyle style) {
    const CPacketDecodeInfo* d = packet->decodeInfo;
    return PrintNetworkAddress(packet, destLabel_, d ? d->l3Destination : nullptr, kind, style);
}

int CDumpWriter::PrintL3SrcAddress(CPacket* packet, NetworkAddress kind, DumpStyle style) {
    const CPacketDecodeInfo* d = packet->decodeInfo;
    return PrintNetworkAddress(packet, srcLabel_, d ? d->l3Source : nullptr, kind, style);
}

IF_AddressInfo* CDumpWriter::FindVLanInfoAt(const CPacket* packet) const {
    // Peeks the 16-bit word at the cursor without consuming it and passes it unmasked to the
    // lookup. The result is null without a lookup or with fewer than 2 bytes left.
    uint16_t tagControl = 0;
    if (!addresses_ || !packet->Reader().PeekU16(0, tagControl)) return nullptr;
    return addresses_->LookupVLanId(tagControl);
}

IF_AddressInfo* CDumpWriter::FindOsiSysIdInfo(std::span<const uint8_t> id) const {
    // An empty id returns null without asking the database.
    return addresses_ && !id.empty() ? addresses_->LookupOsiSysId(id) : nullptr;
}

IF_AddressInfo* CDumpWriter::FindMacAddrInfo(std::span<const uint8_t, 6> address) const {
    return addresses_ ? addresses_->LookupMacAddr(address) : nullptr;
}
