#include "foundation/ui/horz_bar_range.h"

#include <utility>

#include "foundation/ui/horz_bar_layout.h"
#include "resources/image_resources.h"

omHorzBarBitmap* omHorzBarBitmap::Create(uint32_t resourceId, COLORREF fill, COLORREF background,
                                         int capWidth) {
    omRgbImage source;
    if (!LoadImageResource(resourceId, source)) return nullptr;
    return CreateFromImage(source, fill, background, capWidth);
}

omHorzBarBitmap* omHorzBarBitmap::CreateFromImage(const omRgbImage& source, COLORREF fill,
                                                  COLORREF background, int capWidth) {
    if (source.width <= 0 || source.height <= 0 ||
        source.rgb.size() != static_cast<size_t>(source.width) * source.height * 3) {
        return nullptr;
    }
    auto* bitmap = new omHorzBarBitmap();
    bitmap->width_ = source.width;
    bitmap->height_ = source.height;
    bitmap->capWidth_ = capWidth;
    bitmap->empty_ = TintBarPixels(source.rgb, background, background);
    bitmap->filled_ = TintBarPixels(source.rgb, fill, background);
    return bitmap;
}

void omHorzBarBitmap::Release() {
    if (--refs_ == 0) delete this;
}

omHorzBarRange::omHorzBarRange(int64_t maximum, int64_t minimum, const char* suffix)
    : minimum_(minimum), maximum_(maximum), suffix_(suffix ? suffix : "") {}

omHorzBarRange::omHorzBarRange(const omHorzBarRange& other)
    : minimum_(other.minimum_),
      maximum_(other.maximum_),
      suffix_(other.suffix_),
      bitmap_(other.bitmap_) {
    if (bitmap_) bitmap_->AddRef();
}

omHorzBarRange& omHorzBarRange::operator=(const omHorzBarRange& other) {
    if (this == &other) return *this;
    if (other.bitmap_) other.bitmap_->AddRef();
    ReleaseBitmap();
    minimum_ = other.minimum_;
    maximum_ = other.maximum_;
    suffix_ = other.suffix_;
    bitmap_ = other.bitmap_;
    return *this;
}

omHorzBarRange::~omHorzBarRange() { ReleaseBitmap(); }

void omHorzBarRange::Store(int64_t minimum, int64_t maximum, const char* suffix) {
    if (minimum > maximum) std::swap(minimum, maximum);
    if (minimum == maximum) {
        minimum = 0;
        maximum = 100;
    }
    minimum_ = minimum;
    maximum_ = maximum;
    suffix_ = suffix ? suffix : "";
}

void omHorzBarRange::SetRange(int32_t maximum, int32_t minimum, const char* suffix) {
    Store(minimum, maximum, suffix);
}

void omHorzBarRange::SetRange64(int64_t minimum, int64_t maximum, const char* suffix) {
    Store(minimum, maximum, suffix);
}

bool omHorzBarRange::SetBitmap(uint32_t resourceId, COLORREF fill, COLORREF background,
                               int capWidth) {
    omHorzBarBitmap* made = omHorzBarBitmap::Create(resourceId, fill, background, capWidth);
    if (!made) return false;
    ReleaseBitmap();
    bitmap_ = made;
    return true;
}

void omHorzBarRange::ReleaseBitmap() {
    if (bitmap_) bitmap_->Release();
    bitmap_ = nullptr;
}
