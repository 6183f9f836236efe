#include "platform/process_id_text.h"

#include <charconv>

namespace platform {

namespace {

// The most digits a process id has (2^32 - 1 has ten).
constexpr size_t kMaxProcessIdDigits = 10;

}  // namespace

bool ParseProcessId(std::string_view text, long* pid) {
    if (text.empty() || text.size() > kMaxProcessIdDigits || text.front() == '0' ||
        text.find_first_not_of("0123456789") != std::string_view::npos) {
        return false;
    }
    return std::from_chars(text.data(), text.data() + text.size(), *pid).ec == std::errc();
}

}  // namespace platform
