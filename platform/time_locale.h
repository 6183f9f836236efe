#pragma once

#include <string>
#include <string_view>

namespace platform {

// Dates and times that the program writes "in the locale's form" (strftime's
// %c, %x, %X and the long date below) follow the user's time locale, as
// LC_ALL, LC_TIME or LANG name it. Fixed forms that a file format or a file
// name needs ("%Y-%m-%d") are the same in every locale.

// Makes the user's time locale the process's LC_TIME. The program's texts are
// UTF-8: a locale whose texts are in another character set is not taken, nor
// one that is not installed; LC_TIME then stays as it was. Call it before
// other threads run. True when the user's locale is in use.
bool UseUserTimeLocale();

// The strftime format of a long date (weekday, day, month name and year) in
// the order of a locale's short date format `dateFormat` (its D_FMT): day
// first, month first, or year first (then the short form itself, with the
// year in four digits). A day before the month name takes a "." where the
// locale writes one there: as its `fullDateFormat` (the form date(1) prints)
// does after a day before a month name, or, when that form says nothing of
// it, as the short date does after a day that comes first ("%d.%m.%Y").
std::string LongDateFormat(std::string_view dateFormat, std::string_view fullDateFormat = {});

// The long date format of the process's time locale.
std::string LongDateFormat();

}  // namespace platform
