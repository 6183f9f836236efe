#include "addressdb/address_text.h"

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendHexByte(std::string& out, uint8_t b) {
    out.push_back(kHexDigits[b >> 4]);
    out.push_back(kHexDigits[b & 0x0F]);
}

void AppendHexGroup(std::string& out, unsigned group) {
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
        const unsigned digit = (group >> shift) & 0x0F;
        if (digit != 0 || started || shift == 0) {
            out.push_back(kHexDigits[digit]);
            started = true;
        }
    }
}

std::string RtfEscaped(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 4);
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\\' || c == '{' || c == '}') {
            out.push_back('\\');
            out.push_back(c);
        } else if (u < 0x20 || u > 0x7E) {
            out.push_back('.');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace

std::string FormatHexBytes(std::span<const uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const uint8_t b : bytes) AppendHexByte(out, b);
    return out;
}

std::string FormatMacAddress(std::span<const uint8_t, 6> bytes) { return FormatHexBytes(bytes); }

std::string FormatIp4Address(std::span<const uint8_t, 4> bytes) {
    std::string out;
    out.reserve(15);
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i != 0) out.push_back('.');
        out += std::to_string(bytes[i]);
    }
    return out;
}

std::string FormatIp6Address(std::span<const uint8_t, 16> bytes) {
    enum class Run { NotYet, Inside, Done };
    Run run = Run::NotYet;
    std::string out;
    out.reserve(40);
    for (size_t i = 0; i < 8; ++i) {
        const unsigned group = (unsigned{bytes[2 * i]} << 8) | bytes[2 * i + 1];
        if (group == 0 && run != Run::Done) {
            if (run == Run::NotYet) out += (i == 0) ? "::" : ":";
            run = Run::Inside;
            continue;
        }
        if (run == Run::Inside) run = Run::Done;
        AppendHexGroup(out, group);
        out.push_back(':');
    }
    // Text ending inside the compressed run keeps its "::" ("1::", "::").
    if (run != Run::Inside && !out.empty()) out.pop_back();
    return out;
}

std::string FormatOsiSysId(std::span<const uint8_t> bytes) { return FormatHexBytes(bytes); }

std::string FormatNovellAddress(std::span<const uint8_t, 4> network,
                                std::span<const uint8_t, 6> node) {
    std::string out = FormatHexBytes(network);
    out.push_back(':');
    out += FormatHexBytes(node);
    return out;
}

std::string FormatNetBIOSName(std::span<const uint8_t, 16> bytes, bool richText) {
    std::string out;
    out.reserve(18);
    for (size_t i = 0; i < 15; ++i) {
        if (bytes[i] >= 0x21 && bytes[i] <= 0x7E) out.push_back(static_cast<char>(bytes[i]));
    }
    out.push_back(':');
    AppendHexByte(out, bytes[15]);
    return richText ? RtfEscaped(out) : out;
}

std::string FormatVLanId(uint16_t id) { return std::to_string(id); }
