#include "decode/punycode.h"

#include <algorithm>
#include <limits>

namespace {

constexpr uint32_t kBase = 36;
constexpr uint32_t kTMin = 1;
constexpr uint32_t kTMax = 26;
constexpr uint32_t kSkew = 38;
constexpr uint32_t kDamp = 700;
constexpr uint32_t kInitialBias = 72;
constexpr uint32_t kInitialN = 128;
constexpr char kDelimiter = '-';
constexpr uint32_t kMaxInt = std::numeric_limits<uint32_t>::max();

// The digit value of a code point, or kBase when it is no digit.
uint32_t DigitValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0' + 26;
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a';
    return kBase;
}

bool IsUpper(unsigned char c) { return c >= 'A' && c <= 'Z'; }

uint32_t Threshold(uint32_t k, uint32_t bias) {
    if (k <= bias) return kTMin;
    if (k >= bias + kTMax) return kTMax;
    return k - bias;
}

}  // namespace

uint32_t PunycodeAdapt(uint32_t delta, uint32_t numPoints, bool firstTime) {
    delta = firstTime ? delta / kDamp : delta >> 1;
    delta += delta / numPoints;
    uint32_t k = 0;
    for (; delta > ((kBase - kTMin) * kTMax) / 2; k += kBase) delta /= kBase - kTMin;
    return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
}

PunycodeResult PunycodeDecode(std::string_view input, std::span<char16_t> output,
                              std::span<bool> upperCase) {
    const bool withCase = !upperCase.empty();
    const size_t capacity = withCase ? std::min(output.size(), upperCase.size()) : output.size();

    // Basic code points are those before the last delimiter.
    const size_t delimiter = input.rfind(kDelimiter);
    const size_t basicCount = delimiter == std::string_view::npos ? 0 : delimiter;
    if (basicCount > capacity) return {PunycodeStatus::BigOutput, 0};
    size_t out = 0;
    for (; out < basicCount; ++out) {
        const auto c = static_cast<unsigned char>(input[out]);
        if (c >= 0x80) return {PunycodeStatus::BadInput, 0};
        if (withCase) upperCase[out] = IsUpper(c);
        output[out] = c;
    }

    uint32_t n = kInitialN;
    uint32_t i = 0;
    uint32_t bias = kInitialBias;
    for (size_t in = basicCount > 0 ? basicCount + 1 : 0; in < input.size(); ++out) {
        // One generalised variable-length integer gives the next insertion.
        const uint32_t oldI = i;
        uint32_t w = 1;
        for (uint32_t k = kBase;; k += kBase) {
            if (in >= input.size()) return {PunycodeStatus::BadInput, 0};
            const uint32_t digit = DigitValue(static_cast<unsigned char>(input[in++]));
            if (digit >= kBase) return {PunycodeStatus::BadInput, 0};
            if (digit > (kMaxInt - i) / w) return {PunycodeStatus::Overflow, 0};
            i += digit * w;
            const uint32_t t = Threshold(k, bias);
            if (digit < t) break;
            if (w > kMaxInt / (kBase - t)) return {PunycodeStatus::Overflow, 0};
            w *= kBase - t;
        }
        const auto count = static_cast<uint32_t>(out + 1);
        bias = PunycodeAdapt(i - oldI, count, oldI == 0);
        if (i / count > kMaxInt - n) return {PunycodeStatus::Overflow, 0};
        n += i / count;
        i %= count;
        if (out >= capacity) return {PunycodeStatus::BigOutput, 0};

        // Insert n at position i.
        if (withCase) {
            std::copy_backward(upperCase.begin() + i, upperCase.begin() + out,
                               upperCase.begin() + out + 1);
            upperCase[i] = IsUpper(static_cast<unsigned char>(input[in - 1]));
        }
        std::copy_backward(output.begin() + i, output.begin() + out, output.begin() + out + 1);
        output[i++] = n > 0xFFFF ? u'?' : static_cast<char16_t>(n);
    }
    return {PunycodeStatus::Success, out};
}
