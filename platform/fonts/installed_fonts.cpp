/*
 * Maps a font face to one fontconfig can draw. InstalledFont keeps a face that
 * IsFontFamilyInstalled finds by listing fonts of exactly that family. Otherwise it asks
 * GenericFontFamily for the family fontconfig's substitution picks for sans-serif or monospace.
 * Every fontconfig object is held in a unique_ptr with a matching deleter, so each return path
 * frees it.
 */
#include "platform/fonts/installed_fonts.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <memory>

namespace platform {

namespace {

struct PatternFree {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct ObjectSetFree {
    void operator()(FcObjectSet* s) const { FcObjectSetDestroy(s); }
};
struct FontSetFree {
    void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};
using Pattern = std::unique_ptr<FcPattern, PatternFree>;

const FcChar8* Text(const std::string& s) { return reinterpret_cast<const FcChar8*>(s.c_str()); }

}  // namespace

bool IsFontFamilyInstalled(std::string_view family) {
    if (family.empty() || !FcInit()) return false;
    const Pattern pattern(FcPatternCreate());
    if (!pattern || !FcPatternAddString(pattern.get(), FC_FAMILY, Text(std::string(family)))) {
        return false;
    }
    const std::unique_ptr<FcObjectSet, ObjectSetFree> objects(
        FcObjectSetBuild(FC_FAMILY, static_cast<char*>(nullptr)));
    if (!objects) return false;
    // Listing matches family names exactly (case aside); aliases such as
    // "sans-serif" are no installed family.
    const std::unique_ptr<FcFontSet, FontSetFree> fonts(
        FcFontList(nullptr, pattern.get(), objects.get()));
    return fonts && fonts->nfont > 0;
}

std::string GenericFontFamily(FontKind kind) {
    if (!FcInit()) return {};
    const Pattern pattern(
        FcNameParse(Text(kind == FontKind::kMonospace ? "monospace" : "sans-serif")));
    if (!pattern) return {};
    // Both substitutions run before FcFontMatch, so the generic name resolves to a concrete family
    // rather than matching literally.
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    const Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
    FcChar8* family = nullptr;
    if (!match || FcPatternGetString(match.get(), FC_FAMILY, 0, &family) != FcResultMatch ||
        !family) {
        return {};
    }
    // The string is copied out before `match` is destroyed, since `family` points into it.
    return reinterpret_cast<const char*>(family);
}

FontChoice InstalledFont(std::string_view face, int points, FontKind kind) {
    if (face.empty() || IsFontFamilyInstalled(face)) return {std::string(face), points};
    std::string generic = GenericFontFamily(kind);
    // With no generic family found, the face and size stay as given.
    if (generic.empty()) return {std::string(face), points};
    // InstalledFont("Small Fonts", 7, kSans) with that face missing gives the sans family at 9
    // points; at 12 points it stays 12.
    return {std::move(generic), std::max(points, kMinSubstitutePoints)};
}

}  // namespace platform
