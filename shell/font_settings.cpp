/*
 * Checks the three edited font sizes and, only when all are in range, writes the fonts to the
 * settings key and passes each group (dump, packet list, statistics) to the target. A view hint
 * goes out for each group the target reports as changed. FindBadFontSize is the gate that
 * ApplyFontSettings checks first, so a bad size leaves both the key and the target untouched.
 */
#include "shell/font_settings.h"

#include "resources/view_hints.h"

namespace {

// Both ends are included: with the limits 5 and 50, sizes 5 and 50 pass, while 4 and 51 fail.
bool InRange(int points) { return points >= kMinFontPoints && points <= kMaxFontPoints; }

}  // namespace

// Checks run in the order list, dump, statistics, so only the first bad size is reported; list 60
// with dump 2 gives List.
FontSizeField FindBadFontSize(const CFontSettings& fonts) {
    if (!InRange(fonts.listSize)) return FontSizeField::List;
    if (!InRange(fonts.dumpSize)) return FontSizeField::Dump;
    if (!InRange(fonts.statsSize)) return FontSizeField::Statistics;
    return FontSizeField::None;
}

bool ApplyFontSettings(CRegistryKey& settings, const CFontSettings& fonts,
                       IF_FontSettingsTarget& target) {
    if (FindBadFontSize(fonts) != FontSizeField::None) return false;
    if (!fonts.dumpFace.empty()) settings.WriteString(regval::kDFont, fonts.dumpFace);
    // An empty hex face would be read back as a font without a name.
    if (!fonts.hexFace.empty()) settings.WriteString(regval::kHFont, fonts.hexFace);
    // The dump face strings go to the target unchanged, empty ones included; the target's own rule
    // for empty faces decides what it keeps.
    if (target.SetDumpFonts(fonts.dumpFace, fonts.hexFace, fonts.dumpSize)) {
        target.BroadcastHint(viewhint::kDecodeFontChanged);
    }
    // Sizes and system-font flags are always written, unlike faces, which are written only when
    // non-empty.
    settings.WriteInt(regval::kDFSize, fonts.dumpSize);
    settings.WriteInt(regval::kLFSize, fonts.listSize);
    settings.WriteBool(regval::kLSysFont, fonts.listSystemFont);
    if (!fonts.listFace.empty()) settings.WriteString(regval::kLFont, fonts.listFace);
    settings.WriteInt(regval::kSFSize, fonts.statsSize);
    if (target.SetPacketListFont(fonts.listFace, fonts.listSize, fonts.listSystemFont)) {
        target.BroadcastHint(viewhint::kPacketListFontChanged);
    }
    settings.WriteBool(regval::kSSysFont, fonts.statsSystemFont);
    if (!fonts.statsFace.empty()) settings.WriteString(regval::kSFont, fonts.statsFace);
    if (target.SetStatisticsFont(fonts.statsFace, fonts.statsSize, fonts.statsSystemFont)) {
        target.BroadcastHint(viewhint::kStatisticsFontChanged);
    }
    return true;
}
