/*
 * Draws grid cells as horizontal bars with a text over them. OnDraw paints the background, takes
 * the cell's omHorzBarRange from its parameter and lets ComputeBarContent pick the text and the
 * filled fraction for the cell type's kind. DrawBar then draws the filled and empty bitmaps side
 * by side and the text on top. The bitmaps for a bar width are stretched from the look's pixels
 * once and kept in the look's own draw cache.
 */
#include "foundation/ui/gui/horz_bar_renderer.h"

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/image.h>

#include <cstring>
#include <map>
#include <memory>
#include <utility>

#include "foundation/ui/horz_bar_range.h"

namespace {

// Screen bitmaps of one bar look, one pair (filled, empty) per bar width:
// column widths are few, so every cell of a column reuses the pair.
struct BarBitmaps {
    // Once this many widths are held, the whole map is cleared before the next pair is added,
    // which bounds the bitmaps kept per look.
    static constexpr size_t kMaxWidths = 64;
    std::map<int, std::pair<wxBitmap, wxBitmap>> byWidth;
};

// Stretches the look to `width` by copying, for each target column, the whole source column that
// BarSourceColumn picks; `pixels` must hold Height() rows of Width() three-byte RGB pixels.
wxBitmap ComposeBar(const std::vector<uint8_t>& pixels, const omHorzBarBitmap& look, int width) {
    const int w = look.Width();
    const int h = look.Height();
    wxImage image(width, h, false);
    unsigned char* out = image.GetData();
    for (int x = 0; x < width; ++x) {
        const int sx = BarSourceColumn(x, width, look.CapWidth(), w);
        for (int y = 0; y < h; ++y) {
            std::memcpy(out + (static_cast<size_t>(y) * width + x) * 3,
                        pixels.data() + (static_cast<size_t>(y) * w + sx) * 3, 3);
        }
    }
    return wxBitmap(image);
}

// The returned pair stays valid only until a later call with a new width clears the map.
const std::pair<wxBitmap, wxBitmap>& BarsFor(const omHorzBarBitmap& look, int width) {
    std::shared_ptr<void>& slot = look.DrawCache();
    if (!slot) slot = std::make_shared<BarBitmaps>();
    auto& cache = *static_cast<BarBitmaps*>(slot.get());
    auto it = cache.byWidth.find(width);
    if (it != cache.byWidth.end()) return it->second;
    if (cache.byWidth.size() >= BarBitmaps::kMaxWidths) cache.byWidth.clear();
    return cache.byWidth
        .emplace(width, std::make_pair(ComposeBar(look.FilledPixels(), look, width),
                                       ComposeBar(look.EmptyPixels(), look, width)))
        .first->second;
}

omRect ToRect(const wxRect& r) { return {r.x, r.y, r.x + r.width, r.y + r.height}; }

}  // namespace

void omHorzBarCellType::OnDraw(wxDC& dc, const wxRect& rect, int, long, CUGCell* cell,
                               bool selected, bool) {
    DrawBackground(dc, rect, *cell, selected);
    const auto* range = reinterpret_cast<const omHorzBarRange*>(cell->GetParam());
    // With no parameter or a null range, only the background shows.
    if (!cell->IsSet(CUGCell::kParamSet) || !range) return;
    const omBarContent content = ComputeBarContent(kind_, *cell, *range);
    DrawBar(dc, rect, *cell, content.text, range->Bitmap(), content.fraction);
}

void omHorzBarCellType::DrawBar(wxDC& dc, const wxRect& rect, const CUGCell& cell,
                                const std::string& text, const omHorzBarBitmap* bitmap,
                                double fraction) {
    // Keeps the bar and the text inside the cell.
    wxDCClipper clipCell(dc, rect);
    if (bitmap && bitmap->Width() > 0) {
        const omBarGeometry g =
            ComputeBarGeometry(ToRect(rect), bitmap->CapWidth(), bitmap->Height(), fraction);
        if (g.width > 0) {
            const auto& bars = BarsFor(*bitmap, g.width);
            // Both bitmaps are drawn at g.left, and clipping picks the part of each that shows;
            // with width 100 and filledWidth 30, columns 0–29 are filled and 30–99 are empty.
            if (g.filledWidth > 0) {
                wxDCClipper clip(dc, wxRect(g.left, g.top, g.filledWidth, bitmap->Height()));
                dc.DrawBitmap(bars.first, g.left, g.top);
            }
            if (g.filledWidth < g.width) {
                wxDCClipper clip(dc, wxRect(g.left + g.filledWidth, g.top, g.width - g.filledWidth,
                                            bitmap->Height()));
                dc.DrawBitmap(bars.second, g.left, g.top);
            }
        }
    }
    const wxString label = wxString::FromUTF8(text);
    const wxSize extent = dc.GetTextExtent(label);
    const omPoint at = BarTextOrigin(ToRect(rect), extent.x, extent.y, cell.GetAlignment());
    // The text goes over the bar with no background of its own, so the bar shows behind it.
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetTextForeground(TextColour(cell, false));
    dc.DrawText(label, at.x, at.y);
}
