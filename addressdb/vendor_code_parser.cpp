#include "addressdb/vendor_code_parser.h"

#include "foundation/values/utf8.h"
#include "foundation/values/windows1252.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsContinuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

// Drops the character whose first bytes end the text.
std::string DropPartialCharacter(std::string text) {
    while (!text.empty() && IsContinuation(static_cast<uint8_t>(text.back()))) text.pop_back();
    if (!text.empty() && static_cast<uint8_t>(text.back()) >= 0xC0) text.pop_back();
    return text;
}

void TrimTrailingSpace(std::string& text) {
    while (!text.empty() && (IsBlank(text.back()) || text.back() == '\v' || text.back() == '\f')) {
        text.pop_back();
    }
}

}  // namespace

void VendorCodeParser::Feed(std::string_view text) {
    for (char c : text) Take(c);
}

void VendorCodeParser::Take(char c) {
    if (c == '\r' || c == '\n') {
        EndLine();
        return;
    }
    switch (state_) {
        case State::kLead:
            if (IsBlank(c)) return;
            state_ = State::kCode;
            prefix_ = 0;
            digits_ = 0;
            [[fallthrough]];
        case State::kCode: {
            const int value = HexValue(c);
            if (value < 0) {
                state_ = State::kSkip;
                return;
            }
            prefix_ = prefix_ << 4 | static_cast<uint32_t>(value);
            if (++digits_ == 6) state_ = State::kSeparator;
            return;
        }
        case State::kSeparator:
            state_ = IsBlank(c) ? State::kNameLead : State::kSkip;
            return;
        case State::kNameLead:
            if (IsBlank(c)) return;
            name_.clear();
            state_ = State::kName;
            [[fallthrough]];
        case State::kName:
            if (name_.size() == maxNameBytes_) {
                firstCutByte_ = static_cast<uint8_t>(c);
                state_ = State::kNameCut;
                return;
            }
            name_.push_back(c == '\t' ? ' ' : c);
            return;
        case State::kNameCut:
        case State::kSkip:
            return;
    }
}

void VendorCodeParser::EndLine() {
    const bool named = state_ == State::kName || state_ == State::kNameCut;
    if (named) {
        const std::string name = CleanName();
        if (!name.empty()) sink_(prefix_, name);
    }
    state_ = State::kLead;
    name_.clear();
}

std::string VendorCodeParser::CleanName() const {
    std::string name;
    if (state_ == State::kNameCut && IsContinuation(firstCutByte_)) {
        // The cut fell inside a character: keep only whole ones.
        name = DropPartialCharacter(name_);
        if (!IsUtf8(name)) name.clear();
    }
    if (name.empty()) name = IsUtf8(name_) ? name_ : Windows1252ToUtf8(name_);
    TrimTrailingSpace(name);
    return name;
}
