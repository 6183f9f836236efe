#include "platform/time_locale.h"

#include <langinfo.h>
#include <locale.h>

#include <clocale>
#include <cstring>
#include <optional>

namespace platform {

namespace {

// Whether the texts of the locale `name` are UTF-8 (plain ASCII, as the C
// locale's, is UTF-8 too).
bool WritesUtf8(const char* name) {
    const locale_t locale = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr));
    if (!locale) return false;
    const char* codeset = nl_langinfo_l(CODESET, locale);
    const bool utf8 = codeset && (std::strcmp(codeset, "UTF-8") == 0 ||
                                  std::strcmp(codeset, "ANSI_X3.4-1968") == 0);
    freelocale(locale);
    return utf8;
}

enum class Field { kNone, kDay, kMonth, kYear };

// The field a strftime conversion character stands for; %D is month first
// and %F year first.
Field FieldOf(char conversion) {
    switch (conversion) {
        case 'd':
        case 'e':
            return Field::kDay;
        case 'm':
        case 'b':
        case 'B':
        case 'h':
        case 'D':
            return Field::kMonth;
        case 'y':
        case 'Y':
        case 'C':
        case 'G':
        case 'g':
        case 'F':
            return Field::kYear;
        default:
            return Field::kNone;
    }
}

// One conversion of a strftime format: its character and where the text
// after it starts.
struct Conversion {
    char conversion = 0;
    size_t end = 0;
};

// The conversion that starts at `at` (a '%'), skipping the flags, a width
// and the E or O modifier; none when the format ends first.
std::optional<Conversion> ConversionAt(std::string_view format, size_t at) {
    size_t next = at + 1;
    while (next < format.size() && std::strchr("-_0^#123456789EO", format[next])) ++next;
    if (next >= format.size()) return std::nullopt;
    return Conversion{format[next], next + 1};
}

bool IsMonthName(char conversion) { return std::strchr("bBh", conversion) != nullptr; }

// Whether a day is written with a "." after it in `format`: a day that is
// followed by a month name when `beforeMonthName`, else a day that is the
// format's first field. None when the format has no such day.
std::optional<bool> DotAfterDay(std::string_view format, bool beforeMonthName) {
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        const std::optional<Conversion> day = ConversionAt(format, i);
        if (!day) break;
        i = day->end - 1;
        const Field field = FieldOf(day->conversion);
        if (field == Field::kNone) continue;
        if (field != Field::kDay) {
            if (!beforeMonthName) return std::nullopt;
            continue;
        }
        const bool dot = day->end < format.size() && format[day->end] == '.';
        if (!beforeMonthName) return dot;
        const size_t next = format.find('%', day->end);
        if (next == std::string_view::npos) return std::nullopt;
        const std::optional<Conversion> month = ConversionAt(format, next);
        if (month && IsMonthName(month->conversion)) return dot;
    }
    return std::nullopt;
}

}  // namespace

bool UseUserTimeLocale() {
    const std::string before = std::setlocale(LC_TIME, nullptr);
    const char* name = std::setlocale(LC_TIME, "");
    if (!name) return false;
    if (WritesUtf8(name)) return true;
    std::setlocale(LC_TIME, before.c_str());
    return false;
}

std::string LongDateFormat(std::string_view dateFormat, std::string_view fullDateFormat) {
    Field first = Field::kNone;
    Field dayOrMonth = Field::kNone;
    std::string widened;
    for (size_t i = 0; i < dateFormat.size(); ++i) {
        widened += dateFormat[i];
        if (dateFormat[i] != '%') continue;
        const std::optional<Conversion> at = ConversionAt(dateFormat, i);
        if (!at) break;
        widened.append(dateFormat.substr(i + 1, at->end - i - 2));  // flags and width
        widened += at->conversion == 'y' && at->end == i + 2 ? 'Y' : at->conversion;
        i = at->end - 1;
        const Field field = FieldOf(at->conversion);
        if (field == Field::kNone) continue;
        if (first == Field::kNone) first = field;
        if (dayOrMonth == Field::kNone && field != Field::kYear) dayOrMonth = field;
    }
    if (first == Field::kYear) return "%A, " + widened;
    if (dayOrMonth != Field::kDay) return "%A, %B %d, %Y";
    const bool dot =
        DotAfterDay(fullDateFormat, true).value_or(DotAfterDay(dateFormat, false).value_or(false));
    return dot ? "%A, %d. %B %Y" : "%A, %d %B %Y";
}

std::string LongDateFormat() { return LongDateFormat(nl_langinfo(D_FMT), nl_langinfo(_DATE_FMT)); }

}  // namespace platform
