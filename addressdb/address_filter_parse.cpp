#include "addressdb/address_filter_parse.h"

#include <array>
#include <cctype>
#include <span>

namespace {

constexpr size_t kMacChars = 12;
constexpr size_t kNetBIOSChars = 32;
constexpr size_t kNovellNetworkChars = 8;
constexpr size_t kNovellNodeChars = 12;
constexpr uint16_t kMaxVLanId = 4095;

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

int HexValue(char c) {
    if (IsDigit(c)) return c - '0';
    return std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
}

// Hex byte pairs, left to right: each pair of characters gives one byte from
// its leading hex digits (a single digit before another character counts as
// the byte; a pair that starts with another character is 0).
void ReadHexPairs(std::string_view text, std::span<uint8_t> out) {
    for (size_t i = 0; i < out.size(); ++i) {
        const std::string_view pair = text.substr(std::min(text.size(), 2 * i), 2);
        int value = 0;
        for (char c : pair) {
            if (!IsHex(c)) break;
            value = value * 16 + HexValue(c);
        }
        out[i] = static_cast<uint8_t>(value);
    }
}

template <typename Key>
AddrKeyParse Accept(Key* key) {
    AddrKeyParse result;
    result.key.reset(key);  // null when the pool was exhausted: message 0
    return result;
}

AddrKeyParse Refuse(uint32_t messageId, int messageArg = 0) {
    AddrKeyParse result;
    result.messageId = messageId;
    result.messageArg = messageArg;
    return result;
}

AddrKeyParse ParseMac(std::string_view text) {
    if (text.size() != kMacChars) return Refuse(kMsgAddressLength, kMacChars);
    std::array<uint8_t, 6> bytes{};
    ReadHexPairs(text, bytes);
    return Accept(new omDirMacAddrName(bytes));
}

AddrKeyParse ParseIp4(std::string_view text) {
    if (text.empty() || !IsDigit(text.front())) return Refuse(kMsgAddressNotParsed);
    std::array<uint8_t, 4> bytes{};
    size_t octet = 0;
    uint32_t value = 0;
    for (char c : text) {
        if (c == '.') {
            bytes[octet] = static_cast<uint8_t>(value);
            value = 0;
            if (++octet == bytes.size()) break;
        } else if (IsDigit(c)) {
            value = std::min<uint32_t>(value * 10 + static_cast<uint32_t>(c - '0'), 255);
        } else {
            break;
        }
    }
    if (octet < bytes.size()) bytes[octet] = static_cast<uint8_t>(value);
    return Accept(new omDirIp4AddrName(bytes));
}

AddrKeyParse ParseIp6(std::string_view text) {
    if (text.empty() || !(IsHex(text.front()) || text.front() == ':')) {
        return Refuse(kMsgAddressNotParsed);
    }
    std::array<uint8_t, 16> bytes{};
    size_t group = 0;
    uint16_t value = 0;
    auto store = [&] {
        bytes[2 * group] = static_cast<uint8_t>(value >> 8);
        bytes[2 * group + 1] = static_cast<uint8_t>(value);
    };
    for (char c : text) {
        if (c == ':') {
            store();
            value = 0;
            if (++group == 8) break;
        } else if (IsHex(c)) {
            value = static_cast<uint16_t>((value << 4) | HexValue(c));  // the low 16 bits
        } else {
            break;
        }
    }
    if (group < 8) store();
    return Accept(new omDirIp6AddrName(bytes));
}

AddrKeyParse ParseOsiSysId(std::string_view text) {
    if (text.size() < 2 || text.size() > 2 * omDirOsiSysIdName::kMaxLength || text.size() % 2) {
        return Refuse(kMsgOsiSysIdLength);
    }
    std::array<uint8_t, omDirOsiSysIdName::kMaxLength> bytes{};
    const std::span<uint8_t> id(bytes.data(), text.size() / 2);
    ReadHexPairs(text, id);
    auto* key = new omDirOsiSysIdName();
    if (key) key->SetBytes(id);
    return Accept(key);
}

// The text left-padded with "0" to the width; a longer text keeps its first
// `width` characters.
std::string PadHex(std::string_view text, size_t width) {
    if (text.size() >= width) return std::string(text.substr(0, width));
    return std::string(width - text.size(), '0') + std::string(text);
}

AddrKeyParse ParseNovell(std::string_view text) {
    if (text.empty() || !(IsHex(text.front()) || text.front() == ':')) {
        return Refuse(kMsgAddressNotParsed);
    }
    const size_t colon = text.find(':');
    const std::string_view network = colon == std::string_view::npos ? "" : text.substr(0, colon);
    const std::string_view node = colon == std::string_view::npos ? text : text.substr(colon + 1);
    std::array<uint8_t, 4> networkBytes{};
    std::array<uint8_t, 6> nodeBytes{};
    ReadHexPairs(PadHex(network, kNovellNetworkChars), networkBytes);
    ReadHexPairs(PadHex(node, kNovellNodeChars), nodeBytes);
    return Accept(new omDirNovellAddrName(networkBytes, nodeBytes));
}

AddrKeyParse ParseNetBIOS(std::string_view text) {
    if (text.size() != kNetBIOSChars) return Refuse(kMsgAddressLength, kNetBIOSChars);
    std::array<uint8_t, 16> bytes{};
    ReadHexPairs(text, bytes);
    return Accept(new omDirNetBIOSAddrName(bytes));
}

AddrKeyParse ParseVLan(std::string_view text) {
    uint32_t id = 0;
    size_t digits = 0;
    for (char c : text) {
        if (!IsDigit(c)) break;
        id = std::min<uint32_t>(id * 10 + static_cast<uint32_t>(c - '0'), kMaxVLanId + 1);
        ++digits;
    }
    if (digits == 0 || id < 1 || id > kMaxVLanId) return Refuse(kMsgVLanIdRange);
    return Accept(new omDirVLanIdName(static_cast<uint16_t>(id)));
}

AddrKeyParse ParseGroup(std::string_view text) {
    if (text.empty()) return Refuse(kMsgAddressNotParsed);
    auto* key = new omDirAddrGroupName(text);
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
    return Refuse(kMsgAddressNotParsed);
}

AddrParse ParseAddress(AddrFamily family, std::string_view text, CAddrDatabase& database) {
    AddrParse result;
    static_cast<AddrKeyParse&>(result) = ParseAddressKey(family, text);
    if (!result.key) return result;
    if (family == AddrFamily::kGroup) {
        result.info = database.FindOrAddAddrGroup(text);
    } else {
        result.info = database.FindOrAdd(*result.key);
    }
    if (!result.info) result.key.reset();
    return result;
}

std::string RemoveWhiteSpace(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (!IsSpace(c)) out.push_back(c);
    }
    return out;
}

std::string_view TrimWhiteSpace(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}
