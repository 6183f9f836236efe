/*
 * Parses decimal ids strictly: the text's form is checked first, then from_chars, then the range
 * for general and for process ids.
 */
#include "platform/process_id_text.h"

#include <charconv>
#include <cstdint>

namespace platform {

namespace {

// The most digits an id has (2^32 - 1 has ten).
constexpr size_t kMaxIdDigits = 10;
constexpr unsigned long kMaxId = UINT32_MAX;
constexpr unsigned long kMaxProcessId = INT32_MAX;

}  // namespace

bool ParseDecimalId(std::string_view text, unsigned long* id) {
    // Digits only, so from_chars never sees a sign or a space; "007" fails on its leading zero.
    if (text.empty() || text.size() > kMaxIdDigits || (text.front() == '0' && text.size() > 1) ||
        text.find_first_not_of("0123456789") != std::string_view::npos) {
        return false;
    }
    unsigned long value = 0;
    // Ten digits can exceed UINT32_MAX (9999999999 does), so the range is checked after parsing.
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc() ||
        value > kMaxId) {
        return false;
    }
    *id = value;
    return true;
}

bool ParseProcessId(std::string_view text, long* pid) {
    unsigned long value = 0;
    if (!ParseDecimalId(text, &value) || value == 0 || value > kMaxProcessId) return false;
    *pid = static_cast<long>(value);
    return true;
}

}  // namespace platform
