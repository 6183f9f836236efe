#pragma once

#include <string>
#include <string_view>

// The character reference of a character that XML and HTML markup give a
// meaning (& < > " '), or null for every other character.
inline const char* MarkupReference(char c) {
    switch (c) {
        case '&':
            return "&amp;";
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        case '"':
            return "&quot;";
        case '\'':
            return "&#39;";
        default:
            return nullptr;
    }
}

// `text` with those characters as their references, fit for element text
// and quoted attribute values.
inline std::string MarkupEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (const char* reference = MarkupReference(c)) {
            out += reference;
        } else {
            out.push_back(c);
        }
    }
    return out;
}
