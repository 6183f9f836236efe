/*
 * Turns typed text into an address key for one family. Each family has its own parser, which
 * checks length and digits and builds a key object, or refuses with a message id and argument.
 * ParseAddressKey picks the parser by family. ParseAddress then finds or adds the key's database
 * entry, looking groups up by name, and drops the key when no entry results. Shared helpers read
 * hex byte pairs and dotted decimal, and the two white-space helpers prepare the text that callers
 * pass in.
 */
#include "addressdb/address_filter_parse.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <span>
#include <string>
#include <vector>

namespace {

// Lengths in characters, two hex digits per byte: MAC 6 bytes, NetBIOS 16, Novell network 4 and
// node 6.
constexpr size_t kMacChars = 12;
constexpr size_t kNetBIOSChars = 32;
constexpr size_t kNovellNetworkChars = 8;
constexpr size_t kNovellNodeChars = 12;
// The largest VLAN id accepted; 0 is refused as well.
constexpr uint16_t kMaxVLanId = 4095;

// The casts to unsigned char keep negative char values out of the <cctype> calls, where they would
// be undefined.
bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

int HexValue(char c) {
    if (IsDigit(c)) return c - '0';
    // Callers pass hex digits only, so any letter is a to f in either case: 'C' gives 'c' - 'a' +
    // 10 = 12.
    return std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
}

bool AllHex(std::string_view text) { return std::all_of(text.begin(), text.end(), IsHex); }

// Hex byte pairs, left to right; the text holds hex digits only.
void ReadHexPairs(std::string_view text, std::span<uint8_t> out) {
    // Stops when out is full or no complete pair is left. For example, "0a1" into two bytes writes
    // only 0x0A; a lone last digit is ignored, and bytes past the pairs keep their values.
    for (size_t i = 0; i < out.size() && 2 * i + 1 < text.size(); ++i) {
        out[i] = static_cast<uint8_t>(HexValue(text[2 * i]) * 16 + HexValue(text[2 * i + 1]));
    }
}

template <typename Key>
AddrKeyParse Accept(Key* key) {
    AddrKeyParse result;
    // The result owns the key from here on.
    result.key.reset(key);  // null when the pool was exhausted: message 0
    return result;
}

AddrKeyParse Refuse(uint32_t messageId, int messageArg = 0) {
    AddrKeyParse result;
    result.messageId = messageId;
    result.messageArg = messageArg;
    return result;
}

// Text split at a separator: every part, empty ones included.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    // "1..2" split at '.' gives "1", "", "2"; empty text gives one empty part. With npos as the
    // count, substr takes the rest of the text.
    for (size_t at = 0;;) {
        const size_t next = text.find(separator, at);
        parts.push_back(text.substr(at, next == std::string_view::npos ? next : next - at));
        if (next == std::string_view::npos) return parts;
        at = next + 1;
    }
}

AddrKeyParse ParseMac(std::string_view text) {
    // Length is checked before digits, so a wrong length reports kMsgAddressLength with 12 as its
    // argument.
    if (text.size() != kMacChars) return Refuse(kMsgAddressLength, kMacChars);
    if (!AllHex(text)) return Refuse(kMsgAddressNotParsed);
    std::array<uint8_t, 6> bytes{};
    ReadHexPairs(text, bytes);
    return Accept(new omDirMacAddrName(bytes));
}

// Dotted decimal as inet_pton reads it: exactly four numbers of 0 to 255,
// each written without leading zeros (which other readers take for octal).
bool ReadDottedIp4(std::string_view text, std::span<uint8_t, 4> out) {
    const std::vector<std::string_view> numbers = Split(text, '.');
    // "1.2.3" and "1.2.3.4.5" fail here.
    if (numbers.size() != out.size()) return false;
    for (size_t i = 0; i < numbers.size(); ++i) {
        const std::string_view n = numbers[i];
        if (n.empty() || n.size() > 3 || !std::all_of(n.begin(), n.end(), IsDigit)) return false;
        // "010" is refused; a lone "0" is accepted.
        if (n.size() > 1 && n.front() == '0') return false;
        int value = 0;
        for (char c : n) value = value * 10 + (c - '0');
        // At most three digits, so value stays at or below 999 and cannot overflow.
        if (value > 255) return false;
        out[i] = static_cast<uint8_t>(value);
    }
    return true;
}

