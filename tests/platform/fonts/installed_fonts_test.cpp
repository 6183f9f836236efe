/*
 * Checks the font lookups against the fonts installed on the machine: family names match in any
 * case, while aliases and absent faces do not. InstalledFont swaps an absent face for the generic
 * family of its kind and raises its size to at least kMinSubstitutePoints.
 */
#include "platform/fonts/installed_fonts.h"

#include <gtest/gtest.h>

namespace {

using platform::FontKind;

// The Liberation fonts are among the packages the project installs; the
// Windows faces that stored settings name and the generic aliases are no
// installed family.
TEST(InstalledFonts, FamiliesAreFoundByNameInAnyCaseButNotByAlias) {
    EXPECT_TRUE(platform::IsFontFamilyInstalled("Liberation Sans"));
    EXPECT_TRUE(platform::IsFontFamilyInstalled("liberation MONO"));
    for (const char* missing : {"Small Fonts", "MS Sans Serif", "sans-serif", "monospace", ""}) {
        EXPECT_FALSE(platform::IsFontFamilyInstalled(missing)) << missing;
    }
    // Each generic family name must itself resolve to an installed family, because it is what
    // missing faces are replaced with.
    for (FontKind kind : {FontKind::kSans, FontKind::kMonospace}) {
        const std::string generic = platform::GenericFontFamily(kind);
        EXPECT_TRUE(platform::IsFontFamilyInstalled(generic)) << generic;
    }
}

TEST(InstalledFonts, MissingFacesBecomeTheGenericFamilyAtAReadableSize) {
    const std::string sans = platform::GenericFontFamily(FontKind::kSans);
    const std::string mono = platform::GenericFontFamily(FontKind::kMonospace);
    const struct {
        const char* face;
        int points;
        FontKind kind;
        std::string wantFace;
        int wantPoints;
    } cases[] = {
        {"Small Fonts", 7, FontKind::kSans, sans, platform::kMinSubstitutePoints},
        {"Xyzzy Grotesk", 12, FontKind::kSans, sans, 12},
        {"Xyzzy Typewriter", 10, FontKind::kMonospace, mono, 10},
        {"Liberation Mono", 7, FontKind::kMonospace, "Liberation Mono", 7},
        {"", 7, FontKind::kSans, "", 7},
    };
    // Small Fonts at 7 points shows the size floor. A found face keeps its own small size, and an
    // empty face comes back unchanged.
    for (const auto& c : cases) {
        const platform::FontChoice choice = platform::InstalledFont(c.face, c.points, c.kind);
        EXPECT_EQ(choice.face, c.wantFace) << c.face;
        EXPECT_EQ(choice.points, c.wantPoints) << c.face;
    }
}

}  // namespace
