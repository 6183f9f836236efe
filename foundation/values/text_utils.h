#pragma once

#include <string>
#include <string_view>

// Text converters: the URL escape.

// ASCII letters, digits and "%-./:?_" stay; every other byte becomes "%" and
// two upper-case hex digits.
std::string UrlEscape(std::string_view text);
