#include "stats/reports/chart_image.h"

#include <algorithm>

#include "platform/atomic_file.h"
#include "platform/chart/chart_kit.h"
#include "platform/image/bmp_writer.h"
#include "platform/image/octree_quantizer.h"
#include "platform/image/png_writer.h"
#include "stats/reports/chart_object_style.h"
#include "stats/reports/chart_page.h"

omChart::~omChart() {
    if (surface_) cairo_surface_destroy(surface_);
}

int omChart::Create(int /*bitsPerPixel*/) {
    if (surface_) return kAlreadyCreated;
    if (width_ <= 0 || height_ <= 0) return kBadSize;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width_, height_);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return kCannotCreate;
    }
    surface_ = surface;
    return kOk;
}

void omChart::SetTransparentColor(COLORREF colour, bool enable) {
    transparent_ = colour & 0xFFFFFF;
    transparentEnabled_ = enable;
}

int omChart::Render(omQCPage* page) {
    if (!page || !surface_) return kNothingToRender;
    if (page->Resolution() > 0) resolution_ = page->Resolution();
    page->SetSize(width_, height_);
    const chart::Page drawn = page->BuildPage();
    cairo_t* cr = cairo_create(surface_);
    // Clear first: a page drawn over the whole surface replaces the last chart.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    drawn.Draw(cr);
    const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_flush(surface_);
    return ok ? kOk : kNothingToRender;
}

bool omChart::GetImage(platform::RgbImage& out) const {
    if (!surface_ || !chart::CopySurface(surface_, out)) return false;
    out.dpi = resolution_;
    return true;
}

int omChart::Encode(int format, int colours, int colourBits, std::string& bytes) const {
    platform::RgbImage image;
    if (!GetImage(image)) return kNotCreated;
    if (format != kFormatBmp && format != kFormatPng) return kCannotWrite;
    const chart::Colour transparent = ColorRefToRgb(transparent_);
    if (colours > 1) {
        colours = std::min(colours, 256);
        if (colourBits < 3 || colourBits > 8) colourBits = 6;
        platform::IndexedImage reduced;
        if (!platform::QuantizeOctree(image, colours, colourBits, reduced)) return kCannotWrite;
        if (transparentEnabled_) {
            reduced.transparentIndex = platform::FindPaletteEntry(reduced, transparent);
        }
        bytes = format == kFormatBmp ? platform::EncodeBmp(reduced) : platform::EncodePng(reduced);
    } else if (format == kFormatBmp) {
        bytes = platform::EncodeBmp(image);
    } else {
        std::optional<platform::RgbColour> key;
        if (transparentEnabled_) key = transparent;
        bytes = platform::EncodePng(image, key);
    }
    return bytes.empty() ? kCannotWrite : kOk;
}

int omChart::Save(const std::filesystem::path& path, int format, int colours, int colourBits) {
    std::string bytes;
    const int encoded = Encode(format, colours, colourBits, bytes);
    if (encoded != kOk) return encoded;
    return platform::WriteFileAtomically(path, bytes) ? kOk : kCannotWrite;
}
