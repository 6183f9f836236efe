#pragma once

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string_view>

// A short text built on the stack: the printers format numbers and durations
// into it without touching the heap. What does not fit is cut off.
template <size_t N>
class FixedText {
  public:
    void Append(std::string_view s) {
        const size_t n = s.size() < N - length_ ? s.size() : N - length_;
        for (size_t i = 0; i < n; ++i) chars_[length_ + i] = s[i];
        length_ += n;
    }
    void Append(char c) {
        if (length_ < N) chars_[length_++] = c;
    }
    void AppendDecimal(uint64_t value) {
        char digits[20] = {};
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        Append(std::string_view(digits, static_cast<size_t>(end - digits)));
    }
    // At least `minDigits` digits, zero padded.
    void AppendDecimal(uint64_t value, int minDigits) {
        char digits[20] = {};
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        for (auto n = static_cast<int>(end - digits); n < minDigits; ++n) Append('0');
        Append(std::string_view(digits, static_cast<size_t>(end - digits)));
    }
    // Exactly `digits` upper-case hexadecimal digits of the low bits of value.
    void AppendHex(uint64_t value, int digits) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
            Append(kHex[(value >> shift) & 0xF]);
    }
    void Clear() { length_ = 0; }

    std::string_view View() const { return {chars_.data(), length_}; }
    size_t Size() const { return length_; }
    bool Empty() const { return length_ == 0; }

  private:
    std::array<char, N> chars_;
    size_t length_ = 0;
};
