#pragma once

#include <string>
#include <string_view>

namespace platform {

// Font names that settings files and stored defaults carry (Windows faces
// such as "Arial", "Courier New" or "Small Fonts") that this system may not
// have, turned into fonts it has.
enum class FontKind { kSans, kMonospace };

struct FontChoice {
    std::string face;
    int points = 0;
};

// Smallest size of a font put in place of a missing one: the faces it stands
// in for were drawn larger than a scalable font of their nominal size, and a
// packet list must stay readable.
inline constexpr int kMinSubstitutePoints = 9;

// Whether a font family of that name (any case) is installed.
bool IsFontFamilyInstalled(std::string_view family);
// The family the system draws for the kind ("sans-serif", "monospace");
// empty when none can be found.
std::string GenericFontFamily(FontKind kind);

// The face when it is installed, unchanged; otherwise the generic family of
// the kind at no less than kMinSubstitutePoints. An empty face stays empty
// (it means "keep the current font").
FontChoice InstalledFont(std::string_view face, int points, FontKind kind);

}  // namespace platform
