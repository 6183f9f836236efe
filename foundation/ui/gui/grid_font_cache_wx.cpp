/*
 * Keeps the grids' current font and the one before it, plus a row height derived from the current
 * font's pixel height.
 */
#include "foundation/ui/gui/grid_font_cache_wx.h"

#include <wx/font.h>
#include <wx/settings.h>

#include <cmath>

#include "foundation/ui/grid_font_metrics.h"

namespace {

// Pixel height of a font: wx gives it where it knows it, else from the points
// at the screen's resolution.
int FontHeight(const wxFont& font) {
    const int pixels = font.GetPixelSize().GetHeight();
    if (pixels > 0) return pixels;
    // Converts points to pixels at 96 dpi: 9 points give lround(12.0) = 12 pixels, and 10 points
    // give 13.33, rounded to 13.
    return static_cast<int>(std::lround(font.GetFractionalPointSize() * 96.0 / 72.0));
}

}  // namespace

CGridFontCache::CGridFontCache() = default;
CGridFontCache::~CGridFontCache() = default;

bool CGridFontCache::SetFont(const std::string& face, int points, bool useSystemFont) {
    // When the same settings already have a font, nothing is made and the previous font is kept.
    if (current_ && face == face_ && points == points_ && useSystemFont == systemFont_) {
        return false;
    }
    // Moves the current font to previous before the attempt, so a failure can move it back.
    previous_ = std::move(current_);
    std::unique_ptr<wxFont> made;
    if (useSystemFont) {
        made = std::make_unique<wxFont>(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    } else if (points > 0) {
        made = std::make_unique<wxFont>(
            wxFontInfo(points).FaceName(wxString::FromUTF8(face)).Family(wxFONTFAMILY_DEFAULT));
    }
    if (!made || !made->IsOk()) {
        current_ = std::move(previous_);
        return false;
    }
    current_ = std::move(made);
    face_ = face;
    points_ = points;
    systemFont_ = useSystemFont;
    rowHeight_ = GridRowHeightForFont(FontHeight(*current_), useSystemFont);
    return true;
}

void CGridFontCache::Release() {
    current_.reset();
    previous_.reset();
}