AddrKeyParse ParseIp4(std::string_view text) {
    std::array<uint8_t, 4> bytes{};
    if (!ReadDottedIp4(text, bytes)) return Refuse(kMsgAddressNotParsed);
    return Accept(new omDirIp4AddrName(bytes));
}

// Groups of 1 to 4 hex digits separated by ":" as 16-bit words; the last
// may be a dotted IPv4 address (two words) when `lastMayBeIp4`. False on
// anything else.
bool ReadIp6Groups(std::string_view text, bool lastMayBeIp4, std::vector<uint8_t>& out) {
    // An empty side of "::" adds no words and succeeds.
    if (text.empty()) return true;
    const std::vector<std::string_view> groups = Split(text, ':');
    for (size_t i = 0; i < groups.size(); ++i) {
        const std::string_view g = groups[i];
        if (lastMayBeIp4 && i + 1 == groups.size() && g.find('.') != std::string_view::npos) {
            std::array<uint8_t, 4> ip4{};
            if (!ReadDottedIp4(g, ip4)) return false;
            out.insert(out.end(), ip4.begin(), ip4.end());
            return true;
        }
        // A stray colon, as in ":1", leaves an empty group and fails here.
        if (g.empty() || g.size() > 4 || !AllHex(g)) return false;
        int value = 0;
        // At most four digits, so value fits 16 bits; the high byte is pushed first.
        for (char c : g) value = value * 16 + HexValue(c);
        out.push_back(static_cast<uint8_t>(value >> 8));
        out.push_back(static_cast<uint8_t>(value));
    }
    return true;
}

// The text forms of RFC 4291 2.2: eight groups, or fewer with one "::"
// standing for one or more zero groups, the last 32 bits optionally in
// dotted decimal.
bool ParseIp6Text(std::string_view text, std::array<uint8_t, 16>& bytes) {
    const size_t gap = text.find("::");
    std::vector<uint8_t> head;
    std::vector<uint8_t> tail;
    if (gap == std::string_view::npos) {
        // Without "::" the text must fill all 16 bytes: eight groups, or six groups and a dotted
        // IPv4 address.
        if (!ReadIp6Groups(text, true, head) || head.size() != bytes.size()) return false;
    } else {
        const std::string_view before = text.substr(0, gap);
        const std::string_view after = text.substr(gap + 2);
        // "a:::b" gets past this check, but its after part ":b" then fails on its empty first
        // group.
        if (after.find("::") != std::string_view::npos) return false;
        if (!ReadIp6Groups(before, false, head) || !ReadIp6Groups(after, true, tail)) return false;
        // "::" must stand for at least one zero group, so head and tail together hold at most 14
        // bytes.
        if (head.size() + tail.size() > bytes.size() - 2) return false;
    }
    bytes.fill(0);
    std::copy(head.begin(), head.end(), bytes.begin());
    // Head is left-aligned, tail right-aligned, and zeros lie between them: "1::2" gives 00 01,
    // then twelve zero bytes, then 00 02.
    std::copy(tail.begin(), tail.end(), bytes.end() - static_cast<std::ptrdiff_t>(tail.size()));
    return true;
}

AddrKeyParse ParseIp6(std::string_view text) {
    std::array<uint8_t, 16> bytes{};
    if (!ParseIp6Text(text, bytes)) return Refuse(kMsgAddressNotParsed);
    return Accept(new omDirIp6AddrName(bytes));
}

AddrKeyParse ParseOsiSysId(std::string_view text) {
    // The length must be even, from 2 to twice kMaxLength, that is 1 to kMaxLength bytes; an odd
    // length gets the length message before any digit check.
    if (text.size() < 2 || text.size() > 2 * omDirOsiSysIdName::kMaxLength || text.size() % 2) {
        return Refuse(kMsgOsiSysIdLength);
    }
    if (!AllHex(text)) return Refuse(kMsgAddressNotParsed);
    std::array<uint8_t, omDirOsiSysIdName::kMaxLength> bytes{};
    // Only the used prefix is read and stored: "0102" gives a two-byte id.
    const std::span<uint8_t> id(bytes.data(), text.size() / 2);
    ReadHexPairs(text, id);
    auto* key = new omDirOsiSysIdName();
    if (key) key->SetBytes(id);
    return Accept(key);
}

// The text left-padded with "0" to the width.
std::string PadHex(std::string_view text, size_t width) {
    // Callers check that text.size() is at most width first, so the subtraction cannot wrap: "1A"
    // at width 8 gives "0000001A".
    return std::string(width - text.size(), '0') + std::string(text);
}

