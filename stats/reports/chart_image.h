#pragma once

#include <cairo.h>

#include <filesystem>
#include <string>

#include "foundation/ui/ug_cell.h"
#include "platform/image/image.h"

class omQCPage;

// The off-screen chart: a 24-bit image surface of a fixed size that pages are
// drawn on, saved as BMP or PNG, reduced to a palette when asked.
class omChart {
  public:
    // Results of Create, Render and Save.
    static constexpr int kOk = 0;
    static constexpr int kNothingToRender = 1;
    static constexpr int kBadSize = 2;
    static constexpr int kAlreadyCreated = 3;
    static constexpr int kCannotCreate = 4;
    static constexpr int kNotCreated = 6;
    static constexpr int kCannotWrite = 7;
    // Formats of Save.
    static constexpr int kFormatBmp = 1;
    static constexpr int kFormatPng = 2;

    omChart(int width, int height) : width_(width), height_(height) {}
    ~omChart();
    omChart(const omChart&) = delete;
    omChart& operator=(const omChart&) = delete;

    // Makes the drawing surface: 3 when already made, 2 for a width or height
    // of 0 or less, 4 when the surface cannot be made. Every depth gives a
    // 24-bit surface (the only depth the program asks for).
    int Create(int bitsPerPixel = 24);
    // The colour (COLORREF, 0x00BBGGRR) that saved images mark transparent.
    void SetTransparentColor(COLORREF colour, bool enable);
    // Draws the page over the whole surface (the page takes the chart's size)
    // and takes the page's resolution when it has one: 1 without a page or
    // before Create.
    int Render(omQCPage* page);
    // Writes the drawing: 6 before Create, 7 when the file cannot be written,
    // 0 otherwise. Format 1 BMP, 2 PNG (others cannot be written). With
    // colours above 1 the image is reduced to at most that many colours (up to
    // 256) with `colourBits` significant bits per component (3 to 8, else 6),
    // and the transparent colour marks its palette entry; with colours 1 or
    // less the image stays 24-bit and the transparent colour is marked as such
    // (PNG only: BMP has no transparency).
    int Save(const std::filesystem::path& path, int format, int colours, int colourBits);
    // The bytes Save writes, into `bytes`; Save's result.
    int Encode(int format, int colours, int colourBits, std::string& bytes) const;

    int Width() const { return width_; }
    int Height() const { return height_; }
    int Resolution() const { return resolution_; }
    bool IsCreated() const { return surface_ != nullptr; }
    // The drawing as it is now (tests, the page view); false before Create.
    bool GetImage(platform::RgbImage& out) const;
    // The surface (null before Create); the on-screen view draws it.

  private:
    int width_;
    int height_;
    int resolution_ = 0;
    COLORREF transparent_ = 0xFFFFFF;
    bool transparentEnabled_ = false;
    cairo_surface_t* surface_ = nullptr;
};
