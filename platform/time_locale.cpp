#include "platform/time_locale.h"

#include <langinfo.h>
#include <locale.h>

#include <clocale>
#include <cstring>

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
        case 'd': case 'e': return Field::kDay;
        case 'm': case 'b': case 'B': case 'h': case 'D': return Field::kMonth;
        case 'y': case 'Y': case 'C': case 'G': case 'g': case 'F': return Field::kYear;
        default: return Field::kNone;
    }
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

std::string LongDateFormat(std::string_view dateFormat) {
    Field first = Field::kNone;
    Field dayOrMonth = Field::kNone;
    std::string widened;
    for (size_t i = 0; i < dateFormat.size(); ++i) {
        widened += dateFormat[i];
        if (dateFormat[i] != '%' || i + 1 >= dateFormat.size()) continue;
        // Flags, a width and the E or O modifier come before the conversion.
        size_t at = i + 1;
        while (at < dateFormat.size() && std::strchr("-_0^#123456789EO", dateFormat[at])) ++at;
        if (at >= dateFormat.size()) break;
        const char conversion = dateFormat[at];
        widened.append(dateFormat.substr(i + 1, at - i - 1));
        widened += conversion == 'y' && at == i + 1 ? 'Y' : conversion;
        i = at;
        const Field field = FieldOf(conversion);
        if (field == Field::kNone) continue;
        if (first == Field::kNone) first = field;
        if (dayOrMonth == Field::kNone && field != Field::kYear) dayOrMonth = field;
    }
    if (first == Field::kYear) return "%A, " + widened;
    if (dayOrMonth == Field::kDay) return "%A, %d %B %Y";
    return "%A, %B %d, %Y";
}

std::string LongDateFormat() { return LongDateFormat(nl_langinfo(D_FMT)); }

}  // namespace platform
