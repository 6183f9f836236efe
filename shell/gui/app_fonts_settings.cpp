/*
 * Connects the fonts page to the running program. The free setters put packet-list and statistics
 * fonts into grid font caches. CAppFontTarget keeps the dump fonts itself, forwards the grid fonts
 * to its two caches, which it holds by reference and which must outlive it, and passes hints to a
 * broadcast callback. LoadPacketListFont and LoadDumpFonts supply the start-up values through the
 * same setters the page uses.
 */
#include "shell/gui/app_fonts_settings.h"

#include "decode/dump_writer.h"
#include "foundation/ui/gui/grid_font_cache_wx.h"
#include "foundation/values/registry_key.h"

bool SetPacketListFont(CGridFontCache& cache, const std::string& face, int points,
                       bool useSystemFont) {
    return cache.SetFont(face, points, useSystemFont);
}

bool SetStatisticsFont(CGridFontCache& cache, const std::string& face, int points,
                       bool useSystemFont) {
    return cache.SetFont(face, points, useSystemFont);
}

void LoadPacketListFont(const CRegistryKey& settings, CGridFontCache& cache) {
    const CFontSettings fonts = CFontSettings::Load(settings).Installed();
    // The changed result is ignored, so loading at start-up sends no hint.
    SetPacketListFont(cache, fonts.listFace, fonts.listSize, fonts.listSystemFont);
}

CAppFontTarget::CAppFontTarget(CGridFontCache& listFonts, CGridFontCache& statsFonts,
                               Broadcast broadcast, DumpWriterSettings* dumpSettings)
    : listFonts_(listFonts),
      statsFonts_(statsFonts),
      broadcast_(std::move(broadcast)),
      dumpSettings_(dumpSettings) {}

void CAppFontTarget::LoadDumpFonts(const CFontSettings& fonts) {
    // Goes through SetDumpFonts, so empty faces keep the member defaults and dumpSettings_ is
    // filled as well.
    SetDumpFonts(fonts.dumpFace, fonts.hexFace, fonts.dumpSize);
}

bool CAppFontTarget::SetDumpFonts(const std::string& dumpFace, const std::string& hexFace,
                                  int points) {
    // An empty face keeps the current one: with the current face "A" and an empty dumpFace, face
    // stays "A" and counts as changed only if the hex face or the size differs.
    const std::string face = dumpFace.empty() ? dumpFace_ : dumpFace;
    const std::string hex = hexFace.empty() ? hexFace_ : hexFace;
    const bool changed = face != dumpFace_ || hex != hexFace_ || points != dumpPoints_;
    dumpFace_ = face;
    hexFace_ = hex;
    dumpPoints_ = points;
    // With no dumpSettings_ the fonts live only in these members.
    if (dumpSettings_) {
        dumpSettings_->textFont = dumpFace_;
        dumpSettings_->hexFont = hexFace_;
        dumpSettings_->fontSize = dumpPoints_;
    }
    return changed;
}

bool CAppFontTarget::SetPacketListFont(const std::string& face, int points, bool systemFont) {
    return ::SetPacketListFont(listFonts_, face, points, systemFont);
}

bool CAppFontTarget::SetStatisticsFont(const std::string& face, int points, bool systemFont) {
    return ::SetStatisticsFont(statsFonts_, face, points, systemFont);
}

void CAppFontTarget::BroadcastHint(int hint) {
    // With an empty callback, hints are dropped.
    if (broadcast_) broadcast_(hint);
}