// Network ":" node, up to 8 and 12 hex digits; without ":" the text is the
// node. The node has at least one digit.
AddrKeyParse ParseNovell(std::string_view text) {
    const size_t colon = text.find(':');
    // Without a colon the network is empty and pads to all zeros; "1:2" gives network 00000001 and
    // node 000000000002.
    const std::string_view network = colon == std::string_view::npos ? "" : text.substr(0, colon);
    const std::string_view node = colon == std::string_view::npos ? text : text.substr(colon + 1);
    if (network.size() > kNovellNetworkChars || node.empty() || node.size() > kNovellNodeChars ||
        !AllHex(network) || !AllHex(node)) {
        return Refuse(kMsgAddressNotParsed);
    }
    std::array<uint8_t, 4> networkBytes{};
    std::array<uint8_t, 6> nodeBytes{};
    ReadHexPairs(PadHex(network, kNovellNetworkChars), networkBytes);
    ReadHexPairs(PadHex(node, kNovellNodeChars), nodeBytes);
    return Accept(new omDirNovellAddrName(networkBytes, nodeBytes));
}

AddrKeyParse ParseNetBIOS(std::string_view text) {
    if (text.size() != kNetBIOSChars) return Refuse(kMsgAddressLength, kNetBIOSChars);
    if (!AllHex(text)) return Refuse(kMsgAddressNotParsed);
    std::array<uint8_t, 16> bytes{};
    ReadHexPairs(text, bytes);
    return Accept(new omDirNetBIOSAddrName(bytes));
}

AddrKeyParse ParseVLan(std::string_view text) {
    uint32_t id = 0;
    for (char c : text) {
        if (!IsDigit(c)) return Refuse(kMsgVLanIdRange);
        // Clamping at 4096 keeps long digit runs from overflowing: "99999" ends as 4096 and is
        // refused. A non-digit gets the range message too.
        id = std::min<uint32_t>(id * 10 + static_cast<uint32_t>(c - '0'), kMaxVLanId + 1);
    }
    // Empty text and id 0 are refused here.
    if (text.empty() || id < 1 || id > kMaxVLanId) return Refuse(kMsgVLanIdRange);
    return Accept(new omDirVLanIdName(static_cast<uint16_t>(id)));
}

AddrKeyParse ParseGroup(std::string_view text) {
    if (text.empty()) return Refuse(kMsgAddressNotParsed);
    auto* key = new omDirAddrGroupName(text);
    // A stored name that differs from the text is taken as a failed allocation; the key is
    // released and a null key is passed on.
    if (key && key->Name().View() != text) {  // no memory for the name
        key->Release();
        key = nullptr;
    }
    return Accept(key);
}

}  // namespace

AddrKeyParse ParseAddressKey(AddrFamily family, std::string_view text) {
    switch (family) {
        case AddrFamily::kMac:
            return ParseMac(text);
        case AddrFamily::kIp4:
            return ParseIp4(text);
        case AddrFamily::kIp6:
            return ParseIp6(text);
        case AddrFamily::kOsiSysId:
            return ParseOsiSysId(text);
        case AddrFamily::kNovell:
            return ParseNovell(text);
        case AddrFamily::kNetBIOS:
            return ParseNetBIOS(text);
        case AddrFamily::kVLan:
            return ParseVLan(text);
        case AddrFamily::kGroup:
            return ParseGroup(text);
    }
    // Reached only for a family value outside the enumerators.
    return Refuse(kMsgAddressNotParsed);
}

AddrParse ParseAddress(AddrFamily family, std::string_view text, CAddrDatabase& database) {
    AddrParse result;
    // Assigns only the key and message part of the result; info is filled in below.
    static_cast<AddrKeyParse&>(result) = ParseAddressKey(family, text);
    if (!result.key) return result;
    if (family == AddrFamily::kGroup) {
        // Groups are found by their text, not by the parsed key.
        result.info = database.FindOrAddAddrGroup(text);
    } else {
        result.info = database.FindOrAdd(*result.key);
    }
    // With no database entry the key is dropped, so callers testing the key see failure; the
    // message fields stay as the accepted parse left them.
    if (!result.info) result.key.reset();
    return result;
}

// Drops white space anywhere in the text: "00 11 22" gives "001122".
std::string RemoveWhiteSpace(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (!IsSpace(c)) out.push_back(c);
    }
    return out;
}

// Only the ends are trimmed and inner spaces are kept, which group names need.
std::string_view TrimWhiteSpace(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}
