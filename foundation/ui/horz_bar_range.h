#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ui/ug_cell.h"

struct omRgbImage;

// The two tinted pictures of a bar look, shared by the ranges that use it.
// Made and released on the UI thread only, so the count is a plain integer.
class omHorzBarBitmap {
  public:
    // Loads an image resource and tints it; null when the image is missing.
    static omHorzBarBitmap* Create(uint32_t resourceId, COLORREF fill, COLORREF background,
                                   int capWidth);
    // The same from decoded pixels.
    static omHorzBarBitmap* CreateFromImage(const omRgbImage& source, COLORREF fill,
                                            COLORREF background, int capWidth);

    void AddRef() { ++refs_; }
    void Release();
    int RefCount() const { return refs_; }

    int Width() const { return width_; }
    int Height() const { return height_; }
    int CapWidth() const { return capWidth_; }
    // 3 bytes (red, green, blue) a pixel, rows top to bottom.
    const std::vector<uint8_t>& EmptyPixels() const { return empty_; }
    const std::vector<uint8_t>& FilledPixels() const { return filled_; }

    // The GUI layer keeps its screen bitmaps of this look here; they go with it.
    std::shared_ptr<void>& DrawCache() const { return drawCache_; }

  private:
    omHorzBarBitmap() = default;
    ~omHorzBarBitmap() = default;

    int refs_ = 1;
    int width_ = 0;
    int height_ = 0;
    int capWidth_ = 0;
    std::vector<uint8_t> empty_;
    std::vector<uint8_t> filled_;
    mutable std::shared_ptr<void> drawCache_;
};

// The parameter of a bar cell (the cell's parameter points to it; its owner
// keeps it alive while the grid paints): the value range, a suffix for the
// value text and the bar's look. 32-bit bar types use the low words of the range.
class omHorzBarRange {
  public:
    explicit omHorzBarRange(int64_t maximum = 100, int64_t minimum = 0, const char* suffix = "");
    omHorzBarRange(const omHorzBarRange& other);
    omHorzBarRange& operator=(const omHorzBarRange& other);
    ~omHorzBarRange();

    // A minimum above the maximum is swapped with it; equal bounds become 0..100.
    void SetRange(int32_t maximum, int32_t minimum, const char* suffix);
    void SetRange64(int64_t minimum, int64_t maximum, const char* suffix);

    // Makes a new look; only when it loads is the old one released. False
    // (the old look kept) when the image cannot be had.
    bool SetBitmap(uint32_t resourceId, COLORREF fill, COLORREF background, int capWidth);
    void ReleaseBitmap();

    int64_t Minimum() const { return minimum_; }
    int64_t Maximum() const { return maximum_; }
    const std::string& Suffix() const { return suffix_; }
    const omHorzBarBitmap* Bitmap() const { return bitmap_; }

  private:
    void Store(int64_t minimum, int64_t maximum, const char* suffix);

    int64_t minimum_ = 0;
    int64_t maximum_ = 100;
    std::string suffix_;
    omHorzBarBitmap* bitmap_ = nullptr;
};
