#pragma once

#include <functional>
#include <string>

#include "shell/font_settings.h"

class CGridFontCache;
class CRegistryKey;
struct DumpWriterSettings;

// The packet-list and statistics fonts live in the grid font caches of their
// grids. Both setters return true when the font changed.
bool SetPacketListFont(CGridFontCache& cache, const std::string& face, int points,
                       bool useSystemFont);
bool SetStatisticsFont(CGridFontCache& cache, const std::string& face, int points,
                       bool useSystemFont);
// Start-up: "LFont", "LFSize" and "LSysFont" (with their defaults) into the cache.
void LoadPacketListFont(const CRegistryKey& settings, CGridFontCache& cache);

// Where the fonts page's fonts go in the program: the dump fonts kept here
// for the panes, the two grid font caches, and the broadcast of hints 12 and
// 13 to the documents.
class CAppFontTarget : public IF_FontSettingsTarget {
  public:
    using Broadcast = std::function<void(int hint)>;
    // `dumpSettings`, when given, takes the dump fonts too: it is what new
    // dump writers start from.
    CAppFontTarget(CGridFontCache& listFonts, CGridFontCache& statsFonts, Broadcast broadcast,
                   DumpWriterSettings* dumpSettings = nullptr);

    // The start-up values of the dump fonts.
    void LoadDumpFonts(const CFontSettings& fonts);

    bool SetDumpFonts(const std::string& dumpFace, const std::string& hexFace, int points) override;
    bool SetPacketListFont(const std::string& face, int points, bool systemFont) override;
    bool SetStatisticsFont(const std::string& face, int points, bool systemFont) override;
    void BroadcastHint(int hint) override;

    const std::string& GetHexFace() const { return hexFace_; }

  private:
    CGridFontCache& listFonts_;
    CGridFontCache& statsFonts_;
    Broadcast broadcast_;
    DumpWriterSettings* dumpSettings_;
    std::string dumpFace_{CFontSettings::kDefaultDumpFace};
    std::string hexFace_{CFontSettings::kDefaultHexFace};
    int dumpPoints_ = CFontSettings::kDefaultDumpSize;
};
