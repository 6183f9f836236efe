#include "tools/vexa_dump/escaped_text.h"

#include <cstdint>

namespace {

// The control character at the start of `text` (C0, DEL or C1): its code and
// the bytes it takes; 0 bytes when the text starts with anything else.
struct Control {
    size_t bytes = 0;
    uint8_t code = 0;
};

Control ControlAt(std::string_view text) {
    const auto first = static_cast<uint8_t>(text[0]);
    if (first < 0x20 || first == 0x7F) return {1, first};
    if (first == 0xC2 && text.size() > 1) {
        const auto second = static_cast<uint8_t>(text[1]);
        if (second >= 0x80 && second <= 0x9F) return {2, second};
    }
    return {};
}

}  // namespace

void AppendEscaped(std::string& line, std::string_view text) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    while (!text.empty()) {
        const Control control = ControlAt(text);
        if (control.bytes != 0) {
            line += "\\x";
            line += kDigits[control.code >> 4];
            line += kDigits[control.code & 0x0F];
            text.remove_prefix(control.bytes);
            continue;
        }
        if (text[0] == '\\') line += '\\';
        line += text[0];
        text.remove_prefix(1);
    }
}

void AppendShown(std::string& line, std::string_view text) {
    while (!text.empty()) {
        const Control control = ControlAt(text);
        line += control.bytes != 0 ? '.' : text[0];
        text.remove_prefix(control.bytes != 0 ? control.bytes : 1);
    }
}

void ShowC1Controls(std::string& text) {
    size_t to = text.find('\xC2');
    if (to == std::string::npos) return;
    for (size_t from = to; from < text.size();) {
        const Control control = ControlAt(std::string_view(text).substr(from));
        if (control.bytes == 2) {
            text[to++] = '.';
            from += 2;
        } else {
            text[to++] = text[from++];
        }
    }
    text.resize(to);
}
