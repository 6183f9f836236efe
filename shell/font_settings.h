#pragma once

#include <string>

#include "shell/app_registry.h"

// Point sizes the fonts page accepts.
inline constexpr int kMinFontPoints = 5;
inline constexpr int kMaxFontPoints = 50;

// Where applied fonts go: the application's dump fonts, the font caches of
// packet lists and statistics, and the views.
class IF_FontSettingsTarget {
  public:
    virtual ~IF_FontSettingsTarget() = default;
    // An empty face keeps the current one. True when a font changed.
    virtual bool SetDumpFonts(const std::string& dumpFace, const std::string& hexFace,
                              int points) = 0;
    // True when the font changed.
    virtual bool SetPacketListFont(const std::string& face, int points, bool systemFont) = 0;
    virtual bool SetStatisticsFont(const std::string& face, int points, bool systemFont) = 0;
    virtual void BroadcastHint(int hint) = 0;
};

// The sizes the user edited, in the order the page checks them.
enum class FontSizeField { None, List, Dump, Statistics };
// The first size outside kMinFontPoints..kMaxFontPoints.
FontSizeField FindBadFontSize(const CFontSettings& fonts);

// Applies edited fonts: refused (false, nothing written) when a size is out
// of range; otherwise writes the settings key, hands the fonts on and sends
// hint 12 or 13 for a packet-list or statistics font that changed. Empty
// face names are neither written nor applied.
bool ApplyFontSettings(CRegistryKey& settings, const CFontSettings& fonts,
                       IF_FontSettingsTarget& target);
